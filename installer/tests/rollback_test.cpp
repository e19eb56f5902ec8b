// A run that does not finish takes back exactly what it made and puts back what it replaced,
// with real files: the user's files saved during the run, an earlier installation's files,
// log, record and registry values, and what a killed run left moved aside.
#include "classlib/fileservices.h"
#include "classlib/widetext.h"
#include "classlib/win32/shell.h"
#include "common/appsentry.h"
#include "common/installlog.h"
#include "common/registrykeys.h"
#include "common/win32/installini.h"
#include "installer/installrun.h"
#include "installer/rollback.h"

#include "testsupport/registrysandbox.h"
#include "testsupport/scratch.h"
#include "testsupport/testpaths.h"
#include "testsupport/win32/scripteddialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using registrytest::GetValue;

namespace {

const std::string kOldTool("old tool\0\xff\r\n", 12);
const std::string kOldLog = "old/bin/tarnsh.exe extracted 01.01.2024 10:00:00\r\n";

std::string StartMenuPath(const std::string& name) {
    return SpecialFolderPath(CSIDL_COMMON_PROGRAMS) + "\\" + name;
}

// An install run of the test payload into folder, cancelled by the user in the given archive
// progress report; before that, atReport runs in each report with its number. The payload
// extracted is zip, which takes the sound one's place after the check (a payload that goes
// bad under the run).
class CancelledRun {
public:
    explicit CancelledRun(int cancelAt, std::function<void(int)> atReport = nullptr,
                          const char* zip = "payload.zip")
        : menu_("Tarnwick rollback " + std::to_string(GetTickCount())), zip_(zip) {
        // The run extracts on worker threads; here they start even for this small payload.
        payload_.WorkPerThread = 0;
        payload_.SetFileName(testpaths::TestData("payload.zip"));
        payload_.OnProcessItemFailure = [this](TObject*, TAbArchiveItem* item, TAbProcessType,
                                               TAbErrorClass errorClass, int32_t errorCode) {
            run_.ItemFailed(*item, errorClass, errorCode);
        };
        run_.PayloadVersion = "2.26";
        payload_.OnArchiveProgress = [this, cancelAt, atReport](TObject*, uint8_t p, bool& abort) {
            ++reports_;
            if (atReport) atReport(reports_);
            if (reports_ == cancelAt) run_.WizardState = setup::wsCancelRequested;
            run_.ArchiveProgress(p, abort);
        };
    }
    ~CancelledRun() { DeleteTree(StartMenuPath(menu_)); }

    void Run(const std::string& folder, bool finishes = false) {
        TScriptedDialogs dialogs;
        ScopedDialogs scoped(dialogs);
        dialogs.DefaultAnswer = mrYes; // create the folder
        run_.OpenReadme = false;
        ASSERT_TRUE(run_.Begin(folder, menu_));
        if (std::string(zip_) != "payload.zip") payload_.SetFileName(testpaths::TestData(zip_));
        run_.Extract();
        EXPECT_EQ(run_.WizardState == setup::wsFinished, finishes);
        EXPECT_EQ(PathExists(StartMenuPath(menu_)), finishes);
    }
    std::vector<std::string> Warnings;

private:
    std::string menu_;
    const char* zip_;
    TAbUnZipper payload_;
    setup::TInstallRun run_{payload_, {}, [this](const std::string& w) { Warnings.push_back(w); }};
    int reports_ = 0;
};

// An earlier installation of the folder: its record, log, and three of the payload's files
// in their older form, the uninstaller read-only.
void LayOutOldInstallation(const std::string& folder) {
    FileServices::CreateFolder(folder);
    FileServices::CreateFolder(folder + "\\bin");
    WriteWholeFile(folder + "\\bin\\tarnsh.exe", kOldTool);
    WriteWholeFile(folder + "\\readme.txt", "old readme\r\n");
    WriteWholeFile(folder + "\\Uninstall.exe", "old uninstaller");
    FileServices::SetAttributes(folder + "\\Uninstall.exe", FileServices::faReadOnly);
    WriteWholeFile(folder + "\\" + tarnwick::InstallLogName, kOldLog);
    tarnwick::WriteInstallIni(
        folder + "\\" + tarnwick::RecordFileName,
        {folder, StartMenuPath("Tarnwick old"), folder + "\\InstallLog.Txt", "2.0"});
}

void ExpectOldInstallation(const std::string& folder, const std::string& record) {
    EXPECT_EQ(ReadWholeFile(folder + "\\bin\\tarnsh.exe"), kOldTool);
    EXPECT_EQ(ReadWholeFile(folder + "\\readme.txt"), "old readme\r\n");
    EXPECT_EQ(ReadWholeFile(folder + "\\Uninstall.exe"), "old uninstaller");
    EXPECT_EQ(FileServices::GetAttributes(folder + "\\Uninstall.exe") & FileServices::faReadOnly,
              FileServices::faReadOnly);
    EXPECT_EQ(ReadWholeFile(folder + "\\" + tarnwick::InstallLogName), kOldLog);
    EXPECT_EQ(ReadWholeFile(folder + "\\" + tarnwick::RecordFileName), record);
    // What the payload has beyond the old installation is gone, and so is the hidden folder.
    EXPECT_FALSE(PathExists(folder + "\\doc"));
    EXPECT_FALSE(PathExists(folder + "\\etc"));
    EXPECT_FALSE(PathExists(folder + "\\" + setup::ReplacedFolderName));
}

// Files the user saves into the new folder during the run survive its cancel, one of them at a
// path of the payload that the run then replaced; everything the run extracted goes.
TEST(Rollback, CancelKeepsTheFilesSomeoneElseMadeDuringTheRun) {
    ScratchFolder target;
    const std::string folder = target / "inst";
    CancelledRun run(6, [&](int report) {
        if (report != 2) return;
        WriteWholeFile(folder + "\\notes.txt", "mine");
        WriteWholeFile(folder + "\\bin\\mine.txt", "mine too");
        WriteWholeFile(folder + "\\readme.txt", "my readme");
    });
    run.Run(folder);
    EXPECT_EQ(ReadWholeFile(folder + "\\notes.txt"), "mine");
    EXPECT_EQ(ReadWholeFile(folder + "\\bin\\mine.txt"), "mine too");
    EXPECT_EQ(ReadWholeFile(folder + "\\readme.txt"), "my readme");
    for (const char* made : {"bin\\tarnsh.exe", "doc", "etc", "Uninstall.exe", "InstallLog.Txt",
                             setup::ReplacedFolderName})
        EXPECT_FALSE(PathExists(folder + "\\" + made)) << made;
    ASSERT_EQ(run.Warnings.size(), 2u);
    EXPECT_EQ(run.Warnings[1].rfind("The installation was rolled back: ", 0), 0u);
    EXPECT_NE(run.Warnings[1].find("1 files it had replaced were put back"), std::string::npos)
        << run.Warnings[1];
}

// A cancelled re-installation puts back the files it had overwritten, byte for byte and with
// their attributes, the old log and the old record.
TEST(Rollback, CancelledReinstallRestoresTheOldInstallation) {
    ScratchFolder target;
    const std::string folder = target / "inst";
    LayOutOldInstallation(folder);
    const std::string record = ReadWholeFile(folder + "\\" + tarnwick::RecordFileName);
    bool replacedAside = false;
    CancelledRun run(6, [&](int report) {
        if (report == 5) replacedAside = FolderExists(folder + "\\" + setup::ReplacedFolderName);
    });
    run.Run(folder);
    EXPECT_TRUE(replacedAside) << "the old files wait moved aside during the run";
    ExpectOldInstallation(folder, record);
}

// A re-installation whose entry fails keeps the file that entry was to replace.
TEST(Rollback, AFailedEntryKeepsTheFileItWasToReplace) {
    RegistrySandbox registry;
    registry.Keep(tarnwick::EnvironmentKey, tarnwick::PathValue);
    registry.Clear("SOFTWARE\\Quarnel");
    registry.Clear(tarnwick::AppsEntryKey);
    ScratchFolder target;
    const std::string folder = target / "inst";
    LayOutOldInstallation(folder);
    CancelledRun run(0, nullptr, "badentry.zip");
    run.Run(folder, true);
    EXPECT_EQ(ReadWholeFile(folder + "\\bin\\tarnsh.exe"), kOldTool);
    EXPECT_EQ(ReadWholeFile(folder + "\\Uninstall.exe"), "uninstaller");
    EXPECT_FALSE(PathExists(folder + "\\" + setup::ReplacedFolderName));
    ASSERT_EQ(run.Warnings.size(), 1u);
    EXPECT_EQ(run.Warnings[0].rfind("Could not extract bin/tarnsh.exe", 0), 0u) << run.Warnings[0];
}

// The finishing sequence writes the record and the registry values; a run that fails after
// it began puts them back: changed values, a value that was missing, the whole entry in the
// list of installed programs.
TEST(Rollback, RecordAndRegistryValuesArePutBack) {
    RegistrySandbox registry;
    registry.Keep(tarnwick::EnvironmentKey, tarnwick::PathValue);
    registry.Clear("SOFTWARE\\Quarnel");
    registry.Clear(tarnwick::AppsEntryKey);
    ScratchFolder target;
    const std::string folder = target / "inst";
    LayOutOldInstallation(folder);
    const std::string recordFile = folder + "\\" + tarnwick::RecordFileName;
    const std::string record = ReadWholeFile(recordFile);
    const std::string path = GetValue(tarnwick::EnvironmentKey, tarnwick::PathValue);
    registrytest::SetValue(tarnwick::ProductKey, tarnwick::InstallPathValue, REG_SZ, folder);
    registrytest::SetValue(tarnwick::AppsEntryKey, "DisplayName", REG_SZ, "Tarnwick 2.0");
    registrytest::SetDword(tarnwick::AppsEntryKey, "EstimatedSize", 12);

    setup::TInstallRollback rollback;
    EXPECT_EQ(rollback.Begin(folder, tarnwick::InstallLogName), 0);
    rollback.FinishingStarts(tarnwick::RecordFileName);
    tarnwick::WriteInstallIni(recordFile, {folder, "elsewhere", "log", "2.26"});
    registrytest::SetValue(tarnwick::ProductKey, tarnwick::InstallPathValue, REG_SZ, "C:\\New");
    registrytest::SetValue(tarnwick::ProductKey, tarnwick::VersionsValue, REG_SZ, "2.26");
    registrytest::SetValue(tarnwick::EnvironmentKey, tarnwick::PathValue, REG_EXPAND_SZ,
                           path + ";C:\\New\\bin");
    registrytest::DeleteKeyTree(tarnwick::AppsEntryKey);
    registrytest::SetValue(tarnwick::AppsEntryKey, "DisplayName", REG_SZ, "Tarnwick 2.26");
    registrytest::SetValue(tarnwick::AppsEntryKey, "Publisher", REG_SZ, "Quarnel");
    rollback.RollBack();

    EXPECT_EQ(ReadWholeFile(recordFile), record);
    EXPECT_EQ(GetValue(tarnwick::ProductKey, tarnwick::InstallPathValue), folder);
    EXPECT_EQ(GetValue(tarnwick::ProductKey, tarnwick::VersionsValue), "<missing>");
    EXPECT_EQ(GetValue(tarnwick::EnvironmentKey, tarnwick::PathValue), path);
    EXPECT_EQ(GetValue(tarnwick::AppsEntryKey, "DisplayName"), "Tarnwick 2.0");
    EXPECT_EQ(GetValue(tarnwick::AppsEntryKey, "Publisher"), "<missing>");
    DWORD type = 0;
    GetValue(tarnwick::AppsEntryKey, "EstimatedSize", &type);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_FALSE(PathExists(folder + "\\" + setup::ReplacedFolderName));
}

// A run killed half-way left the replaced files moved aside and its own in their place: the
// next run into the folder puts the old ones back before it starts, and says so.
TEST(Rollback, AKilledRunIsRecoveredByTheNextRun) {
    ScratchFolder target;
    const std::string folder = target / "inst";
    LayOutOldInstallation(folder);
    const std::string record = ReadWholeFile(folder + "\\" + tarnwick::RecordFileName);
    const std::string aside = folder + "\\" + setup::ReplacedFolderName;
    FileServices::CreateFolder(aside);
    FileServices::CreateFolder(aside + "\\bin");
    FileServices::SetAttributes(folder + "\\Uninstall.exe", 0);
    for (const char* name : {"bin\\tarnsh.exe", "InstallLog.Txt", "Uninstall.exe"}) {
        FileServices::CopyFileTo(folder + "\\" + name, aside + "\\" + name, false);
        WriteWholeFile(folder + "\\" + name, "half of the killed run's version");
    }
    FileServices::SetAttributes(aside + "\\Uninstall.exe", FileServices::faReadOnly);
    // What a finished run could not delete of its replaced files is not put back.
    FileServices::CreateFolder(aside + ".done");
    WriteWholeFile(aside + ".done\\readme.txt", "a finished run's old readme");

    CancelledRun run(1);
    run.Run(folder);
    ASSERT_FALSE(run.Warnings.empty());
    EXPECT_EQ(run.Warnings[0], "An interrupted installation was found: 3 files it had replaced "
                               "were put back first.");
    ExpectOldInstallation(folder, record);
    EXPECT_FALSE(PathExists(aside + ".done"));
}

// A link planted during the run where the run was to make a folder is not followed: the
// files the run noted below it are reached only through the link, and stay where it leads.
TEST(Rollback, NothingIsDeletedThroughALink) {
    ScratchFolder target;
    const std::string folder = target / "inst";
    FileServices::CreateFolder(folder);
    FileServices::CreateFolder(target / "elsewhere");
    WriteWholeFile(target / "elsewhere\\tarnsh.exe", "not the run's");
    setup::TInstallRollback rollback;
    rollback.Begin(folder, tarnwick::InstallLogName);
    rollback.NoteEntry("bin/tarnsh.exe");
    if (!CreateSymbolicLinkW(ToWideText(folder + "\\bin").c_str(),
                             ToWideText(target / "elsewhere").c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY))
        GTEST_SKIP() << "no symbolic links here: " << GetLastError();
    rollback.RollBack();
    EXPECT_EQ(ReadWholeFile(target / "elsewhere\\tarnsh.exe"), "not the run's");
    EXPECT_FALSE(PathExists(folder + "\\bin")) << "the link itself goes";
}

} // namespace
