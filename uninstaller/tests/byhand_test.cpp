// The real Uninstall.exe, started as its shortcut starts it, in a folder laid out as installed.
#include "classlib/win32/shelllink.h"
#include "common/registrykeys.h"
#include "common/shortcuttable.h"
#include "common/texts.h"
#include "common/win32/runlock.h"
#include "uninstaller/controlids.h"
#include "uninstaller/exitcodes.h"
#include "uninstaller/tests/installation.h"

#include "testsupport/registrysandbox.h"
#include "testsupport/win32/runningcopy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

using namespace registrytest;

namespace {

const char* const Env = tarnwick::EnvironmentKey;
const char* const Product = tarnwick::ProductKey;

// Wine shows the Unix root as drive Z:, so "/build/Uninstall.exe" becomes
// "Z:\build\Uninstall.exe".
std::string HostPath(const std::string& unixPath) {
    std::string p = "Z:" + unixPath;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

// Asks every 50 ms and once more after the last sleep, so a condition met during that sleep still
// counts. Only the sleeps are counted: a slow done() makes the wait longer than milliseconds.
bool WaitFor(const std::function<bool()>& done, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 50) {
        if (done()) return true;
        Sleep(50);
    }
    return done();
}

// Names left in a folder, "" when it is gone.
std::string Contents(const std::string& folder) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return "";
    std::string names;
    do {
        std::string name = data.cFileName;
        // Skipping these two makes an empty folder give "" just as a missing one does, which the
        // wait for the script relies on.
        if (name != "." && name != "..") names += name + " ";
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

// Goes the whole way of a removal with the window: lay out files, shortcuts and registry values,
// start the program, press YES by its control id, wait for the process to end and then for the
// script it left running.
TEST(UninstallExe, RemovesAnInstallationStartedFromItsFolder) {
    // The program edits the machine's own registry values, so the guard gets all three before the
    // test writes to them.
    RegistrySandbox guard;
    guard.Keep(Env, "Path");
    guard.Keep(Product, "InstallPath");
    guard.Keep(Product, "Versions");

    Installation inst;
    std::vector<std::string> names = {"Uninstall.exe",          "bin/tarnsh.exe",
                                      "bin/tarnwin.exe",        "doc/man/tarnsh.pdf",
                                      "doc/tarnwick-guide.pdf", "etc/fonts/fonts.conf"};
    for (const std::string& name : names) inst.Add(name);
    // FALSE lets the real program replace the Uninstall.exe that the loop above added.
    ASSERT_TRUE(CopyFileA(HostPath(UNINSTALL_EXE).c_str(),
                          (inst.folder + "\\Uninstall.exe").c_str(), FALSE));
    inst.Add("data/mine.txt"); // the user's: the script takes it with the folder
    CreateDirectoryA((inst.folder + "\\Graphs").c_str(), nullptr);
    // For screenshots: a long log keeps the progress page up for a while.
    const char* pause = std::getenv("UNINSTALL_SHOT_PAUSE_MS");
    // The run takes one log entry per timer tick, so 3000 more entries mean 3000 more ticks. Their
    // files do not exist; each is only noted as not deleted, and the run goes on.
    if (pause)
        for (int i = 0; i < 3000; ++i) names.push_back("missing/" + std::to_string(i));
    inst.WriteLog(names);
    inst.WriteRecord();

    CreateDirectoryA((inst.startMenu + "\\manuals").c_str(), nullptr);
    {
        // COM is needed only for saving the links, so this block ends it before the program is
        // started.
        ComInitializer com;
        for (const tarnwick::ShortcutRow& row : tarnwick::ShortcutTable) {
            TShellLink link;
            // Target is joined without a separator and has to bring its own leading '\', as does a
            // Subfolder that is not empty.
            std::string target = inst.folder + row.Target;
            link.SetPath(target);
            link.SetArguments(row.Arguments);
            link.SetWorkingDirectory(target.substr(0, target.find_last_of('\\') + 1));
            ASSERT_EQ(link.Save(inst.startMenu + row.Subfolder + "\\" + row.LinkFile, true), S_OK);
        }
    }
    const std::string entry = "\"" + inst.folder + "\\Bin\";";
    // The unexpanded %SystemRoot% and the REG_EXPAND_SZ type show below whether the edit kept the
    // rest of Path as it was.
    SetValue(Env, "Path", REG_EXPAND_SZ, "%SystemRoot%\\system32;" + entry);
    SetValue(Product, "InstallPath", REG_SZ, inst.folder);
    SetValue(Product, "Versions", REG_SZ, ";2.20;2.26");

    // Started as the shortcut starts it: the installation folder is its working folder.
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string command = "\"" + inst.folder + "\\Uninstall.exe\"";
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               inst.folder.c_str(), &si, &pi));
    HWND window = nullptr;
    ASSERT_TRUE(
        WaitFor([&] { return (window = FindWindowA("TForm1", "Uninstall")) != nullptr; }, 20000));
    if (pause) Sleep(std::atoi(pause));
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(UninstallId::Button1, BN_CLICKED), 0);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    // Starts as a failure, so a GetExitCodeProcess that does not deliver cannot pass for 0. A 0
    // says only that the script was started, not that the folder is gone.
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    // Wine's command interpreter holds its folder until it ends: the folder may stay, empty.
    EXPECT_TRUE(WaitFor([&] { return Contents(inst.folder).empty(); }, 30000))
        << Contents(inst.folder);
    EXPECT_TRUE(PathExists(inst.root / "outside.txt"));
    EXPECT_FALSE(PathExists(inst.root / "__temp.bat"));
    EXPECT_FALSE(PathExists(inst.startMenu));
    DWORD type;
    EXPECT_EQ(GetValue(Env, "Path", &type), "%SystemRoot%\\system32;");
    EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));
    // The value is written back as an empty text rather than deleted.
    EXPECT_EQ(GetValue(Product, "InstallPath", &type), "");
    EXPECT_EQ(GetValue(Product, "Versions", &type), ";2.20");
}

// Carries the process to look for into FindBoxProc, and the box found back out, through the one
// LPARAM that EnumWindows passes on.
struct BoxSearch {
    DWORD Process;
    HWND Box;
};

// Message boxes have the window class "#32770". TRUE goes on to the next window, FALSE ends the
// search with the first visible box of the process.
BOOL CALLBACK FindBoxProc(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<BoxSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t cls[16] = {};
    GetClassNameW(window, cls, 16);
    if (pid != search->Process || lstrcmpW(cls, L"#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    search->Box = window;
    return FALSE;
}

// The text of the message box the process shows, once it is up (minutes at most), then the
// button pressed; "" when no box came.
std::string AnswerBox(DWORD process, int button) {
    BoxSearch search{process, nullptr};
    WaitFor(
        [&] {
            // The result is ignored because EnumWindows also returns FALSE when the callback stops
            // it, which here means success.
            EnumWindows(FindBoxProc, reinterpret_cast<LPARAM>(&search));
            return search.Box != nullptr;
        },
        180000);
    if (!search.Box) return "";
    wchar_t text[2048] = {};
    // 0xFFFF is the id of a message box's text control. The text has to be read before the click,
    // which closes the box.
    GetWindowTextW(GetDlgItem(search.Box, 0xFFFF), text, 2048);
    SendMessageW(GetDlgItem(search.Box, button), BM_CLICK, 0, 0);
    return FromWideText(text);
}

// Each way Uninstall.exe ends without removing anything, with its window and without: the exit
// code, what the user was told, and the installation untouched.
TEST(UninstallExe, ExitCodesOfTheRunsThatChangeNothing) {
    // One installation serves all the rows, since none of them may change it; a row that did would
    // also spoil the ones after it.
    Installation inst;
    inst.Add("bin/a.exe");
    ASSERT_TRUE(CopyFileW(ToWideText(HostPath(UNINSTALL_EXE)).c_str(),
                          ToWideText(inst.folder + "\\Uninstall.exe").c_str(), FALSE));
    inst.WriteLog({"Uninstall.exe", "bin/a.exe"});
    inst.WriteRecord();

    enum Holder { kNone, kLock, kProgram };
    const struct Row {
        const char* name;
        const char* switches;
        Holder holder;
        int click; // the confirmation page's button pressed, 0 for none
        int box;   // the message box's button pressed, 0 when none is expected
        const char* told;
        DWORD code;
    } rows[] = {
        {"/S, another run", "/S", kLock, 0, 0, "", uninstall::ueAnotherRun},
        {"window, another run", "", kLock, 0, IDOK, tarnwick::MsgAnotherRun,
         uninstall::ueAnotherRun},
        {"/S, in use", "/S", kProgram, 0, 0, "", uninstall::ueInUse},
        {"window, in use, Cancel", "", kProgram, UninstallId::Button1, IDCANCEL, tarnwick::MsgInUse,
         uninstall::ueInUse},
        {"window, No", "", kNone, UninstallId::Button2, 0, "", uninstall::ueCancelled},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared inside the loop so that a row's lock is released before the next row starts;
        // otherwise later rows would end with ueAnotherRun.
        std::unique_ptr<tarnwick::TRunLock> lock;
        std::unique_ptr<RunningCopy> program;
        if (row.holder == kLock) lock = std::make_unique<tarnwick::TRunLock>();
        if (row.holder == kProgram)
            program = std::make_unique<RunningCopy>(inst.folder + "\\bin", "tarnwin.exe");
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // CreateProcessW may write into its command line, so it gets a buffer of its own instead
        // of a constant text.
        std::wstring command = ToWideText("\"" + inst.folder + "\\Uninstall.exe\" " + row.switches);
        ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                   ToWideText(inst.folder).c_str(), &si, &pi));
        if (row.click) {
            HWND window = nullptr;
            ASSERT_TRUE(
                WaitFor([&] { return (window = FindWindowW(L"TForm1", L"Uninstall")) != nullptr; },
                        180000));
            // Posted, not sent: in the row with a program in use, the click leads to a box that
            // this test must answer itself, and a sent message would keep it waiting here.
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(row.click, BN_CLICKED), 0);
        }
        if (row.box) {
            const std::string told = AnswerBox(pi.dwProcessId, row.box);
            // Only the beginning is compared, because the in-use message goes on to name the
            // running program, which the next check looks for.
            EXPECT_EQ(told.substr(0, std::string(row.told).size()), row.told) << told;
            if (program) {
                EXPECT_NE(told.find(program->Path), std::string::npos) << told;
            }
        }
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 180000), WAIT_OBJECT_0);
        // No row expects 100, so a code that was never fetched fails the comparison.
        DWORD code = 100;
        GetExitCodeProcess(pi.hProcess, &code);
        EXPECT_EQ(code, row.code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        // A run that got as far as its final tick would have deleted the last two, the record and
        // the log.
        for (const char* name : {"Uninstall.exe", "bin\\a.exe", "Install.ini", "InstallLog.Txt"})
            EXPECT_TRUE(inst.Exists(name)) << name;
        if (program) {
            // Windows does not delete the file of a running program, so the copy is ended first.
            // It is not in the install log, and the next row has to find the folder without it.
            program->End();
            DeleteFileW(ToWideText(program->Path).c_str());
        }
    }
}

} // namespace
