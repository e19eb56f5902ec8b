// Names and values outside any ANSI code page through the class library's W calls.
#include "classlib/fileservices.h"
#include "classlib/streams.h"
#include "classlib/widetext.h"
#include "classlib/win32/application.h"
#include "classlib/win32/forms.h"
#include "classlib/win32/inifiles.h"
#include "classlib/win32/registry.h"
#include "classlib/win32/shelllink.h"
#include "classlib/win32/stdctrls.h"

#include "testsupport/scratch.h"

#include <gtest/gtest.h>

namespace {

// Cyrillic, Greek, Chinese and a letter outside the BMP (U+1D49C, two UTF-16 code units).
const char kMixed[] = "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3 \xCE\xB1\xCE\xB2\xCE\xB3 "
                      "\xE5\xAE\x89\xE8\xA3\x85 \xF0\x9D\x92\x9C";
// The same text as kMixed in UTF-16, so the two must change together. U+1D49C less 0x10000 is
// 0xD49C; its upper bits give D835 and its low ten bits DC9C.
const wchar_t kMixedWide[] = L"\x041F\x0440\x043E\x0433 \x03B1\x03B2\x03B3 \x5B89\x88C5 "
                             L"\xD835\xDC9C";

// A row of input and expected result. utf8 is a plain pointer and ends at the first NUL, so text
// with a NUL inside cannot be a row and is checked apart from the tables.
struct Conversion {
    const char* utf8;
    std::wstring utf16;
};

TEST(WideText, ConvertsBothWays) {
    // The rows sit on the edges of the encoding: U+FFFF is the last character in one unit, U+10000
    // the first that needs a pair, U+10FFFF the last of all. ED A0 80 is the three-byte form of
    // the lone surrogate D800, which strict UTF-8 refuses but this conversion keeps. A literal is
    // split before "b", and "d" is written as \x64, because a hex escape would swallow a following
    // letter from a to f.
    const Conversion table[] = {
        {"", L""},
        {"C:\\Tools\\bin", L"C:\\Tools\\bin"},
        {"\xC5\x81\xC3\xB3\x64\xC5\xBA", L"\x0141\x00F3\x0064\x017A"}, // Łódź
        {"\xE5\xB7\xA5\xE5\x85\xB7", L"\x5DE5\x5177"},                 // 工具
        {"\xEF\xBF\xBF", L"\xFFFF"},                                   // last of the BMP
        {"\xF0\x90\x80\x80", L"\xD800\xDC00"},                         // U+10000
        {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},                         // U+1F600
        {"\xF4\x8F\xBF\xBF", L"\xDBFF\xDFFF"},                         // U+10FFFF
        {kMixed, kMixedWide},
        {"\xED\xA0\x80", std::wstring(1, L'\xD800')}, // lone, kept
        {"a\xED\xBF\xBF"
         "b",
         std::wstring(L"a") + L'\xDFFF' + L"b"},
    };
    for (const Conversion& c : table) {
        EXPECT_EQ(ToWideText(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(FromWideText(c.utf16), c.utf8) << c.utf8;
    }
    // The count of 3 is needed: without it the string would end at the NUL and hold only "a".
    std::wstring nul(L"a\0b", 3);
    EXPECT_EQ(FromWideText(nul), std::string("a\0b", 3)) << "a length, not a terminator";
}

// Tested in one direction only, since U+FFFD does not lead back to the bytes it replaced.
TEST(WideText, InvalidBytesBecomeReplacementCharacters) {
    // Each refused byte yields its own U+FFFD: the two bytes left of a cut sequence give two, the
    // four above U+10FFFF give four. Decoding goes on with the next byte, so the x after \x80 is
    // kept.
    const Conversion table[] = {
        {"\xFF", L"\xFFFD"},
        {"\xC0\x80", L"\xFFFD\xFFFD"},                     // overlong NUL
        {"\xE0\x80\xAF", L"\xFFFD\xFFFD\xFFFD"},           // overlong '/'
        {"\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"}, // above U+10FFFF
        {"ab\xE2\x82", L"ab\xFFFD\xFFFD"},                 // cut short
        {"\x80x", L"\xFFFDx"},
    };
    for (const Conversion& c : table) EXPECT_EQ(ToWideText(c.utf8), c.utf16) << c.utf8;
}

TEST(Unicode, FilesAndFoldersKeepTheirNames) {
    ScratchFolder dir;
    const std::string folder = dir.Path() + "\\" + kMixed;
    const std::string file = folder + "\\\xCE\xB4\xCE\xB5\xCE\xBB\xCF\x84\xCE\xB1.txt"; // δελτα
    // These calls return 0 for success.
    ASSERT_EQ(FileServices::CreateFolder(folder), 0u);
    EXPECT_TRUE(FileServices::DirectoryExists(folder));
    {
        // The block destroys the stream before the calls below measure, copy and erase the same
        // file.
        TFileStream out(file, fmCreate);
        out.WriteBuffer("abc", 3);
    }
    EXPECT_TRUE(FileServices::FileExists(file));
    EXPECT_EQ(FileServices::FirstMatchSize(file), 3);

    // The name on disk is exactly these UTF-16 code units.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((ToWideText(folder) + L"\\*.txt").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // FindFirstFileW has already filled data, so the handle can go before the name is compared.
    FindClose(find);
    EXPECT_EQ(std::wstring(data.cFileName), L"\x03B4\x03B5\x03BB\x03C4\x03B1.txt");
    // The folder's name comes from kMixedWide and not from ToWideText, so a conversion wrong in
    // both directions alike could not hide here.
    EXPECT_NE(GetFileAttributesW((ToWideText(dir.Path()) + L"\\" + kMixedWide).c_str()),
              INVALID_FILE_ATTRIBUTES);

    // Only the text of the path is resolved: the "." step drops out, and no file x exists.
    EXPECT_EQ(FileServices::ExpandFileName(folder + "\\.\\x"), folder + "\\x");
    const std::string copy = folder + "\\\xE5\x89\xAF\xE6\x9C\xAC.txt"; // 副本
    EXPECT_EQ(FileServices::CopyFileTo(file, copy, true), 0u);
    EXPECT_EQ(FileServices::EraseFile(file), 0u);
    EXPECT_EQ(FileServices::EraseFile(copy), 0u);
    // Both files are erased first, so the folder is empty when it is removed.
    EXPECT_EQ(FileServices::RemoveFolder(folder), 0u);
    EXPECT_FALSE(FileServices::DirectoryExists(folder));
}

// Writes "Odd" with the plain Windows call, copies it to "Copy" through TRegistry, and reads the
// copy with the Windows call again, so a change made on the way in or out shows.
TEST(Unicode, RegistryValuesRoundTripExactly) {
    const wchar_t key[] = L"SOFTWARE\\TarnwickUnicodeTest";
    // A lone surrogate is valid in a registry value: it must come back unchanged.
    const std::wstring odd = std::wstring(L"C:\\x") + L'\xDC01' + L";C:\\\x5DE5\x5177";
    HKEY h;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                              nullptr),
              ERROR_SUCCESS);
    // The size counts bytes and includes the terminator: odd has 11 units, so (11 + 1) * 2 = 24.
    RegSetValueExW(h, L"Odd", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(odd.c_str()),
                   static_cast<DWORD>((odd.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey("SOFTWARE\\TarnwickUnicodeTest", false));
        reg.WriteString(kMixed, kMixed);
        EXPECT_EQ(reg.ReadString(kMixed), kMixed);
        EXPECT_TRUE(reg.ValueExists(kMixed));
        // Between the two calls the value is 8-bit text, so the lone DC01 survives only if both
        // conversions keep it.
        reg.WriteExpandString("Copy", reg.ReadString("Odd"));
        EXPECT_EQ(reg.GetDataType("Copy"), rdExpandString);
        // The leading backslash counts from the root although a key is already open.
        EXPECT_TRUE(reg.OpenKey(std::string("\\SOFTWARE\\TarnwickUnicodeTest\\") + kMixed, true));
    }
    wchar_t back[256];
    DWORD size = sizeof back;
    // RRF_NOEXPAND asks for the stored text, with no environment variables replaced.
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, key, L"Copy", RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                           nullptr, back, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(back), odd);
    // RegGetValueW has put the bytes it copied into size, 24 for odd. The next value needs 30, 14
    // units and a terminator, and would be refused with ERROR_MORE_DATA without this reset.
    size = sizeof back;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, key, kMixedWide, RRF_RT_REG_SZ, nullptr, back, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(back), kMixedWide);
    HKEY sub;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(key) + L"\\" + kMixedWide).c_str(), 0,
                            KEY_READ, &sub),
              ERROR_SUCCESS);
    RegCloseKey(sub);
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_TRUE(reg.DeleteKey("\\SOFTWARE\\TarnwickUnicodeTest"));
}

TEST(Unicode, ProfileFileInUtf16HoldsAnyText) {
    ScratchFolder dir;
    const std::string name = dir / (std::string(kMixed) + ".ini");
    // The profile routines keep a file's encoding; one that starts with a UTF-16LE mark holds
    // any text.
    HANDLE h =
        CreateFileW(ToWideText(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written;
    // The mark must be in the file before the first profile write, because a file those routines
    // create themselves is ANSI and could not hold these names.
    WriteFile(h, "\xFF\xFE", 2, &written, nullptr);
    // The file was opened with share mode 0, so nothing else can open it until this handle is
    // closed.
    CloseHandle(h);
    TIniFile ini(name);
    ini.WriteString("Tarnwick", "InstallationFolder", std::string("C:\\") + kMixed);
    ini.WriteString(kMixed, kMixed, "1");
    EXPECT_EQ(ini.ReadString("Tarnwick", "InstallationFolder", ""), std::string("C:\\") + kMixed);
    EXPECT_TRUE(ini.ValueExists(kMixed, kMixed));
    EXPECT_EQ(ini.ReadInteger(kMixed, kMixed, 0), 1);
    ini.DeleteKey(kMixed, kMixed);
    EXPECT_FALSE(ini.ValueExists(kMixed, kMixed));
}

TEST(Unicode, ShellLinkKeepsNames) {
    ScratchFolder dir;
    const std::string folder = dir.Path() + "\\" + kMixed;
    ASSERT_EQ(FileServices::CreateFolder(folder), 0u);
    const std::string target = folder + "\\\xD0\xB2\xD0\xB8\xD0\xB4.exe"; // вид.exe
    const std::string linkFile = folder + "\\\xCE\xB4\xCE\xB5\xCE\xBB.lnk";
    { TFileStream made(target, fmCreate); } // the installer's targets exist
    {
        ComInitializer com;
        TShellLink link;
        link.SetPath(target);
        // Quoted because kMixed contains blanks and would otherwise split into several arguments.
        link.SetArguments(std::string("\"") + kMixed + "\"");
        link.SetWorkingDirectory(folder);
        ASSERT_EQ(link.Save(linkFile, true), S_OK);
    }
    TShellLinkInfo info = ReadShellLink(linkFile);
    // Wine keeps a link's target only in the ANSI form of the file's link info; Windows (from
    // Vista) stores it in UTF-16 as well, which is what reading it back checks there.
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    // Only the target depends on the system; arguments and working directory are compared on both.
    if (!wine) {
        EXPECT_EQ(info.Target, target);
    }
    EXPECT_EQ(info.Arguments, std::string("\"") + kMixed + "\"");
    EXPECT_EQ(info.WorkingDirectory, folder);
}

class TTextForm : public TForm {
public:
    TTextForm() : TForm("TTextForm") { Edit1.SetBounds(8, 8, 200, 21); }
    // Constructed after the TForm base and before the constructor's body, so the parent is ready
    // for it and SetBounds finds a finished control.
    TEdit Edit1{this};
};

TEST(Unicode, WindowTextsAreUtf16) {
    // Application is shared by the whole process, so it is reset at the end. Only EXPECT checks
    // stand between, which lets a failing test reach Reset too.
    Application->Initialize();
    TTextForm* form = Application->CreateForm<TTextForm>();
    form->SetCaption(kMixed);
    form->Edit1.SetCaption(kMixed);
    wchar_t text[64];
    GetWindowTextW(form->Handle(), text, 64);
    EXPECT_EQ(std::wstring(text), kMixedWide);
    EXPECT_EQ(form->Caption(), kMixed);
    EXPECT_TRUE(IsWindowUnicode(form->Handle())) << "the class is registered with the W call";
    // Typed into the field as the driver does: WM_SETTEXT with UTF-16.
    SendMessageW(form->Edit1.Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"\x0393\x5B89"));
    // This text did not pass through SetCaption, so Caption must fetch it from the window: 0393
    // becomes CE 93, and 5B89 becomes E5 AE 89.
    EXPECT_EQ(form->Edit1.Caption(), "\xCE\x93\xE5\xAE\x89");
    Application->Reset();
}

} // namespace
