/*
 * Runs the uninstaller's form against real files in a scratch folder, with scripted dialogs and a
 * script launch that is only recorded. A test lays out the installation, writes Install.ini and
 * InstallLog.Txt, and only then creates the form, because the form checks both files while it is
 * being created. Pressing YES turns the log into a deletion list; the timer then takes one entry
 * per tick, makes 15 passes over the folders, and uses a last tick for shortcuts, records,
 * registry and script. The tests tick by hand where single steps matter and use the message loop
 * where windows, keys or closing matter. Application is shared by all tests, so its terminated
 * state has to be reset before another form is created.
 */
#include "classlib/widetext.h"
#include "classlib/win32/application.h"
#include "common/registrykeys.h"
#include "common/shortcuttable.h"
#include "uninstaller/selfremoval.h"
#include "uninstaller/tests/installation.h"
#include "uninstaller/uninstallform.h"
#include "uninstaller/uninstalltexts.h"

#include "testsupport/registrysandbox.h"
#include "testsupport/win32/runningcopy.h"
#include "testsupport/win32/scripteddialogs.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

using namespace registrytest;
using tarnwick::EnvironmentKey;
using tarnwick::ProductKey;

namespace {

// Holds one installation, the scripted dialogs and the recorded script launch for a test. Start()
// gives a form whose checks have already run, so a refusal shows up as a dialog call and a
// terminated Application, not as a missing form.
class UninstallForm : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        // The program folder carries a trailing backslash, while the tests expect the form's
        // InstallationFolder without one.
        Application->SetProgramFolder(inst.folder + "\\");
        // The guard is told of these values before a form exists, since the final tick empties
        // InstallPath and takes a version out of Versions.
        guard.Keep(EnvironmentKey, "Path");
        guard.Keep(ProductKey, "InstallPath");
        guard.Keep(ProductKey, "Versions");
    }
    // Undoes what SetUp and the test left in the shared Application, so that a terminated state or
    // a scratch path does not reach the next test.
    void TearDown() override {
        Application->Reset();
        Application->SetProgramFolder("");
    }

    // Creates the form as the program does; the script is recorded, not started.
    TForm1* Start() {
        TForm1* form = Application->CreateForm<TForm1>();
        // Set after CreateForm, which is early enough: the launch belongs to the final tick. The
        // lambda keeps a pointer to the fixture, so the form must not tick after the test ends.
        form->StartScript = [this](const std::string& script, const std::string& folder) {
            startedScript = script;
            startedIn = folder;
            // A failed launch leaves its reason in the thread's last error, as a Win32 call would;
            // the form is expected to pick it up as ScriptError.
            if (!startResult) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return startResult;
        };
        return form;
    }

    // Runs ticks by hand until the run closes the window; returns their number.
    int RunToEnd(TForm1* form) {
        int ticks = 0;
        // The cap keeps a run that never terminates from looping forever. Such a run returns
        // 10000, which fails the tests that compare the number of ticks.
        while (!Application->Terminated() && ticks < 10000) {
            form->Timer1Timer();
            ++ticks;
        }
        return ticks;
    }

    // The order of these members matters: scope refers to dialogs and so must come after it.
    // Destruction runs backwards, so the scratch installation goes last, after the dialogs and the
    // registry guard.
    Installation inst;
    RegistrySandbox guard;
    TScriptedDialogs dialogs;
    ScopedDialogs scope{dialogs};
    std::string startedScript, startedIn;
    bool startResult = true;
};

// The run is refused before anything is read from a log or deleted. The exit code is already set
// when Start() returns, because the check is part of creating the form.
TEST_F(UninstallForm, WithoutInstallIniTheFirstMessageEndsTheProgram) {
    inst.Add("bin/tool.exe");
    EXPECT_EQ(Start()->ExitCode, uninstall::ueRefused);
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{
                  "Installer could not locate the configuration file (Install.ini)!\n Make sure "
                  "you run the uninstaller in the base folder of Tarnwick."});
    EXPECT_EQ(dialogs.Calls[0].kind, TDialogCall::kShowMessage);
    EXPECT_TRUE(Application->Terminated());
    Application->Run(); // returns at once
    EXPECT_TRUE(inst.Exists("bin\\tool.exe"));
}

// With Install.ini present the first check passes, so exactly one message appears, the one for the
// log. It also shows that the checks stop at the first failure.
TEST_F(UninstallForm, WithoutTheLogOnlyTheSecondMessageIsShown) {
    inst.WriteRecord();
    Start();
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{
                  "Installer could not locate the Installation Log file! \n Make sure you run "
                  "the uninstaller in the base folder of Tarnwick."});
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(inst.Exists("Install.ini"));
}

// The recorded folders are an empty one, the parent of the installation, the first three
// characters of the scratch path (the drive's root, such as C:\) and a name whose quotation mark
// would end the quoted path in the script and add a command of its own.
TEST_F(UninstallForm, ARecordOfAnotherFolderIsRefusedAndNothingChanges) {
    // Each of these would send the run, the record deletions and the script elsewhere.
    for (std::string recorded : {std::string(), inst.root.Path(), inst.root.Path().substr(0, 3),
                                 inst.folder + "\" & rmdir /S /Q \"C:\\"}) {
        // The previous turn ended in a refusal, which leaves Application terminated and one dialog
        // recorded; both must go, or the checks below would pass or fail on old state.
        Application->Reset();
        dialogs.Calls.clear();
        inst.Add("bin/tool.exe");
        inst.WriteLog({"bin/tool.exe"});
        inst.WriteRecord(recorded);
        Start();
        EXPECT_EQ(dialogs.Texts(),
                  std::vector<std::string>{
                      "The configuration file (Install.ini) does not describe the folder of this "
                      "uninstaller, so nothing was removed.\n Make sure you run the uninstaller "
                      "in the base folder of Tarnwick."})
            << recorded;
        EXPECT_TRUE(Application->Terminated());
    }
    EXPECT_TRUE(inst.Exists("bin\\tool.exe"));
    EXPECT_TRUE(inst.Exists("Install.ini"));
    EXPECT_TRUE(PathExists(inst.root / "outside.txt"));
    // The folder written another way is still this folder; the run uses its own spelling.
    Application->Reset();
    dialogs.Calls.clear();
    // For C:\S\Tarnwick 2.26 this gives C:/S/TARNWICK 2.26/X/../ after the loop: other case, other
    // separators, a detour through a folder that does not exist and a trailing separator. The
    // comparison must see through all four.
    std::string other = inst.folder + "\\x\\..\\";
    for (char& c : other) c = c == '\\' ? '/' : char(std::toupper(static_cast<unsigned char>(c)));
    inst.WriteRecord(other);
    TForm1* form = Start();
    EXPECT_TRUE(dialogs.Calls.empty());
    EXPECT_FALSE(Application->Terminated());
    // The run works on the spelling derived from the program's own folder; the recorded text is
    // kept apart, unchanged, in RecordedFolder.
    EXPECT_EQ(form->InstallationFolder, inst.folder);
    EXPECT_EQ(form->RecordedFolder, other);
}

// Guards the rule that folder names are compared by their characters and not by linguistic
// equality. Were the copy accepted, its run could delete files in the original, which the record
// names.
TEST_F(UninstallForm, ACopyInALookAlikeFolderNeverRemovesTheOriginal) {
    // The letter AE: a linguistic comparison takes the copy's record, which names the
    // original, as a record of the copy's own folder.
    const std::string original = inst.root / "Tarnwick \xC3\x86", copy = inst.root / "Tarnwick AE";
    // Both folders get the same record, naming the original. It is therefore true for the original
    // and false for the copy, and only the copy is used as the program folder.
    for (const std::string& folder : {original, copy}) {
        ASSERT_TRUE(CreateDirectoryW(ToWideText(folder).c_str(), nullptr));
        WriteWholeFile(folder + "\\tool.exe", "data");
        WriteWholeFile(folder + "\\InstallLog.Txt", "tool.exe extracted 12/15/2026 8:00:02 AM\r\n");
        tarnwick::WriteInstallIni(
            folder + "\\Install.ini",
            {original, inst.startMenu, original + "\\InstallLog.Txt", "2.26"});
    }
    Application->SetProgramFolder(copy + "\\");
    Start();
    EXPECT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(PathExists(original + "\\tool.exe"));
    EXPECT_TRUE(PathExists(original + "\\Install.ini"));
}

// Fixes the state between the checks and the user's answer: the record is loaded, the timer is
// off, and the confirmation page is the one in view.
TEST_F(UninstallForm, PagesAndControls) {
    inst.WriteRecord();
    inst.WriteLog({"bin/a.exe", "doc/My Guide.pdf"});
    TForm1* form = Start();
    ASSERT_TRUE(dialogs.Calls.empty());
    EXPECT_EQ(form->Caption(), "Uninstall");
    EXPECT_EQ(form->ClientWidth(), 443);
    EXPECT_EQ(form->ClientHeight(), 141);
    EXPECT_EQ(form->InstallationFolder, inst.folder);
    EXPECT_EQ(form->StartMenuFolder, inst.startMenu);
    EXPECT_EQ(form->InstalledVersion, "2.26");
    // One payload line and one line for each of the two names.
    EXPECT_EQ(form->Memo1.Lines.Count(), 3);
    EXPECT_EQ(form->Button1.Caption(), "YES");
    EXPECT_EQ(form->Button2.Caption(), "NO");
    // NO is the default button, so a stray Enter cancels instead of starting the removal.
    EXPECT_TRUE(form->Button2.Default());
    // Ids a driver uses to press the buttons of the confirmation page.
    EXPECT_EQ(form->Button1.ControlId(), 104);
    EXPECT_EQ(form->Button2.ControlId(), 105);
    // Pages are switched by position: Panel1 lies below the client area until YES moves it to
    // (112, 1).
    EXPECT_GE(form->Panel1.Top(), form->ClientHeight()) << "the progress page waits out of sight";
    EXPECT_GE(form->Memo1.Left(), form->ClientWidth());
    EXPECT_FALSE(form->Timer1.Enabled());
    EXPECT_EQ(form->Memo4.Lines.Count(), 12);
}

// The dialog manager reports Enter as IDOK, which is not the id of either button. The form has to
// send it on to the default button, here NO.
TEST_F(UninstallForm, EnterPressesNoAndNothingIsChanged) {
    inst.Add("bin/a.exe");
    inst.WriteRecord();
    inst.WriteLog({"bin/a.exe"});
    TForm1* form = Start();
    form->Show();
    SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(form->ExitCode, uninstall::ueCancelled);
    EXPECT_FALSE(form->Timer1.Enabled());
    EXPECT_TRUE(inst.Exists("bin\\a.exe"));
    EXPECT_TRUE(inst.Exists("InstallLog.Txt"));
}

// Checks the whole count of a run: the log's payload line, three names and two odd lines make 6
// entries, and 16 further ticks follow whatever the length of the list.
TEST_F(UninstallForm, YesBuildsTheDeletionListAndRunsNPlus16Ticks) {
    inst.Add("bin/a.exe");
    inst.Add("bin/b.exe");
    inst.Add("doc/guide.pdf");
    inst.WriteRecord();
    inst.WriteLog({"bin/a.exe", "bin/b.exe", "doc/guide.pdf"});
    // An empty line and one starting with a blank give empty entries.
    WriteWholeFile(inst.folder + "\\InstallLog.Txt",
                   ReadWholeFile(inst.folder + "\\InstallLog.Txt") + "\r\n x\r\n");
    TForm1* form = Start();
    form->Show();
    SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(form->Button1.ControlId(), BN_CLICKED), 0);
    // The empty line and the one starting with a blank keep their places as empty entries, so
    // list, progress bar and result lines stay in step with the log.
    ASSERT_EQ(form->Memo2.Lines.Count(), 6);
    EXPECT_EQ(form->Memo2.Lines[1], "bin/a.exe");
    EXPECT_EQ(form->Memo2.Lines[4], "");
    EXPECT_EQ(form->Memo2.Lines[5], "");
    EXPECT_EQ(form->ProgressBar1.Max(), 6);
    // The bar starts full and counts down, reaching 0 when the last entry is done.
    EXPECT_EQ(form->ProgressBar1.Position(), 6);
    EXPECT_FALSE(form->Panel2.Visible());
    EXPECT_EQ(form->Panel1.Left(), 112);
    EXPECT_EQ(form->Panel1.Top(), 1);
    EXPECT_TRUE(form->Timer1.Enabled());

    // The run through the message loop, counting ticks.
    int ticks = 0;
    // Wraps the form's own handler, so each tick is counted and still does its work.
    form->Timer1.SetOnTimer([&] {
        ++ticks;
        form->Timer1Timer();
    });
    for (int i = 0; i < 100000 && !Application->Terminated(); ++i) Application->HandleMessage();
    ASSERT_TRUE(Application->Terminated());
    // 6 entries, 15 folder passes and 1 final tick make 22.
    EXPECT_EQ(ticks, 6 + 16);
    EXPECT_EQ(form->PrunePassCount, 15);
    EXPECT_EQ(form->ProgressBar1.Position(), 0);
    EXPECT_FALSE(form->Timer1.Enabled());
    EXPECT_EQ(form->Label4.Caption(), "Deleting :" + inst.folder + "\\");

    ASSERT_EQ(form->Memo3.Lines.Count(), 6);
    EXPECT_EQ(form->Memo3.Lines[0],
              inst.folder + "\\" + inst.root.Path() + "\\setup\\Tarnwick.zip ????");
    EXPECT_EQ(form->Memo3.Lines[1], inst.folder + "\\bin\\a.exe OK");
    EXPECT_EQ(form->Memo3.Lines[3], inst.folder + "\\doc\\guide.pdf OK");
    // An empty entry names the installation folder itself, which must not be reported or treated
    // as a deleted file.
    EXPECT_EQ(form->Memo3.Lines[4], inst.folder + "\\ ????");
    EXPECT_FALSE(inst.Exists("bin"));
    EXPECT_FALSE(inst.Exists("doc"));
    EXPECT_FALSE(inst.Exists("Install.ini"));
    EXPECT_FALSE(inst.Exists("InstallLog.Txt"));
    EXPECT_EQ(form->ExitCode, uninstall::ueStarted);
}

// Steps through the folder passes one at a time, to show which folders a pass can remove and which
// have to survive all fifteen.
TEST_F(UninstallForm, FolderPassesOnRealFolders) {
    // A chain with a file at each level, a folder holding only a subfolder, a folder with a
    // file the log does not name, a read-only file, two spellings of one folder.
    const std::vector<std::string> listed = {"a/1",         "a/b/2",     "a/b/c/3",   "x/y/4",
                                             "keep/listed", "ro/locked", "Bin/a.exe", "bin/b.exe"};
    for (const std::string& name : listed) inst.Add(name);
    inst.Add("keep/unlisted");
    SetFileAttributesA((inst.folder + "\\ro\\locked").c_str(), FILE_ATTRIBUTE_READONLY);
    inst.WriteRecord();
    inst.WriteLog(listed);
    TForm1* form = Start();
    form->Button1Click();
    // The payload's line is an entry too, so 8 listed names need 9 ticks before the first folder
    // pass.
    const int n = int(listed.size()) + 1;
    for (int i = 0; i < n; ++i) form->Timer1Timer();
    EXPECT_EQ(form->ProgressBar1.Position(), 0);
    // Index 6 is the sixth listed name, as index 0 belongs to the payload. A read-only file is
    // left in place at this stage.
    EXPECT_EQ(form->Memo3.Lines[6], inst.folder + "\\ro\\locked ????");

    std::vector<std::string> folders;
    for (int i = 0; i < form->L.Items.Count(); ++i) folders.push_back(form->L.Items[i]);
    std::string base = inst.folder;
    for (char& c : base)
        if (c == '\\') c = '/';
    // Windows treats both spellings as one folder, so the list may hold either, but not both. The
    // listed folders use / and end in one.
    EXPECT_EQ(std::count(folders.begin(), folders.end(), base + "/Bin/") +
                  std::count(folders.begin(), folders.end(), base + "/bin/"),
              1)
        << "Bin/ and bin/ are one folder";
    EXPECT_EQ(form->L.Items.IndexOf(base + "/x/"), -1);
    // Parents stand before their children. A pass meeting a/ first finds b/ still in it, so a
    // chain loses only its deepest folder per pass.
    EXPECT_LT(form->L.Items.IndexOf(base + "/a/"), form->L.Items.IndexOf(base + "/a/b/"));

    form->Timer1Timer(); // first pass: c/ goes (a/ and b/ still held a child when reached)
    EXPECT_FALSE(inst.Exists("a\\b\\c"));
    EXPECT_TRUE(inst.Exists("a\\b"));
    EXPECT_FALSE(inst.Exists("bin"));
    form->Timer1Timer();
    EXPECT_FALSE(inst.Exists("a\\b"));
    form->Timer1Timer();
    EXPECT_FALSE(inst.Exists("a"));
    EXPECT_EQ(form->PrunePassCount, 3);
    // Passes 4 to 15. The final tick is left out on purpose: the folders are inspected before the
    // records and the script are dealt with.
    for (int i = 3; i < 15; ++i) form->Timer1Timer();
    EXPECT_FALSE(Application->Terminated());
    EXPECT_TRUE(inst.Exists("x")) << "not in the list: it held no listed file";
    EXPECT_FALSE(inst.Exists("x\\y"));
    EXPECT_TRUE(inst.Exists("keep\\unlisted"));
    EXPECT_TRUE(inst.Exists("ro\\locked"));
    // DeleteFile refuses a read-only file, so the attribute is taken off again once the checks are
    // done.
    SetFileAttributesA((inst.folder + "\\ro\\locked").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A log entry may only reach files inside the installation folder. Both ../outside.txt and
// bin/../../outside.txt resolve to the real marker file beside the installation, so a plain join
// would delete it.
TEST_F(UninstallForm, EntriesLeavingTheFolderAreNotDeleted) {
    CreateDirectoryA((inst.folder + "\\bin").c_str(), nullptr);
    inst.Add("bin/a.exe");
    inst.WriteRecord();
    inst.WriteLog({"..\\..\\outside.txt", "../outside.txt", "bin/../../outside.txt", "bin/a.exe",
                   inst.root / "outside.txt"});
    TForm1* form = Start();
    form->Button1Click();
    for (int i = 0; i < 6; ++i) form->Timer1Timer();
    EXPECT_TRUE(PathExists(inst.root / "outside.txt"));
    EXPECT_EQ(form->Memo3.Lines[2], inst.folder + "\\..\\outside.txt ????");
    EXPECT_EQ(form->Memo3.Lines[5], inst.folder + "\\" + inst.root.Path() + "\\outside.txt ????");
    EXPECT_EQ(form->Memo3.Lines[4], inst.folder + "\\bin\\a.exe OK");
    // Refused entries add no folder to the list either; otherwise the passes could try to remove a
    // folder outside the installation.
    ASSERT_EQ(form->L.Items.Count(), 1) << "only the folder of the entry inside";
    RunToEnd(form);
    EXPECT_TRUE(PathExists(inst.root / "outside.txt"));
    EXPECT_TRUE(PathExists(inst.root.Path()));
}

// A link planted below the folder (here a symbolic link to a folder outside it) is never
// followed: the logged file reached through it stays, as does the folder it leads to.
TEST_F(UninstallForm, EntriesReachedThroughALinkAreNotDeleted) {
    CreateDirectoryW(ToWideText(inst.root / "elsewhere").c_str(), nullptr);
    WriteWholeFile(inst.root / "elsewhere\\a.exe", "not ours");
    // Creating a symbolic link can need a privilege or developer mode, so a failure here skips the
    // test rather than failing it.
    if (!CreateSymbolicLinkW(ToWideText(inst.folder + "\\bin").c_str(),
                             ToWideText(inst.root / "elsewhere").c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY))
        GTEST_SKIP() << "no symbolic links here: " << GetLastError();
    inst.Add("readme.txt");
    inst.WriteRecord();
    inst.WriteLog({"bin/a.exe", "readme.txt"});
    TForm1* form = Start();
    form->Button1Click();
    // One tick each for the payload's line, the entry behind the link and readme.txt, whose OK
    // shows that a refused entry does not stop the run.
    for (int i = 0; i < 3; ++i) form->Timer1Timer();
    EXPECT_EQ(form->Memo3.Lines[1], inst.folder + "\\bin\\a.exe ????");
    EXPECT_EQ(form->Memo3.Lines[2], inst.folder + "\\readme.txt OK");
    RunToEnd(form);
    EXPECT_EQ(ReadWholeFile(inst.root / "elsewhere\\a.exe"), "not ours");
}

// The log names no files, so whatever disappears here is the work of the final tick and not of the
// deletion list.
TEST_F(UninstallForm, FinalTickRemovesShortcutsRecordRegistryAndWritesTheScript) {
    CreateDirectoryA((inst.startMenu + "\\manuals").c_str(), nullptr);
    for (const char* name : tarnwick::ShortcutRemovalTable)
        WriteWholeFile(inst.startMenu + (name[0] == '\\' ? "" : "\\") + name, "link");
    // Graphs is not in the log, yet it is expected to go.
    CreateDirectoryA((inst.folder + "\\Graphs").c_str(), nullptr);
    SetValue(ProductKey, "InstallPath", REG_SZ, inst.folder);
    SetValue(ProductKey, "Versions", REG_SZ, ";2.20;2.26");
    inst.WriteRecord();
    inst.WriteLog({});
    // A current folder elsewhere no longer sends the script there.
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(inst.root.Path().c_str());

    TForm1* form = Start();
    form->Button1Click();
    EXPECT_EQ(RunToEnd(form), 1 + 16) << "the log holds only its first line";
    // Windows does not remove a folder that is a process's current folder, so the earlier one is
    // restored before the scratch folder goes.
    SetCurrentDirectoryA(previous);

    EXPECT_FALSE(PathExists(inst.startMenu));
    EXPECT_FALSE(inst.Exists("Graphs"));
    EXPECT_FALSE(inst.Exists("Install.ini"));
    EXPECT_FALSE(inst.Exists("InstallLog.Txt"));
    DWORD type;
    EXPECT_EQ(GetValue(ProductKey, "InstallPath", &type), "");
    // Only the version being removed leaves the list: ;2.20;2.26 becomes ;2.20, so another
    // installed version keeps its entry.
    EXPECT_EQ(GetValue(ProductKey, "Versions", &type), ";2.20");

    EXPECT_EQ(startedScript, inst.folder + "\\__temp.bat");
    EXPECT_EQ(startedIn, inst.folder);
    EXPECT_TRUE(form->ScriptStarted);
    // The script is written to the installation folder even though the current folder was the
    // scratch folder.
    EXPECT_FALSE(PathExists(inst.root / "__temp.bat"));
    EXPECT_EQ(ReadWholeFile(inst.folder + "\\__temp.bat"), uninstall::ScriptText(inst.folder));
    EXPECT_TRUE(dialogs.Calls.empty()) << "no message";
}

TEST_F(UninstallForm, ARelativeStartMenuFolderDeletesNoShortcuts) {
    // The 31 deletions would land in the current folder: files of those names there are not
    // the installation's.
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(inst.root.Path().c_str());
    const std::string name = tarnwick::ShortcutRemovalTable[0];
    CreateDirectoryA((inst.root / "Menu").c_str(), nullptr);
    WriteWholeFile(inst.root / ("Menu\\" + name), "not ours");
    // WriteRecord reads startMenu, so the relative name has to be set before it. With the scratch
    // folder as current folder, Menu resolves to the folder just made, and a deletion there would
    // find the file.
    inst.startMenu = "Menu";
    inst.WriteRecord();
    inst.WriteLog({});

    TForm1* form = Start();
    form->Button1Click();
    RunToEnd(form);
    SetCurrentDirectoryA(previous);
    EXPECT_TRUE(PathExists(inst.root / ("Menu\\" + name)));
    EXPECT_FALSE(inst.Exists("Install.ini")) << "the rest of the final tick still runs";
}

// Runs the removal through the message loop with its real timer until done() or the end.
bool RunLoopUntil(const std::function<bool()>& done) {
    // Unsigned subtraction stays right when the tick count wraps: from 4294967000 to 204 it gives
    // 500 ms. The limit of two minutes is looked at between messages.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 120000;) {
        // The condition is tested before each message, so the loop stops as soon as it holds.
        // Callers that want the whole run pass a condition that is always false and ignore the
        // result.
        if (done() || Application->Terminated()) return done();
        Application->HandleMessage();
    }
    return done();
}

// Closing after the first deletion must leave the remaining files, the records and the folder
// alone. With 200 files at one per tick, plenty is left when the message arrives.
TEST_F(UninstallForm, ClosingDuringTheRunStopsIt) {
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) names.push_back("bin/f" + std::to_string(i));
    for (const std::string& name : names) inst.Add(name);
    inst.WriteRecord();
    inst.WriteLog(names);
    TForm1* form = Start();
    form->Show();
    SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(form->Button1.ControlId(), BN_CLICKED), 0);
    ASSERT_TRUE(RunLoopUntil([&] { return !inst.Exists("bin\\f0"); }));
    // Posted, not sent, so it waits in the queue and is handled between timer ticks as a click on
    // the close box would be.
    PostMessageA(form->Handle(), WM_CLOSE, 0, 0);
    RunLoopUntil([] { return false; });
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(inst.Exists("bin\\f199")) << "the run went on after the close box";
    EXPECT_TRUE(inst.Exists("Install.ini"));
    EXPECT_TRUE(startedScript.empty());
    // Files are already gone, so this is not a plain cancel: the code says that the folder was
    // left behind.
    EXPECT_EQ(form->ExitCode, uninstall::ueFolderLeft);
}

// The user may still be pressing Enter from the confirmation page when the run starts, and a
// half-finished removal must not result from that.
TEST_F(UninstallForm, EnterDuringTheRunDoesNotStopIt) {
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i) names.push_back("bin/f" + std::to_string(i));
    for (const std::string& name : names) inst.Add(name);
    inst.WriteRecord();
    inst.WriteLog(names);
    TForm1* form = Start();
    form->Show();
    SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(form->Button1.ControlId(), BN_CLICKED), 0);
    ASSERT_TRUE(RunLoopUntil([&] { return !inst.Exists("bin\\f0"); }));
    // Enter as the dialog manager passes it on, then as a key to whatever has the focus, and
    // NO pressed by its id.
    SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // GetFocus gives null when no window of this thread has the focus; the key then goes to the
    // form itself.
    HWND focus = GetFocus();
    SendMessageA(focus ? focus : form->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(form->Button2.ControlId(), BN_CLICKED), 0);
    EXPECT_FALSE(Application->Terminated()) << "a key stopped the run";
    // NO gives up being the default button once the run starts, so Enter no longer has a button to
    // press.
    EXPECT_FALSE(form->Button2.Default());
    RunLoopUntil([] { return false; });
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(inst.Exists("bin"));
    EXPECT_FALSE(inst.Exists("Install.ini"));
    EXPECT_FALSE(startedScript.empty());
}

// The script's del has no /F and refuses read-only files. A read-only Uninstall.exe would keep it
// looping until its thirtieth try, so the run clears the attribute beforehand.
TEST_F(UninstallForm, ReadOnlyFilesAreClearedForTheScript) {
    inst.Add("Uninstall.exe");
    inst.Add("data/locked.txt");
    SetFileAttributesA((inst.folder + "\\Uninstall.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA((inst.folder + "\\data\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    inst.WriteRecord();
    inst.WriteLog({});
    TForm1* form = Start();
    form->Button1Click();
    RunToEnd(form);
    EXPECT_FALSE(startedScript.empty());
    // A missing file fails this check too, since INVALID_FILE_ATTRIBUTES has every bit set. The
    // files must still be there, left for the script.
    for (const char* name : {"\\Uninstall.exe", "\\data\\locked.txt"})
        EXPECT_FALSE(GetFileAttributesA((inst.folder + name).c_str()) & FILE_ATTRIBUTE_READONLY)
            << name;
}

// When the launch fails, the user is told which folder to remove by hand, and the exit code and
// the error let a caller see the same.
TEST_F(UninstallForm, AScriptThatDoesNotStartNamesTheFolderLeft) {
    inst.WriteRecord();
    inst.WriteLog({});
    startResult = false;
    TForm1* form = Start();
    form->Button1Click();
    RunToEnd(form);
    EXPECT_FALSE(form->ScriptStarted);
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{uninstall::MsgRemoveFolderByHand + inst.folder});
    EXPECT_EQ(form->ExitCode, uninstall::ueFolderLeft);
    EXPECT_EQ(form->ScriptError, uint32_t(ERROR_NOT_ENOUGH_MEMORY));
}

// Writing comes before starting: if the file cannot be made, StartScript must not be called at
// all, as the empty startedScript shows.
TEST_F(UninstallForm, AScriptThatCannotBeWrittenIsNotStartedAndKeepsTheReason) {
    inst.WriteRecord();
    inst.WriteLog({});
    // A folder where the script would go: no file can be made under its name.
    ASSERT_TRUE(CreateDirectoryW(ToWideText(inst.folder + "\\" + uninstall::ScriptFileName).c_str(),
                                 nullptr));
    TForm1* form = Start();
    form->Button1Click();
    RunToEnd(form);
    EXPECT_TRUE(startedScript.empty());
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{uninstall::MsgRemoveFolderByHand + inst.folder});
    EXPECT_EQ(form->ExitCode, uninstall::ueFolderLeft);
    // Windows answers an attempt to create a file over an existing folder with access denied. The
    // form has to keep that error although it does more work and shows a message afterwards.
    EXPECT_EQ(form->ScriptError, uint32_t(ERROR_ACCESS_DENIED));
}

// A running program would keep its file from being deleted, so the check comes with YES, before
// the timer starts and before the first deletion.
TEST_F(UninstallForm, AProgramRunningFromTheFolderHoldsTheRunUntilItEnds) {
    inst.Add("bin/a.exe");
    inst.WriteRecord();
    inst.WriteLog({"bin/a.exe", "bin/tarnwin.exe"});
    RunningCopy running(inst.folder + "\\bin", "tarnwin.exe");
    ASSERT_TRUE(running.Started());

    // Cancel: the program ends with nothing deleted.
    dialogs.Answer(mrCancel);
    TForm1* form = Start();
    form->Button1Click();
    ASSERT_EQ(dialogs.Calls.size(), 1u);
    EXPECT_EQ(dialogs.Calls[0].Buttons, mbRetryCancel);
    EXPECT_NE(dialogs.Calls[0].Text.find(running.Path), std::string::npos) << dialogs.Calls[0].Text;
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(form->ExitCode, uninstall::ueInUse);
    EXPECT_FALSE(form->Timer1.Enabled());
    EXPECT_TRUE(inst.Exists("bin\\a.exe"));
    EXPECT_TRUE(inst.Exists("Install.ini"));

    // Retry once it has ended: the removal goes through.
    Application->Reset();
    // The cancelled run deleted nothing, so the same installation serves again. Only the recorded
    // calls are cleared and a new answer is given.
    dialogs.Calls.clear();
    dialogs.Answer(mrRetry);
    // The copy ends while the question is being asked, so the check repeated after Retry finds
    // nothing running; a single recorded call proves that it did not ask again.
    dialogs.OnAsk = [&](const TDialogCall&) { running.End(); };
    form = Start();
    form->Button1Click();
    RunToEnd(form);
    EXPECT_EQ(dialogs.Calls.size(), 1u);
    EXPECT_EQ(form->ExitCode, uninstall::ueStarted);
    EXPECT_FALSE(inst.Exists("bin"));
    EXPECT_FALSE(inst.Exists("Install.ini"));
}

} // namespace

// An installation as the previous release left it: Install.ini and InstallLog.Txt in code
// page 1252, naming a folder and a file with U+00DC (byte 0xDC). It still uninstalls whole.
TEST_F(UninstallForm, AnInstallationTheAnsiReleaseWroteStillUninstalls) {
    if (GetACP() != 1252) GTEST_SKIP() << "the fixture is in code page 1252, this is " << GetACP();
    // Both strings name one folder, once with the single byte DC for the files' contents and once
    // as the UTF-8 pair C3 9C for the calls that reach it.
    const std::string ansiFolder = inst.root / "Tarnwick \xDC";
    const std::string folder = inst.root / "Tarnwick \xC3\x9C";
    auto exists = [&](const std::string& relative) { return PathExists(folder + "\\" + relative); };
    ASSERT_TRUE(CreateDirectoryW(ToWideText(folder).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(ToWideText(folder + "\\bin").c_str(), nullptr));
    // The literal is split because a hex escape takes every hex digit after it: the b and e of ber
    // would otherwise become part of the character.
    WriteWholeFile(folder + "\\bin\\\xC3\x9C"
                            "ber.exe",
                   "tool");
    WriteWholeFile(folder + "\\Install.ini", "[Tarnwick]\r\nInstallationFolder=" + ansiFolder +
                                                 "\r\nStartMenuFolder=" + inst.startMenu +
                                                 "\r\nInstallLogFile=" + ansiFolder +
                                                 "\\InstallLog.Txt\r\nVersion=2.26\r\n");
    WriteWholeFile(folder + "\\InstallLog.Txt",
                   inst.root / "setup\\Tarnwick.zip logging 12/15/2026 8:00:01 AM\r\n"
                               "bin/\xDC"
                               "ber.exe extracted 12/15/2026 8:00:02 AM\r\n");
    Application->SetProgramFolder(folder + "\\");

    TForm1* form = Start();
    EXPECT_EQ(form->InstallationFolder, folder);
    ASSERT_EQ(form->Memo1.Lines.Count(), 2);
    // The log line is already converted when it reaches Memo1, so the deletion list made from it
    // matches the name on disk.
    EXPECT_EQ(form->Memo1.Lines[1], "bin/\xC3\x9C"
                                    "ber.exe extracted 12/15/2026 8:00:02 AM");
    form->Button1Click();
    RunToEnd(form);
    EXPECT_FALSE(exists("bin"));
    EXPECT_FALSE(exists("Install.ini"));
    EXPECT_FALSE(exists("InstallLog.Txt"));
    EXPECT_FALSE(PathExists(inst.startMenu));
    EXPECT_EQ(startedIn, folder);
    EXPECT_TRUE(dialogs.Calls.empty()) << "no message";
}
