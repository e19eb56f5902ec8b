/*
 * Tests the silent setup's command line and the whole unattended run inside the test process. A
 * table of lines checks ParseSetupOptions; the fixture then builds such a line itself, hands the
 * parsed options to setup::SilentInstall and compares exit code, log, folders and registry. SetUp
 * puts a good payload and a version file in a scratch folder and makes that the program folder
 * before anything is installed. Runs within one test share the registry and the target folder, so
 * a later Install meets what an earlier one left, while Reset drops the forms between them.
 */
#include "classlib/widetext.h"
#include "classlib/win32/application.h"
#include "classlib/win32/registry.h"
#include "classlib/win32/shell.h"
#include "common/appsentry.h"
#include "common/registrykeys.h"
#include "common/texts.h"
#include "installer/appsentry.h"
#include "installer/commandline.h"
#include "installer/folderpicker.h"
#include "installer/questions.h"
#include "installer/silentinstall.h"
#include "installer/wizard.h"

#include "common/win32/tests/otherrun.h"
#include "testsupport/registrysandbox.h"
#include "testsupport/scratch.h"
#include "testsupport/testpaths.h"
#include "testsupport/win32/runningcopy.h"

#include <gtest/gtest.h>

using setup::ParseSetupOptions;
using setup::SetupOptions;

// A mistake is reported in Error, but the other fields still hold what was parsed: "/S /M=a /M=b"
// is bad for the repeated switch, yet MenuName is "b".
TEST(SetupCommandLine, SwitchesAndTheirMistakes) {
    struct Case {
        const char* line;
        bool silent;
        const char* folder; // nullptr: no /D=
        const char* menu;   // nullptr: no /M=
        const char* log;
        bool bad;
    } cases[] = {
        {"", false, nullptr, nullptr, "", false},
        {"/S", true, nullptr, nullptr, "", false},
        {"/s", true, nullptr, nullptr, "", false},
        {"/S /D=C:\\Program Files\\Tarnwick 2", true, "C:\\Program Files\\Tarnwick 2", nullptr, "",
         false},
        {"/S /D=\"C:\\My Folder\"  ", true, "C:\\My Folder", nullptr, "", false},
        {"/S \"/D=C:\\My Folder\"", true, "C:\\My Folder", nullptr, "", false},
        {"/S /D=\\\\server\\share\\T", true, "\\\\server\\share\\T", nullptr, "", false},
        {"/S /M=\"Tarnwick Tools\" /LOG=\"C:\\a b.log\"", true, nullptr, "Tarnwick Tools",
         "C:\\a b.log", false},
        {"/M=Tools /D=C:\\T", false, "C:\\T", "Tools", "", false}, // fills the wizard's fields
        // /D= takes the rest of the line: a switch after it belongs to the folder.
        {"/S /D=C:\\T /M=x", true, "C:\\T /M=x", nullptr, "", false},
        {"/S /X", true, nullptr, nullptr, "", true},
        {"/S /D=", true, "", nullptr, "", true},
        {"/S /D=relative\\folder", true, "relative\\folder", nullptr, "", true},
        {"/S /M=", true, nullptr, "", "", true},
        {"/S /M=a /M=b", true, nullptr, "b", "", true},
        {"/S /LOG=", true, nullptr, nullptr, "", true},
        {"/LOG=C:\\x.log", false, nullptr, nullptr, "C:\\x.log", false}, // the wizard's log
        {"/progress /LOG=C:\\x.log", false, nullptr, nullptr, "C:\\x.log", false},
        {"/S /PROGRESS", true, nullptr, nullptr, "", true},
        {"\"/D=C:\\T\" /S", true, "C:\\T", nullptr, "", true},
        {"S", false, nullptr, nullptr, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetupOptions o = ParseSetupOptions(c.line);
        EXPECT_EQ(o.Silent, c.silent);
        // The table has no column for Progress: it is expected where the line holds the word in
        // one of the two spellings used here, even if the line as a whole is refused, as with "/S
        // /PROGRESS".
        EXPECT_EQ(o.Progress, std::string(c.line).find("PROGRESS") != std::string::npos ||
                                  std::string(c.line).find("progress") != std::string::npos);
        // HasFolder tells an absent /D= from an empty one: "/S" gives false, while "/S /D=" gives
        // true with an empty Folder and an Error.
        EXPECT_EQ(o.HasFolder, c.folder != nullptr);
        if (c.folder) {
            EXPECT_EQ(o.Folder, c.folder);
        }
        EXPECT_EQ(o.HasMenuName, c.menu != nullptr);
        if (c.menu) {
            EXPECT_EQ(o.MenuName, c.menu);
        }
        EXPECT_EQ(o.LogFile, c.log);
        EXPECT_EQ(!o.Error.empty(), c.bad) << o.Error;
    }
}

namespace {

// Reads a value of the Apps & Features entry as text, so that one comparison serves strings and
// numbers (a DWORD 1 gives "1"). The two markers keep a missing key apart from a missing value.
std::string Value(const std::string& name) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(tarnwick::AppsEntryKey)) return "<no key>";
    if (!reg.ValueExists(name)) return "<missing>";
    return reg.GetDataType(name) == rdInteger ? std::to_string(reg.ReadInteger(name))
                                              : reg.ReadString(name);
}

std::string StartMenuPath(const std::string& name) {
    return SpecialFolderPath(CSIDL_COMMON_PROGRAMS) + "\\" + name;
}

// setup.exe /S in-process: the payload in a scratch folder standing for the program's own.
class SilentInstallTest : public ::testing::Test {
protected:
    // The registry state is kept before it is cleared. The tick count in the Start Menu name keeps
    // this run apart from folders an earlier one may have left, and the version file supplies the
    // 2.26 that the tests look for.
    void SetUp() override {
        registry.Keep(tarnwick::EnvironmentKey, tarnwick::PathValue);
        registry.Clear("SOFTWARE\\Quarnel");
        registry.Clear(tarnwick::AppsEntryKey);
        Application->Initialize();
        char name[64];
        wsprintfA(name, "Tarnwick silent %lu", GetTickCount());
        menuName = name;
        CopyFileA(testpaths::TestData("payload.zip").c_str(), (program / "Tarnwick.zip").c_str(),
                  FALSE);
        WriteWholeFile(program / "Tarnwick.ini", "[Tarnwick]\r\nVersion=2.26\r\n");
        Application->SetProgramFolder(program.Path());
    }
    void TearDown() override { Reset(); }
    // Frees the forms of the previous run and clears the global pointers, which would otherwise
    // dangle. Install calls it first, so several runs can follow one another in a test.
    void Reset() {
        Application->Reset();
        Form1 = nullptr;
        Form2 = nullptr;
    }
    // Runs after TearDown has freed the forms and before the members go, so the program folder is
    // reset while its scratch folder still exists. It deletes the folder that menuName holds at
    // that moment: a test that changes the name has to put it back.
    ~SilentInstallTest() override {
        Application->SetProgramFolder("");
        DeleteTree(StartMenuPath(menuName));
    }
    // Quotes go round the whole /M= and /LOG= switches, since the menu name has spaces. /D= comes
    // last and unquoted because it takes the rest of the line. A parse error marks the test as
    // failed, but the run still follows.
    int Install(const std::string& folder) {
        Reset();
        SetupOptions o = ParseSetupOptions(
            "/S \"/M=" + menuName + "\" \"/LOG=" + (logs / "run.log") + "\"" + " /D=" + folder);
        EXPECT_EQ(o.Error, "");
        return setup::SilentInstall(o);
    }
    std::string Log() const { return ReadWholeFile(logs / "run.log"); }

    ScratchFolder program, target, logs;
    RegistrySandbox registry;
    std::string menuName;
};

} // namespace

TEST_F(SilentInstallTest, AnswersKeepTheUsersDataAndSettings) {
    const std::string folder = target / "Tarnwick 2.26";
    ASSERT_EQ(Install(folder), setup::seInstalled) << Log();
    EXPECT_NE(Log().find(std::string("Question: ") + setup::kCreateFolderQuestion + " -> Yes"),
              std::string::npos)
        << Log();
    EXPECT_TRUE(FolderExists(StartMenuPath(menuName) + "\\Manuals"));
    EXPECT_EQ(Value("InstallLocation"), folder);

    // Again over the same folder: both Start Menu folders are reused.
    ASSERT_EQ(Install(folder), setup::seInstalled) << Log();
    const std::string reuse =
        std::string("Question: ") + setup::kUpdateShortcutsQuestion + " -> Yes";
    size_t first = Log().find(reuse);
    ASSERT_NE(first, std::string::npos) << Log();
    // The question has to be in the log twice, for the Start Menu folder and for its Manuals
    // subfolder; searching from first + 1 skips the hit already found.
    EXPECT_NE(Log().find(reuse, first + 1), std::string::npos) << Log();

    // A newer version registered: its environment is kept (No), the version still recorded.
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quarnel\\Tarnwick", true));
        reg.WriteString("Versions", ";99.0");
        reg.WriteString("InstallPath", "C:\\Newer");
        // The leading backslash starts again from the root key; without it the path would be taken
        // below SOFTWARE\Quarnel\Tarnwick, which reg has open.
        ASSERT_TRUE(reg.OpenKey("\\" + std::string(tarnwick::AppsEntryKey), true));
        reg.WriteString("DisplayName", "Tarnwick 99.0");
        reg.WriteString("InstallLocation", "C:\\Newer");
    }
    ASSERT_EQ(Install(folder), setup::seInstalled) << Log();
    // ...and so is its entry in the list of installed programs.
    EXPECT_EQ(Value("DisplayName"), "Tarnwick 99.0");
    EXPECT_EQ(Value("InstallLocation"), "C:\\Newer");
    EXPECT_NE(Log().find(std::string("Question: ") + setup::kEnvironmentQuestion + " -> No"),
              std::string::npos)
        << Log();
    EXPECT_EQ(registrytest::GetValue(tarnwick::ProductKey, tarnwick::InstallPathValue),
              "C:\\Newer");
    EXPECT_EQ(registrytest::GetValue(tarnwick::ProductKey, tarnwick::VersionsValue), ";99.0;2.26");
}

// Covers refusals at three points: before anything is made, after the installation folder was
// made, and over a folder that was already there. What the run itself made has to disappear, what
// it found has to stay.
TEST_F(SilentInstallTest, RefusalLeavesNoFolderOfTheRun) {
    const std::string folder = target / "new";
    const std::string chosenName = menuName;

    // A name no Start Menu folder can have is refused before anything is made.
    menuName = "bad|name";
    EXPECT_EQ(Install(folder), setup::seRefused);
    EXPECT_NE(Log().find("Message: The Start Menu folder name \"bad|name\" cannot be used."),
              std::string::npos)
        << Log();
    EXPECT_NE(Log().find("Result: refused: the folder, the Start Menu name or a newer version in "
                         "the folder (exit code 2)"),
              std::string::npos)
        << Log();
    EXPECT_FALSE(FolderExists(folder));

    // The Start Menu step refuses after the installation folder was made for it: a file
    // stands where the Start Menu folder would go.
    menuName = chosenName;
    WriteWholeFile(StartMenuPath(menuName), "in the way");
    EXPECT_EQ(Install(folder), setup::seRefused);
    DeleteFileA(StartMenuPath(menuName).c_str());
    EXPECT_NE(Log().find("Message: Invalid Start Menu Folder Name or Access Denied!"),
              std::string::npos)
        << Log();
    EXPECT_FALSE(FolderExists(folder));
    EXPECT_EQ(Value("DisplayName"), "<no key>");

    // A folder that was there before stays, with what it held.
    CreateDirectoryA(folder.c_str(), nullptr);
    // The record names this very folder, so it counts as a Tarnwick installation; 3.0 against the
    // payload's 2.26 is then what refuses the run.
    const std::string newer = "[Tarnwick]\r\nInstallationFolder=" + folder + "\r\nVersion=3.0\r\n";
    WriteWholeFile(folder + "\\Install.ini", newer);
    EXPECT_EQ(Install(folder), setup::seRefused);
    EXPECT_EQ(ReadWholeFile(folder + "\\Install.ini"), newer);
    EXPECT_FALSE(FolderExists(StartMenuPath(menuName)));
}

// Calls WriteAppsEntry directly, without a run, over a key holding a value that the new entry does
// not have. If the new values were merged into the old key, Comments would survive.
TEST_F(SilentInstallTest, AppsEntryIsReplacedAsAWhole) {
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(tarnwick::AppsEntryKey, true));
        reg.WriteString("Comments", "left by an earlier version");
    }
    const std::string folder = target / "T";
    std::vector<std::string> warnings;
    setup::WriteAppsEntry(folder, "2.26", 1234,
                          [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(Value("Comments"), "<missing>");
    // Value() turns numbers into decimal text, so the size 1234 and the two flags are listed as
    // strings. The uninstall commands carry quotes because an installation folder may contain
    // spaces.
    const std::pair<const char*, std::string> expected[] = {
        {"DisplayName", "Tarnwick 2.26"},
        {"DisplayVersion", "2.26"},
        {"Publisher", "Quarnel"},
        {"InstallLocation", folder},
        {"DisplayIcon", folder + "\\Uninstall.exe"},
        {"UninstallString", "\"" + folder + "\\Uninstall.exe\""},
        {"QuietUninstallString", "\"" + folder + "\\Uninstall.exe\" /S"},
        {"EstimatedSize", "1234"},
        {"NoModify", "1"},
        {"NoRepair", "1"},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(Value(name), value) << name;
}

// A payload that is missing or fails its check: its own code, the reason in the log, and
// nothing made.
TEST_F(SilentInstallTest, PayloadFaultsHaveTheirOwnCode) {
    const std::string folder = target / "T";
    struct Case {
        const char* zip; // nullptr: none beside the program
        const char* logged;
    } cases[] = {
        {nullptr, "Message: Installer could not locate the Tarnwick zip file"},
        {"badentry.zip", "Details: bin/tarnsh.exe is damaged"},
        {"notazip.zip", "Error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zip ? c.zip : "none");
        // SetUp has put a good payload here. It has to go first, so that the case without a zip
        // really has none.
        DeleteFileW(ToWideText(program / "Tarnwick.zip").c_str());
        if (c.zip)
            CopyFileW(ToWideText(testpaths::TestData(c.zip)).c_str(),
                      ToWideText(program / "Tarnwick.zip").c_str(), FALSE);
        EXPECT_EQ(Install(folder), setup::sePayloadBad);
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        EXPECT_NE(Log().find("(exit code 4)"), std::string::npos) << Log();
        EXPECT_FALSE(FolderExists(folder));
        EXPECT_FALSE(FolderExists(StartMenuPath(menuName)));
        EXPECT_EQ(Value("DisplayName"), "<no key>");
    }
}

// A re-install waits for the other run and for the folder's programs; until they are gone it
// changes nothing.
TEST_F(SilentInstallTest, AnotherRunOrAProgramInUseChangesNothing) {
    const std::string folder = target / "Tarnwick 2.26";
    ASSERT_EQ(Install(folder), setup::seInstalled) << Log();
    // Changed by hand: a re-install that ran would put the payload's file back.
    const std::string marker = folder + "\\doc\\man\\tarnsh.pdf";
    WriteWholeFile(marker, "not replaced");

    {
        // The lock is held for this block alone; it is given up at the closing brace, before the
        // run that meets the running program.
        LockHeldElsewhere other;
        ASSERT_TRUE(other.Taken);
        EXPECT_EQ(Install(folder), setup::seAnotherRun);
    }
    EXPECT_NE(Log().find(std::string("Message: ") + tarnwick::MsgAnotherRun), std::string::npos)
        << Log();
    EXPECT_NE(Log().find("(exit code 5)"), std::string::npos) << Log();
    EXPECT_EQ(ReadWholeFile(marker), "not replaced");

    // Hides the fixture's scratch folder of the same name for the rest of the test. The program
    // runs from the installed bin folder, which is what makes the installation count as in use.
    RunningCopy program(folder + "\\bin", "tarnwin.exe");
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(Install(folder), setup::seInUse);
    EXPECT_NE(Log().find(std::string("Question: ") + tarnwick::MsgInUse), std::string::npos)
        << Log();
    EXPECT_NE(Log().find(program.Path + " -> Cancel"), std::string::npos) << Log();
    EXPECT_NE(Log().find("(exit code 6)"), std::string::npos) << Log();
    EXPECT_EQ(ReadWholeFile(marker), "not replaced");

    // With the program gone the same call succeeds and the marker is replaced, which shows that
    // the refusals came from the lock and the running program and not from the folder.
    program.End();
    EXPECT_EQ(Install(folder), setup::seInstalled) << Log();
    EXPECT_NE(ReadWholeFile(marker), "not replaced");
}
