#include "installer/finishing.h"

#include "archive/unzipper.h"
#include "classlib/stringlist.h"
#include "classlib/win32/dialogs.h"
#include "classlib/win32/shell.h"
#include "common/registrykeys.h"
#include "common/searchpath.h"
#include "common/texts.h"
#include "installer/appsentry.h"
#include "installer/questions.h"
#include "installer/registrywriter.h"
#include "installer/shortcuts.h"
#include "installer/versionsources.h"

#include <algorithm>

namespace setup {

namespace {

// Saving a link mostly waits (on the shell's handling of it; under Wine, a process of its own),
// so more threads than processors still help, up to a point. Whole /S runs of the product under
// Wine: 1 thread 0.87-0.98 s, 4 threads 0.54-0.69 s (on two processors or fifteen), 8 threads
// 0.54 s and 16 threads 0.73 s (on fifteen).
int ShortcutThreads() {
    return std::clamp(AbProcessorCount(), 4, 8);
}

} // namespace

void RunFinishingSequence(const TExtractedInstallation& installation, const WarningSink& warn) {
    const std::string& folder = installation.Folder;
    const std::string& version = installation.Version;

    CreateShortcuts(installation.StartMenuPath, folder, warn, ShortcutThreads());

    WriteRecordFile({folder, installation.StartMenuPath, installation.LogFile, version}, warn);

    bool updateEnvironment = true;
    if (NewerVersionRegistered(version, warn))
        updateEnvironment = MessageDlg(kEnvironmentQuestion, mtInformation, mbYesNo) == mrYes;
    if (updateEnvironment) {
        UpdateSearchPath(folder, warn);
        UpdateRegistryValue(tarnwick::ProductKey, tarnwick::InstallPathValue, folder, false, false,
                            warn);
    }
    UpdateRegistryValue(tarnwick::ProductKey, tarnwick::VersionsValue, version, true, false, warn);
    // The entry follows the search path and InstallPath: an older version that keeps a newer
    // one's leaves that one its entry, which uninstalling the older would otherwise lose.
    if (updateEnvironment) WriteAppsEntry(folder, version, installation.SizeKB, warn);

    BroadcastSettingChange("Environment", 5000);
    if (installation.OpenReadme)
        ShellOpen(nullptr, folder + "\\Tarnwick\\Readme.rtf", "", "", SW_SHOW);
}

void WriteRecordFile(const tarnwick::InstallRecord& record, const WarningSink& warn) {
    try {
        tarnwick::WriteInstallIni(record.InstallationFolder + "\\" + tarnwick::RecordFileName,
                                  record);
    } catch (const std::exception&) {
        warn("Could not retrieve datafrom Tarnwick.ini.");
    }
}

void ConfigureFontsFile(const std::string& folder) {
    std::string fonts = tarnwick::ReplaceAll(SpecialFolderPath(CSIDL_FONTS), "\\", "/");
    std::string file = folder + "\\etc\\fonts\\fonts.conf";
    TStringList lines;
    lines.LoadFromFile(file);
    lines.SetText(tarnwick::ReplaceAll(lines.Text(), "#FONTDIR#", fonts));
    lines.SaveToFile(file);
}

} // namespace setup
