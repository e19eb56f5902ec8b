// The removal script: its text, the command line that starts it, and real runs of the command
// interpreter on folders whose names a script's text could not carry.
#include "uninstaller/selfremoval.h"

#include "classlib/widetext.h"
#include "testsupport/scratch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace uninstall;

namespace {

// Gone, or left empty: Wine's interpreter keeps its script open until it ends, so the folder
// holding it cannot go while it runs.
bool GoneOrEmpty(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return true;
    bool empty = true;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") empty = false;
    } while (empty && FindNextFileW(find, &data));
    FindClose(find);
    return empty;
}

void WideWrite(const std::wstring& path, const char* text) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, text, DWORD(strlen(text)), &written, nullptr);
    CloseHandle(h);
}

} // namespace

TEST(SelfRemovalScript, TextAndCommandLine) {
    EXPECT_EQ(ScriptText("C:\\T"), "cd /D \"%SystemRoot%\"\r\n"
                                   "set tries=0\r\n"
                                   ":Repeat\r\n"
                                   "del \"C:\\T\\Uninstall.exe\"\r\n"
                                   "if not exist \"C:\\T\\Uninstall.exe\" goto Removed\r\n"
                                   "set /a tries+=1\r\n"
                                   "if %tries% GEQ 30 goto Removed\r\n"
                                   "\"%SystemRoot%\\System32\\ping.exe\" -n 2 127.0.0.1 >nul\r\n"
                                   "goto Repeat\r\n"
                                   ":Removed\r\n"
                                   "rmdir /S /Q \"C:\\T\"\r\n"
                                   "del \"C:\\T\\__temp.bat\"\r\n");
    // The OEM code page here is 437.
    struct Case {
        const wchar_t* folder;
        const char* inScript;
    } cases[] = {
        {L"C:\\!T!", "C:\\!T!"},
        {L"C:\\100% %PATH% #InstallPath", "C:\\100%% %%PATH%% #InstallPath"},
        {L"C:\\a ^ b & c", "C:\\a ^ b & c"},
        {L"C:\\T \u00DC", "C:\\T \x9A"},
        {L"C:\\\u0422\u0430\u0440\u043D \u5B89\u88C5", "%TARNWICK_FOLDER%"},
        {L"C:\\\u00A4", "%TARNWICK_FOLDER%"}, // the currency sign: no OEM 437 form
    };
    for (const Case& c : cases) EXPECT_EQ(FolderInScript(c.folder), c.inScript) << c.inScript;
    EXPECT_NE(ScriptText(FolderInScript(L"C:\\100% #InstallPath"))
                  .find("rmdir /S /Q \"C:\\100%% #InstallPath\"\r\n"),
              std::string::npos);
    EXPECT_EQ(ScriptCommandLine(L"C:\\Windows\\system32\\cmd.exe"),
              L"\"C:\\Windows\\system32\\cmd.exe\" /D /V:OFF /C .\\__temp.bat");
    EXPECT_FALSE(CommandInterpreter().empty());
    EXPECT_FALSE(StartRemovalScript(L"\\\\server\\share\\T")) << "never a UNC folder";
}

TEST(SelfRemovalScript, WrittenAndReadBack) {
    ScratchFolder folder;
    const std::wstring script = ToWideText(folder / "s.bat");
    EXPECT_TRUE(WriteScriptChecked(script, ScriptText("C:\\T")));
    EXPECT_EQ(ReadWholeFile(folder / "s.bat"), ScriptText("C:\\T"));
    EXPECT_FALSE(WriteScriptChecked(ToWideText(folder / "missing\\s.bat"), "x"));
}

// Each folder is removed alone, whatever its name: the scratch folder around it, a file there
// and a "__temp.bat" of the user's stay.
TEST(SelfRemovalScript, RemovesAnyFolderAlone) {
    ScratchFolder root;
    const std::wstring base = ToWideText(root.Path()) + L"\\";
    WideWrite(base + L"keep.txt", "mine");
    WideWrite(base + L"__temp.bat", "mine");
    const std::vector<std::wstring> names = {
        L"!T!",
        L"100% %PATH% !PATH! &x",
        L"a ^ b & c",
        L"T \u00DC\u00E9",
        L"\u0422\u0430\u0440\u043D \u03A4\u03B1\u03C1 \u5B89\u88C5", // no OEM code page holds all
    };
    for (const std::wstring& name : names) {
        const std::wstring folder = base + name;
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((folder + L"\\sub").c_str(), nullptr));
        WideWrite(folder + L"\\Uninstall.exe", "x");
        WideWrite(folder + L"\\sub\\a.txt", "x");
        const std::wstring script = folder + L"\\" + ToWideText(ScriptFileName);
        ASSERT_TRUE(WriteScriptChecked(script, ScriptText(FolderInScript(folder))));
        ASSERT_TRUE(StartRemovalScript(folder));
    }
    for (size_t i = 0; i < names.size(); ++i) {
        // A loaded machine: minutes, not seconds.
        for (int waited = 0; !GoneOrEmpty(base + names[i]) && waited < 180000; waited += 100)
            Sleep(100);
        EXPECT_TRUE(GoneOrEmpty(base + names[i])) << "folder " << i;
    }
    EXPECT_EQ(ReadWholeFile(root / "keep.txt"), "mine");
    EXPECT_EQ(ReadWholeFile(root / "__temp.bat"), "mine");
}
