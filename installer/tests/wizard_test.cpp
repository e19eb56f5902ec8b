/*
 * Drives the wizard's two forms inside the test process and checks what a run leaves on the
 * screen, on the disk and in the registry. A test places a payload, creates the forms, queues
 * answers for the scripted dialogs in the order the questions will come, and then clicks. A direct
 * Click returns when the run is over; a click posted beforehand waits in the message queue until a
 * progress report or the picker's modal loop takes it, which is how a user's cancel is imitated.
 * InstallRun's state, the visible panel and the warnings in errMemo are then compared.
 */
#include "classlib/win32/application.h"
#include "classlib/win32/registry.h"
#include "classlib/win32/shell.h"
#include "classlib/win32/shelllink.h"
#include "common/appsentry.h"
#include "common/registrykeys.h"
#include "common/shortcuttable.h"
#include "common/texts.h"
#include "common/win32/installini.h"
#include "installer/folderowner.h"
#include "installer/folderpicker.h"
#include "installer/folderrules.h"
#include "installer/questions.h"
#include "installer/startmenuname.h"
#include "installer/wizard.h"

#include "testsupport/registrysandbox.h"
#include "testsupport/scratch.h"
#include "testsupport/testpaths.h"
#include "testsupport/win32/scripteddialogs.h"

#include <gtest/gtest.h>

#include <algorithm>

using registrytest::GetValue;
using tarnwick::EnvironmentKey;
using tarnwick::ProductKey;

namespace {

std::string StartMenuPath(const std::string& name) {
    return SpecialFolderPath(CSIDL_COMMON_PROGRAMS) + "\\" + name;
}

// The wizard and the picker made as the program makes them, with a scratch folder holding
// the payload as the program's folder and scripted dialogs.
class WizardTest : public ::testing::Test {
protected:
    // Leaves the forms unmade, because creating them already looks for the payload and the tests
    // choose different ones. Path is kept before a run can change it. The tick count keeps the
    // Start Menu name apart from those of earlier runs.
    void SetUp() override {
        registry.Keep(EnvironmentKey, tarnwick::PathValue);
        registry.Clear("SOFTWARE\\Quarnel");
        registry.Clear(tarnwick::AppsEntryKey);
        Application->Initialize();
        char name[64];
        wsprintfA(name, "Tarnwick test %lu", GetTickCount());
        menuName = name;
    }
    // Reset frees the forms, and with them the open payload, before the scratch folders go with
    // the fixture. The second DeleteTree takes the name with a leading space, which a run that did
    // not trim the field would have made.
    void TearDown() override {
        Application->Reset();
        Application->SetProgramFolder("");
        Form1 = nullptr;
        Form2 = nullptr;
        DeleteTree(StartMenuPath(menuName));
        DeleteTree(StartMenuPath(" " + menuName));
    }
    void Payload(const char* zip, const char* version) {
        CopyFileA(testpaths::TestData(zip).c_str(), (program / "Tarnwick.zip").c_str(), FALSE);
        if (version)
            WriteWholeFile(program / "Tarnwick.ini",
                           std::string("[Tarnwick]\r\nVersion=") + version + "\r\n");
    }
    // The program folder has to be set first: creating the forms looks there for the zip and the
    // version file, and either fills the fields or reports the failure.
    void Start() {
        Application->SetProgramFolder(program.Path());
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
    }
    // Starts with a payload and points the fields at a folder below the target scratch.
    void StartAt(const char* zip, const char* version, const std::string& folder) {
        Payload(zip, version);
        Start();
        Form1->Edit1.SetText(folder);
        Form1->Edit2.SetText(menuName);
    }
    std::vector<std::string> Warnings() const {
        std::vector<std::string> lines;
        for (int i = 0; i < Form1->errMemo.Lines.Count(); ++i)
            lines.push_back(Form1->errMemo.Lines[i]);
        return lines;
    }
    // Page 0 is the welcome page, 1 the progress page and 2 the finished page. The result is -1
    // unless exactly one panel is visible, so a check for a page also shows that the other two are
    // hidden.
    int VisiblePage() const {
        int page = -1, shown = 0;
        if (Form1->Panel1.Visible()) page = 0, ++shown;
        if (Form1->Panel3.Visible()) page = 1, ++shown;
        if (Form1->Panel4.Visible()) page = 2, ++shown;
        return shown == 1 ? page : -1;
    }
    // Clicks a button of a form as a user would: the command comes through the message queue.
    static void PostClick(TForm& form, TButton& button) {
        PostMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(button.ControlId(), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button.Handle()));
    }
    // Unlike PostClick it returns after the click has been handled. It goes through the window
    // procedure, so an exception of the handler ends in the application's error box, which the
    // scripted dialogs record, and not in the test.
    static void SendClick(TForm& form, TButton& button) {
        SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(button.ControlId(), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button.Handle()));
    }

    ScratchFolder program;
    ScratchFolder target;
    RegistrySandbox registry;
    TScriptedDialogs dialogs;
    // Declared after dialogs, which it refers to: it is built later and destroyed earlier, so it
    // does not outlive the object it points at.
    ScopedDialogs scoped{dialogs};
    std::string menuName;
};

// The message comes while the forms are being created. Terminated() reports a request to end, so
// Start still returns and the form can be looked at.
TEST_F(WizardTest, StartWithoutPayloadEndsTheProgram) {
    Start();
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{"Installer could not locate the Tarnwick zip file"});
    EXPECT_EQ(dialogs.Calls[0].kind, TDialogCall::kShowMessage);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(Form1->AbUnZipper1.Archive == nullptr);
}

// The zip exists but cannot be opened, so the failure is shown as an exception and the program
// goes on. The fields keep the form's own texts, since no proposals are made. Panel1 and Panel3
// are both visible here, which is why the panels are checked one by one: VisiblePage() would give
// -1.
TEST_F(WizardTest, UnreadablePayloadShowsTheErrorBoxAndTheFormTexts) {
    Payload("notazip.zip", "2.26");
    Start();
    ASSERT_EQ(dialogs.Calls.size(), 1u);
    EXPECT_EQ(dialogs.Calls[0].kind, TDialogCall::kException);
    EXPECT_FALSE(Application->Terminated());
    EXPECT_EQ(Form1->Edit1.Text(), "C:\\Projects\\Edit1");
    EXPECT_EQ(Form1->Edit2.Text(), "Tarnwick-win");
    EXPECT_TRUE(Form1->Panel1.Visible());
    EXPECT_TRUE(Form1->Panel3.Visible());
    EXPECT_FALSE(Form1->Panel4.Visible());
}

TEST_F(WizardTest, StartProposesTheFoldersFromTheVersion) {
    Payload("payload.zip", "2.26");
    Start();
    EXPECT_TRUE(dialogs.Calls.empty());
    EXPECT_EQ(Form1->Edit1.Text(), SpecialFolderPath(CSIDL_PROGRAM_FILES) + "\\Tarnwick2.26");
    EXPECT_EQ(Form1->Edit2.Text(), "Tarnwick-win v2.26");
    EXPECT_EQ(Form1->InstallRun.PayloadVersion, "2.26");
    EXPECT_EQ(VisiblePage(), 0);
    EXPECT_EQ(Form1->Button1.Caption(), "Install");
    EXPECT_EQ(Form1->ClientWidth(), 452);
    EXPECT_EQ(Form1->ClientHeight(), 173);
    EXPECT_EQ(Form1->P.Position(), 100); // the directory was read with progress
    EXPECT_EQ(Form2->Caption(), "Select Folder");

    // Only the folder field decides whether Install can be pressed.
    Form1->Edit2.SetText("  ");
    EXPECT_TRUE(Form1->Button1.Enabled());
    Form1->Edit1.SetText(" \t");
    EXPECT_FALSE(Form1->Button1.Enabled());
    Form1->Edit1.SetText("C:\\x");
    EXPECT_TRUE(Form1->Button1.Enabled());
}

TEST_F(WizardTest, WithoutVersionFileTheNamesEndBare) {
    Payload("payload.zip", nullptr);
    Start();
    EXPECT_EQ(Form1->Edit1.Text(), SpecialFolderPath(CSIDL_PROGRAM_FILES) + "\\Tarnwick");
    EXPECT_EQ(Form1->Edit2.Text(), "Tarnwick-win v");
    // Any recorded version then counts as newer.
    CreateDirectoryA((target / "old").c_str(), nullptr);
    // The record has to name its own folder; otherwise the refusal would be the one about foreign
    // files and not the one about the version. The payload's empty version counts as lower than
    // 0.1.
    WriteWholeFile(target / "old\\Install.ini",
                   "[Tarnwick]\r\nInstallationFolder=" + (target / "old") + "\r\nVersion=0.1\r\n");
    Form1->Edit1.SetText(target / "old");
    Form1->Button1.Click();
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{"Selected Directory has a newer version of Tarnwik "
                                       "installed,Please specify a different path"});
    EXPECT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsWelcome));
}

// One form goes through several refusals in turn. The recorded calls are cleared wherever the next
// check compares the whole list or its length, and the wizard stays on the welcome page, ready for
// another click.
TEST_F(WizardTest, InstallChecksStopOnTheWelcomePage) {
    StartAt("payload.zip", "2.10", target / "inst");
    // A newer recorded version refuses (2.11 > 2.10, though not byte by byte).
    CreateDirectoryA((target / "inst").c_str(), nullptr);
    WriteWholeFile(target / "inst\\Install.ini", "[Tarnwick]\r\nInstallationFolder=" +
                                                     (target / "inst") + "\r\nVersion=2.11\r\n");
    Form1->Button1.Click();
    ASSERT_EQ(dialogs.Calls.size(), 1u);
    EXPECT_EQ(dialogs.Calls[0].Text, "Selected Directory has a newer version of Tarnwik "
                                     "installed,Please specify a different path");
    EXPECT_EQ(dialogs.Calls[0].Buttons, TMsgDlgButtons(mbOK));
    EXPECT_EQ(VisiblePage(), 0);

    // A missing folder: No stops silently.
    dialogs.Calls.clear();
    Form1->Edit1.SetText(target / "new");
    dialogs.Answer(mrNo);
    Form1->Button1.Click();
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{
                  "Directory does not exist. Do you want the installer to create it?"});
    EXPECT_FALSE(FolderExists(target / "new"));
    EXPECT_EQ(Form1->errMemo.Lines.Count(), 0);

    // Yes with a missing parent: the warning widens the window.
    Form1->Edit1.SetText(target / "a\\b");
    dialogs.Answer(mrYes);
    // The folder is made one level deep: a is missing, so making a\b fails, and this ends in the
    // warnings column and not in a dialog.
    Form1->Button1.Click();
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Could not create Installation directory"});
    EXPECT_EQ(Form1->Width(), kWideWidth);
    EXPECT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsWelcome));

    // The Start Menu folder exists and the user keeps it: the next Install clears the
    // warnings and narrows the window, and stops with the focus on the name.
    CreateDirectoryA(StartMenuPath(menuName).c_str(), nullptr);
    Form1->Edit1.SetText(target / "new");
    dialogs.Calls.clear();
    dialogs.Answer(mrYes); // create the folder
    dialogs.Answer(mrNo);  // do not update the shortcuts
    Form1->Button1.Click();
    EXPECT_EQ(dialogs.Texts(),
              (std::vector<std::string>{
                  "Directory does not exist. Do you want the installer to create it?",
                  "Start Menu Folder already exists ! Do you want to update "
                  "existing shortcuts in start menu?"}));
    EXPECT_EQ(Form1->errMemo.Lines.Count(), 0);
    EXPECT_EQ(Form1->Width(), kNarrowWidth);
    EXPECT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsWelcome));
    EXPECT_EQ(VisiblePage(), 0);
    EXPECT_FALSE(FolderExists(target / "new")); // the refused run takes back what it made

    // A Start Menu name a folder cannot have is refused before anything is made.
    dialogs.Calls.clear();
    Form1->Edit2.SetText(" bad|name ");
    Form1->Button1.Click();
    // One dialog, although the folder "new" is missing: the name is checked before the question
    // about creating the folder. The message shows the name without the blanks typed round it.
    ASSERT_EQ(dialogs.Calls.size(), 1u);
    EXPECT_EQ(dialogs.Calls[0].Text,
              "The Start Menu folder name \"bad|name\" cannot be used. Please type a name that is "
              "not empty, has none of the characters \\ / : * ? \" < > |, does not end in a dot "
              "and is not one of the Start Menu's own folders such as Startup.");
    EXPECT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsWelcome));
}

TEST_F(WizardTest, InstallRunsToTheFinishedPage) {
    StartAt("payload.zip", "2.26", target / "inst");
    std::vector<int> reports;
    auto handler = Form1->AbUnZipper1.OnArchiveProgress;
    // Wraps the wizard's own handler instead of replacing it, so the percentages are recorded
    // while the wizard still gets its reports.
    Form1->AbUnZipper1.OnArchiveProgress = [&](TObject* s, uint8_t p, bool& a) {
        reports.push_back(p);
        handler(s, p, a);
    };
    dialogs.Answer(mrYes);
    Form1->Button1.Click();
    // These are the sixths of 100 with the fraction cut off (100/6 gives 16, 400/6 gives 66, 500/6
    // gives 83), followed by one closing 100.
    EXPECT_EQ(reports, (std::vector<int>{16, 33, 50, 66, 83, 100, 100}));
    EXPECT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsFinished));
    EXPECT_EQ(VisiblePage(), 2);
    EXPECT_EQ(Form1->Button1.Caption(), "Close");
    EXPECT_FALSE(Form1->InstallRun.FinishPending);
    EXPECT_EQ(Form1->Label2.Caption(), "Extracting:readme.txt");
    EXPECT_EQ(Form1->errMemo.Lines.Count(), 0) << Form1->errMemo.Lines.Text();
    EXPECT_EQ(Form1->Width(), kNarrowWidth);

    const std::string folder = target / "inst";
    EXPECT_EQ(ReadWholeFile(folder + "\\bin\\tarnsh.exe"), "tool\r\n");
    EXPECT_EQ(ReadUtf16File(folder + "\\Install.ini"),
              "[Tarnwick]\r\nInstallationFolder=" + folder +
                  "\r\nStartMenuFolder=" + StartMenuPath(menuName) +
                  "\r\nInstallLogFile=" + folder + "\\InstallLog.Txt\r\nVersion=2.26\r\n");

    // All 30 shortcuts, whether or not their targets exist.
    for (const tarnwick::ShortcutRow& row : tarnwick::ShortcutTable) {
        // A row's Subfolder is empty or brings its own leading backslash, giving \tarnsh.lnk or
        // \Manuals\tarnwick-news.lnk below the Start Menu folder.
        std::string link = StartMenuPath(menuName) + row.Subfolder + "\\" + row.LinkFile;
        TShellLinkInfo info = ReadShellLink(link);
        std::string full = folder + row.Target;
        EXPECT_TRUE(SameText(info.Target, full)) << info.Target << " / " << full;
        EXPECT_EQ(info.Arguments, row.Arguments);
        std::string workingDirectory = info.WorkingDirectory;
        // Adds a closing backslash where it is missing, because the expected folder is cut just
        // after the last backslash of the target: inst\bin\tarnsh.exe gives inst\bin\.
        if (workingDirectory.empty() || workingDirectory.back() != '\\') workingDirectory += '\\';
        EXPECT_TRUE(SameText(workingDirectory, full.substr(0, full.rfind('\\') + 1)))
            << info.WorkingDirectory;
    }

    DWORD type = 0;
    EXPECT_EQ(GetValue(ProductKey, "Versions", &type), ";2.26"); // the finishing sequence ran once
    EXPECT_EQ(GetValue(ProductKey, "InstallPath", &type), folder);
    // Path has to stay an expandable string, or entries with variables such as %SystemRoot% would
    // stop working. The new entry is quoted and ends with a semicolon.
    std::string text = GetValue(EnvironmentKey, "Path", &type);
    EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));
    EXPECT_NE(text.find("\"" + folder + "\\Bin\";"), std::string::npos);

    // Close: the fonts step points fonts.conf at the Fonts folder, then the program ends.
    SendClick(*Form1, Form1->Button1);
    std::string fonts = SpecialFolderPath(CSIDL_FONTS);
    std::replace(fonts.begin(), fonts.end(), '\\', '/');
    EXPECT_EQ(ReadWholeFile(folder + "\\etc\\fonts\\fonts.conf"),
              "<fontconfig>\r\n<dir>" + fonts + "</dir>\r\n<cache>" + fonts +
                  "/cache</cache>\r\n</fontconfig>\r\n");
    EXPECT_TRUE(Application->Terminated());

    // The archive's log is complete once the program has freed the payload.
    Application->Reset();
    std::string log = ReadWholeFile(folder + "\\InstallLog.Txt");
    EXPECT_NE(log.find("\nbin/tarnsh.exe extracted "), std::string::npos) << log;
}

// A damaged payload is refused before anything is made, and the wizard is back on its
// welcome page.
TEST_F(WizardTest, ADamagedPayloadIsRefusedBeforeAnythingIsMade) {
    StartAt("badentry.zip", "2.26", target / "inst");
    dialogs.Answer(mrYes);
    Form1->Button1.Click();
    ASSERT_EQ(dialogs.Texts().size(), 2u);
    // rfind with position 0 can match nowhere but at the start, so this asks whether the text
    // begins with the message. Texts()[0] is the question about creating the folder.
    EXPECT_EQ(dialogs.Texts()[1].rfind(setup::kDamagedPayloadMessage, 0), 0u);
    EXPECT_NE(dialogs.Texts()[1].find("Details: bin/tarnsh.exe is damaged"), std::string::npos)
        << dialogs.Texts()[1];
    EXPECT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsWelcome));
    EXPECT_EQ(VisiblePage(), 0);
    EXPECT_EQ(Form1->InstallRun.ExitCode(), setup::sePayloadBad);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_FALSE(PathExists(target / "inst"));
    EXPECT_FALSE(PathExists(StartMenuPath(menuName)));
}

// An entry that fails during the extraction (here the payload goes bad after its check) is
// named in the warnings column; the others are installed.
TEST_F(WizardTest, FailedEntryBecomesAWarning) {
    StartAt("payload.zip", "2.26", target / "inst");
    dialogs.Answer(mrYes);
    // Asked right after the check: the payload changes under the run.
    Form1->InstallRun.FreeSpace = [this](const std::string&) {
        // FreeSpace is called between the check of the payload and the extraction, which makes it
        // the place to swap the file. With -1 as the answer the run goes on.
        Form1->AbUnZipper1.SetFileName(testpaths::TestData("badentry.zip"));
        return int64_t(-1);
    };
    Form1->Button1.Click();
    EXPECT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsFinished));
    ASSERT_EQ(Form1->errMemo.Lines.Count(), 1);
    EXPECT_EQ(Form1->errMemo.Lines[0].rfind("Could not extract bin/tarnsh.exe: ", 0), 0u)
        << Form1->errMemo.Lines[0];
    EXPECT_EQ(Form1->errMemo.Lines[0].find("Unexpected error"), std::string::npos)
        << "the entry's own failure";
    EXPECT_EQ(Form1->Width(), kWideWidth);
    EXPECT_EQ(ReadWholeFile(target / "inst\\readme.txt").size(), 460u);
    EXPECT_EQ(Form1->InstallRun.ExitCode(), setup::seInstalledWithWarnings);
}

// The posted click is sent before the direct one that starts the run, yet is handled later: it
// waits in the queue until the first progress report lets messages through. By then Button1 is the
// Cancel button, so the second answer belongs to the cancel question.
TEST_F(WizardTest, CancelDuringTheRunStopsTheExtraction) {
    StartAt("payload.zip", "2.26", target / "inst");
    dialogs.Answer(mrYes);             // create the folder
    dialogs.Answer(mrYes);             // cancel the installation
    PostClick(*Form1, Form1->Button1); // handled in the first progress report
    Form1->Button1.Click();
    EXPECT_EQ(dialogs.Texts().back(), "Are you sure that you want to cancel the installation?");
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "Could not finalize unzipping the files");
    EXPECT_EQ(warnings[1].rfind("The installation was rolled back: ", 0), 0u) << warnings[1];
    EXPECT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsWelcome));
    EXPECT_EQ(VisiblePage(), 0);
    // Still true, because the run was cancelled before the steps that register the version and
    // lead to the finished page.
    EXPECT_TRUE(Form1->InstallRun.FinishPending);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(Form1->AbUnZipper1.Archive != nullptr); // never closed under the extraction
    // Nothing of the run is left: the folder, its log, the two Start Menu folders.
    EXPECT_FALSE(PathExists(target / "inst"));
    EXPECT_FALSE(PathExists(StartMenuPath(menuName)));
}

TEST_F(WizardTest, CancelDeclinedLetsTheRunFinish) {
    StartAt("payload.zip", "2.26", target / "inst");
    dialogs.Answer(mrYes);
    dialogs.Answer(mrNo);
    PostClick(*Form1, Form1->Button1);
    Form1->Button1.Click();
    EXPECT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsFinished));
    EXPECT_FALSE(Application->Terminated());
    EXPECT_EQ(Form1->errMemo.Lines.Count(), 0);
}

// The click is posted while readme.txt, the last entry, is reported, so it is handled when hardly
// anything is left to extract. It still has to cancel: the files are rolled back and no version is
// registered.
TEST_F(WizardTest, CancelInTheLastReportCancels) {
    StartAt("payload.zip", "2.26", target / "inst");
    dialogs.Answer(mrYes);
    dialogs.Answer(mrYes);
    auto itemHandler = Form1->AbUnZipper1.OnArchiveItemProgress;
    Form1->AbUnZipper1.OnArchiveItemProgress = [&](TObject* s, TAbArchiveItem* i, uint8_t p,
                                                   bool& a) {
        itemHandler(s, i, p, a);
        if (i->DiskFileName == "readme.txt") PostClick(*Form1, Form1->Button1);
    };
    Form1->Button1.Click();
    EXPECT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsWelcome));
    EXPECT_EQ(VisiblePage(), 0);
    EXPECT_TRUE(Form1->InstallRun.FinishPending) << "the finishing sequence did not run";
    EXPECT_EQ(Warnings().size(), 2u);
    EXPECT_FALSE(PathExists(target / "inst"));
    EXPECT_EQ(GetValue(ProductKey, "Versions"), "<no key>");
}

TEST_F(WizardTest, FailedExtractionStaysOnTheProgressPage) {
    StartAt("payload.zip", "2.26", target / "inst");
    // Closed after the check: the extraction call then fails as a whole.
    Form1->InstallRun.FreeSpace = [](const std::string&) {
        Form1->AbUnZipper1.CloseArchive();
        return int64_t(-1);
    };
    dialogs.Answer(mrYes);
    Form1->Button1.Click();
    ASSERT_EQ(Warnings().size(), 2u);
    EXPECT_EQ(Warnings()[0], "Could not finalize unzipping the files");
    EXPECT_FALSE(PathExists(target / "inst")) << "the folder this run made is gone";
    // Unlike a cancel, this failure leaves the state at installing and the progress page with its
    // Cancel button on the screen, although the folder has been taken back.
    EXPECT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsInstalling));
    EXPECT_EQ(VisiblePage(), 1);
    EXPECT_EQ(Form1->Button1.Caption(), "Cancel");
    EXPECT_TRUE(Form1->InstallRun.FinishPending);
    dialogs.Answer(mrNo);
    Form1->Button1.Click();
    EXPECT_EQ(dialogs.Texts().back(), "Are you sure that you want to cancel the installation?");
    EXPECT_FALSE(Application->Terminated());
}

// On the welcome page the close box leads to the same question as Cancel. With no extraction
// running the archive can be closed at once, in contrast to a cancel during the run, where it has
// to stay open.
TEST_F(WizardTest, ClosePathByPage) {
    StartAt("payload.zip", "2.26", target / "inst");
    // Welcome: the close box asks; No keeps the window.
    dialogs.Answer(mrNo);
    Form1->Close();
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{"Are you sure that you want to cancel the installation?"});
    EXPECT_FALSE(Application->Terminated());
    // Yes outside an extraction closes the payload at once.
    dialogs.Answer(mrYes);
    Form1->Close();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(Form1->AbUnZipper1.Archive == nullptr);
}

// The fonts step runs when the finished page is left, and fails without its file. After Button1
// the window stays and the step can be tried again; the close box tries it too but ends the
// program even when it fails, so the user can still get out.
TEST_F(WizardTest, FinishedPageWithoutFontsConfiguration) {
    StartAt("payload.zip", "2.26", target / "inst");
    dialogs.Answer(mrYes);
    Form1->Button1.Click();
    ASSERT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsFinished));
    DeleteFileA((target / "inst\\etc\\fonts\\fonts.conf").c_str());
    dialogs.Calls.clear();
    SendClick(*Form1, Form1->Button1);
    ASSERT_EQ(dialogs.Calls.size(), 1u);
    EXPECT_EQ(dialogs.Calls[0].kind, TDialogCall::kException);
    EXPECT_FALSE(Application->Terminated());
    EXPECT_EQ(VisiblePage(), 2);
    // The close box tries the step once more, shows its failure and ends the program.
    Form1->Close();
    ASSERT_EQ(dialogs.Calls.size(), 2u);
    EXPECT_EQ(dialogs.Calls[1].kind, TDialogCall::kException);
    EXPECT_TRUE(Application->Terminated());
}

// The folder is typed with blanks round it, and the files are still found at the trimmed path. The
// missing #FONTDIR# placeholder shows that closing the window runs the fonts step just as the
// Close button does.
TEST_F(WizardTest, TheCloseBoxOfTheFinishedPageConfiguresTheFonts) {
    StartAt("payload.zip", "2.26", " " + (target / "inst") + " ");
    dialogs.Answer(mrYes);
    Form1->Button1.Click();
    ASSERT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsFinished));
    Form1->Close();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(ReadWholeFile(target / "inst\\etc\\fonts\\fonts.conf").find("#FONTDIR#"),
              std::string::npos);
}

// The second run meets its own folder, so it does not ask about creating it; the two questions
// concern the Start Menu folder and its Manuals folder. 2.26 is not newer than 2.26, so the
// environment is changed without asking.
TEST_F(WizardTest, ReinstallAsksTwiceAndAppendsTheVersionAgain) {
    StartAt("payload.zip", "2.26", target / "inst");
    dialogs.Answer(mrYes);
    Form1->Button1.Click();
    ASSERT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsFinished));
    Application->Reset();
    dialogs.Calls.clear();
    StartAt("payload.zip", "2.26", target / "inst");
    dialogs.Answer(mrYes);
    dialogs.Answer(mrYes);
    Form1->Button1.Click();
    EXPECT_EQ(dialogs.Texts().size(), 2u);
    EXPECT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsFinished));
    DWORD type = 0;
    std::string text = GetValue(EnvironmentKey, "Path", &type);
    std::string entry = "\"" + (target / "inst") + "\\Bin\";";
    ASSERT_NE(text.find(entry), std::string::npos) << text;
    EXPECT_EQ(text.find(entry), text.rfind(entry)); // removed, then added once
    EXPECT_EQ(GetValue(ProductKey, "Versions", &type), ";2.26;2.26");
    // The files it replaced were moved aside during the run and are gone now it has finished.
    EXPECT_EQ(ReadWholeFile(target / "inst\\bin\\tarnsh.exe"), "tool\r\n");
    EXPECT_FALSE(PathExists(target / "inst\\~SetupReplaced"));
    EXPECT_FALSE(PathExists(target / "inst\\~SetupReplaced.done"));
}

// The folder is new, so the first answer is for creating it. The No is for the environment
// question, which comes up because 3.0 is above 2.26. It keeps InstallPath as it was, but the
// version is still appended.
TEST_F(WizardTest, NewerRegisteredVersionAndNoKeepsTheEnvironment) {
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(ProductKey, true));
        reg.WriteString("Versions", ";3.0");
        reg.WriteString("InstallPath", "C:\\Elsewhere");
    }
    StartAt("payload.zip", "2.26", target / "inst");
    dialogs.Answer(mrYes);
    dialogs.Answer(mrNo);
    Form1->Button1.Click();
    EXPECT_EQ(dialogs.Texts().back(),
              "Previously installed Tarnwik version is newer.Do you want to "
              "change enviromental settings(PATH , Pelmet)?");
    DWORD type = 0;
    EXPECT_EQ(GetValue(ProductKey, "InstallPath", &type), "C:\\Elsewhere");
    EXPECT_EQ(GetValue(ProductKey, "Versions", &type), ";3.0;2.26");
}

// Folders, links and the StartMenuFolder record have to agree on one spelling, or the record would
// name a folder that does not hold the links. Trimmed, the name is the fixture's own menuName
// again, so TearDown finds the folder.
TEST_F(WizardTest, TheStartMenuNameIsTrimmedOnceForFoldersLinksAndRecord) {
    StartAt("payload.zip", "2.26", target / "inst");
    Form1->Edit2.SetText(" " + menuName + " ");
    dialogs.Answer(mrYes);
    Form1->Button1.Click();
    EXPECT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsFinished));
    EXPECT_FALSE(PathExists(StartMenuPath(" " + menuName)));
    EXPECT_TRUE(PathExists(StartMenuPath(menuName) + "\\tarnsh.lnk"));
    EXPECT_TRUE(PathExists(StartMenuPath(menuName) + "\\Manuals\\tarnwick-news.lnk"));
    EXPECT_NE(ReadUtf16File(target / "inst\\Install.ini")
                  .find("StartMenuFolder=" + StartMenuPath(menuName) + "\r\n"),
              std::string::npos);
    EXPECT_EQ(Form1->errMemo.Lines.Count(), 0);
}

// "\xC3\x9C" is one letter in UTF-8 and shows that bytes above 127 are accepted. The refused names
// cover empty and dot names, reserved characters, a closing dot, a control character and the Start
// Menu's own folders, the last without regard to case.
TEST(StartMenuNames, OnlyAFolderOfTheProductsOwn) {
    for (const char* good : {"Tarnwick-win v2.26", "Tarnwick 2.26 (test)", "T", "a.b", "\xC3\x9C"})
        EXPECT_TRUE(setup::StartMenuNameUsable(good)) << good;
    for (const char* bad : {"", ".", "..", "a\\b", "a/b", "C:", "a*", "a?", "\"a\"", "<a>", "a|b",
                            "name.", "Startup", "startup", "Administrative Tools", "a\tb"})
        EXPECT_FALSE(setup::StartMenuNameUsable(bad)) << bad;
}

// An Install.ini proves the folder ours only when it names this very folder, however spelled.
TEST(FolderOwners, OnlyANewEmptyOrOwnTarnwickFolderIsOurs) {
    ScratchFolder root;
    const std::string record = "[Tarnwick]\r\nInstallationFolder=%s\r\nVersion=2.20\r\n";
    struct Case {
        const char* name;
        const char* file;    // made in the folder, null for none
        std::string content; // its content, "%s" standing for the folder; empty for a folder
        setup::TFolderOwner owner;
    } cases[] = {
        {"missing", nullptr, "", setup::TFolderOwner::foMissing},
        {"empty", "", "", setup::TFolderOwner::foEmpty},
        {"earlier", "Install.ini", record, setup::TFolderOwner::foTarnwick},
        {"spelled", "Install.ini", "[Tarnwick]\r\nInstallationFolder=%s\\x\\..\\\r\n",
         setup::TFolderOwner::foTarnwick},
        {"moved", "Install.ini", "[Tarnwick]\r\nInstallationFolder=" + (root / "earlier") + "\r\n",
         setup::TFolderOwner::foForeign},
        {"nofolder", "Install.ini", "[Tarnwick]\r\nVersion=2.20\r\n",
         setup::TFolderOwner::foForeign},
        {"user", "letter.doc", "mine", setup::TFolderOwner::foForeign},
        {"otherini", "Install.ini", "[Other]\r\nInstallationFolder=%s\r\n",
         setup::TFolderOwner::foForeign},
        {"subfolder", "sub", "", setup::TFolderOwner::foForeign},
    };
    // When "moved" is reached, the folder its record names, "earlier", exists, so it is the
    // difference between the two folders that makes it foreign. The version plays no part:
    // "spelled" has none and is accepted, "nofolder" has a version alone and is not.
    for (const Case& c : cases) {
        const std::string folder = root / c.name;
        // A null file makes no folder at all, and an empty name leaves the folder empty. With a
        // name, empty content makes a subfolder of that name and other content makes a file.
        if (c.file) CreateDirectoryA(folder.c_str(), nullptr);
        // For "spelled" this gives the folder followed by \x\..\, which resolves to the folder
        // itself although x does not exist.
        const std::string content = tarnwick::ReplaceAll(c.content, "%s", folder);
        if (c.file && *c.file && !content.empty()) WriteWholeFile(folder + "\\" + c.file, content);
        if (c.file && *c.file && content.empty())
            CreateDirectoryA((folder + "\\" + c.file).c_str(), nullptr);
        EXPECT_EQ(setup::FolderOwner(folder), c.owner) << c.name;
    }
}

// The folder field is resolved once, before any check: a folder that is not a full path or that
// can never be an installation folder is refused on the welcome page with nothing made; a dotted
// one is installed, recorded and registered in its normal form.
TEST_F(WizardTest, TheFolderIsResolvedOnceAndCheckedBeforeAnythingIsMade) {
    StartAt("payload.zip", "2.26", "");
    const std::string desktop = KnownFolderPath(FOLDERID_Desktop);
    const struct {
        std::string typed, message;
    } refusals[] = {
        {"Tarnwick", setup::NotFullPathMessage("Tarnwick")},
        {"C:Tarnwick", setup::NotFullPathMessage("C:Tarnwick")},
        {"\\Tarnwick", setup::NotFullPathMessage("\\Tarnwick")},
        {desktop + "\\", setup::RefusedFolderMessage(desktop, "it is your Desktop folder")},
        {"C:/", setup::RefusedFolderMessage("C:\\", "it is the root folder of drive C:")},
    };
    // A bare "Tarnwick" would be created below the current directory, so that is where the check
    // after the loop looks.
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    for (const auto& c : refusals) {
        dialogs.Calls.clear();
        Form1->Edit1.SetText(c.typed);
        Form1->Button1.Click();
        EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.message}) << c.typed;
        EXPECT_EQ(VisiblePage(), 0);
        EXPECT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsWelcome));
    }
    EXPECT_FALSE(PathExists(FromWideText(current) + "\\Tarnwick"));
    EXPECT_FALSE(PathExists(StartMenuPath(menuName)));

    dialogs.Calls.clear();
    Form1->Edit1.SetText(target / "x\\..\\.\\inst\\\\");
    dialogs.Answer(mrYes);
    Form1->Button1.Click();
    ASSERT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsFinished));
    const std::string folder = target / "inst";
    EXPECT_FALSE(PathExists(target / "x"));
    EXPECT_EQ(tarnwick::ReadInstallIni(folder + "\\Install.ini").InstallationFolder, folder);
    DWORD type = 0;
    EXPECT_EQ(GetValue(ProductKey, "InstallPath", &type), folder);
}

// No answer is queued, because the refusal has to come before any question. The folder has no
// Install.ini, so the letter alone makes it foreign; installing here would expose it to a later
// uninstall.
TEST_F(WizardTest, AFolderHoldingTheUsersFilesIsRefused) {
    StartAt("payload.zip", "2.26", target / "mine");
    CreateDirectoryA((target / "mine").c_str(), nullptr);
    WriteWholeFile(target / "mine\\letter.doc", "mine");
    Form1->Button1.Click();
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{"The folder " + (target / "mine") +
                                       " already holds files that do not belong to a Tarnwick "
                                       "installation. Uninstalling Tarnwick removes its folder "
                                       "with everything in it, so please choose an empty or a new "
                                       "folder."});
    EXPECT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsWelcome));
    EXPECT_EQ(VisiblePage(), 0);
    EXPECT_EQ(ReadWholeFile(target / "mine\\letter.doc"), "mine");
    EXPECT_FALSE(PathExists(StartMenuPath(menuName)));
}

// A rollback over an existing installation has to tell what the run made from what was there.
// mine.txt, Install.ini and the shortcuts stay; tarnsh.exe was deleted beforehand, so the run
// makes it new and has to take it away again.
TEST_F(WizardTest, ACancelledReinstallKeepsWhatWasThere) {
    StartAt("payload.zip", "2.26", target / "inst");
    dialogs.Answer(mrYes);
    Form1->Button1.Click();
    ASSERT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsFinished));
    Application->Reset();
    WriteWholeFile(target / "inst\\bin\\mine.txt", "mine");
    DeleteFileA((target / "inst\\bin\\tarnsh.exe").c_str()); // the run makes it anew
    StartAt("payload.zip", "2.26", target / "inst");
    dialogs.Answer(mrYes); // update the shortcuts
    dialogs.Answer(mrYes); // and the manuals' shortcuts
    dialogs.Answer(mrYes); // cancel the installation
    // Cancelled once bin/tarnsh.exe has been extracted again.
    auto itemHandler = Form1->AbUnZipper1.OnArchiveItemProgress;
    Form1->AbUnZipper1.OnArchiveItemProgress = [&](TObject* s, TAbArchiveItem* i, uint8_t p,
                                                   bool& a) {
        itemHandler(s, i, p, a);
        // DiskFileName has backslashes, unlike the names in the archive's log. This entry is
        // reported after bin/tarnsh.exe, so that file is already on the disk when the cancel is
        // handled.
        if (i->DiskFileName == "doc\\man\\tarnsh.pdf") PostClick(*Form1, Form1->Button1);
    };
    Form1->Button1.Click();
    EXPECT_EQ(Form1->InstallRun.WizardState, uint32_t(setup::wsWelcome));
    EXPECT_EQ(ReadWholeFile(target / "inst\\bin\\mine.txt"), "mine");
    EXPECT_NE(ReadUtf16File(target / "inst\\Install.ini"), "<missing>");
    EXPECT_TRUE(PathExists(StartMenuPath(menuName) + "\\tarnsh.lnk"));
    EXPECT_FALSE(PathExists(target / "inst\\bin\\tarnsh.exe")) << "made by the cancelled run";
}

TEST_F(WizardTest, BrowseCancelKeepsTheTrimmedPath) {
    StartAt("payload.zip", "2.26", "  " + (target / "inst") + " ");
    // Posted before the picker opens, because Button2.Click() does not return until the picker is
    // closed. The modal loop takes the click; with none waiting the test would hang.
    PostClick(*Form2, Form2->Button3);
    Form1->Button2.Click();
    EXPECT_EQ(Form1->Edit1.Text(), target / "inst");
}

TEST_F(WizardTest, PickerMakesAFolderAndHandsItBack) {
    StartAt("payload.zip", "2.26", target / "inst");
    Form2->DirectoryListBox1.SetDirectory(target.Path());
    // An existing folder is shown with a closing backslash, so a new name can be typed after it.
    // Button1, which makes the folder, stays disabled until the text names something else.
    EXPECT_EQ(Form2->Edit1.Text(), target.Path() + "\\");
    EXPECT_FALSE(Form2->Button1.Enabled());
    Form2->Edit1.SetText(target.Path() + "\\N");
    EXPECT_TRUE(Form2->Button1.Enabled());
    Form2->Button1.Click();
    EXPECT_TRUE(FolderExists(target / "N"));
    EXPECT_EQ(Form2->Edit1.Text(), target.Path() + "\\N\\");
    EXPECT_FALSE(Form2->Button1.Enabled());

    // X does not exist and the picker makes one level at a time, so X\Y fails.
    Form2->Edit1.SetText(target.Path() + "\\X\\Y");
    Form2->Button1.Click();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Folder could not be created"});

    PostClick(*Form2, Form2->Button2);
    Form1->Button2.Click();
    // The choice is the folder that is selected, N, and not the text X\Y that failed; it is handed
    // back without the closing backslash.
    EXPECT_EQ(Form1->Edit1.Text(), target / "N");
}

} // namespace
