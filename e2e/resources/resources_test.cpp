// The shipped programs carry an icon and a complete version resource: Explorer, the file's
// properties and the Apps & Features entry (its DisplayIcon) read them from the files.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TProgram {
    const wchar_t* path;
    const wchar_t* originalName;
    const wchar_t* description;
};

// Under Wine the build folder is reached through drive Z:.
const TProgram kPrograms[] = {
    {L"Z:" SETUP_EXE, L"setup.exe", L"Tarnwick Setup"},
    {L"Z:" UNINSTALL_EXE, L"Uninstall.exe", L"Tarnwick Uninstall"},
};

// Looks up one string of the version resource under its first listed translation. A failed lookup
// comes back as a marker text, so the caller's comparison fails and prints the reason.
std::wstring Value(const std::vector<BYTE>& info, const wchar_t* name) {
    struct TTranslation {
        WORD language, codePage;
    }* translation = nullptr;
    UINT size = 0;
    // For this block the size is in bytes; fewer than four would leave the language and code page
    // pair incomplete.
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &size) ||
        size < sizeof *translation)
        return L"(no translation)";
    wchar_t key[96];
    // The string table is named by both numbers as four hex digits each, zero-padded: language
    // 0x0409 with code page 1200 gives \StringFileInfo\040904b0\CompanyName.
    swprintf(key, 96, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
             translation->codePage, name);
    wchar_t* text = nullptr;
    if (!VerQueryValueW(info.data(), key, reinterpret_cast<void**>(&text), &size) || !text)
        return L"(missing)";
    // The text lies inside info; returning a std::wstring copies it.
    return text;
}

} // namespace

TEST(ProgramResources, CarryIconAndVersionInformation) {
    for (const TProgram& program : kPrograms) {
        SCOPED_TRACE(testing::Message() << program.originalName);
        HICON large = nullptr;
        // Index -1 with no output arrays asks for the number of icons instead of extracting one.
        EXPECT_EQ(ExtractIconExW(program.path, -1, nullptr, nullptr, 0), 1u);
        EXPECT_EQ(ExtractIconExW(program.path, 0, &large, nullptr, 1), 1u);
        EXPECT_NE(large, nullptr);
        if (large) DestroyIcon(large);

        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeW(program.path, &handle);
        // Zero means no readable version data; the assertion ends the whole test, so later
        // programs go unchecked.
        ASSERT_GT(size, 0u);
        std::vector<BYTE> info(size);
        ASSERT_TRUE(GetFileVersionInfoW(program.path, 0, size, info.data()));
        EXPECT_EQ(Value(info, L"CompanyName"), L"Quarnel");
        EXPECT_EQ(Value(info, L"ProductName"), L"Tarnwick");
        EXPECT_EQ(Value(info, L"LegalCopyright"), L"Copyright (C) 2026 Quarnel");
        EXPECT_EQ(Value(info, L"OriginalFilename"), program.originalName);
        EXPECT_EQ(Value(info, L"FileDescription"), program.description);
        // The macro must expand to a string literal, as it is joined to the preceding one at
        // compile time.
        EXPECT_EQ(Value(info, L"FileVersion"), L"" TARNWICK_VERSION_W);
        EXPECT_EQ(Value(info, L"ProductVersion"), L"" TARNWICK_VERSION_W);
    }
}
