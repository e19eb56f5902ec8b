#include "installer/finishing.h"

#include "classlib/stringlist.h"
#include "classlib/win32/dialogs.h"
#include "classlib/win32/shell.h"
#include "classlib/win32/shelllink.h"
#include "common/registrykeys.h"
#include "common/searchpath.h"
#include "common/shortcuttable.h"
#include "common/texts.h"
#include "installer/appsentry.h"
#include "installer/questions.h"
#include "installer/registrywriter.h"
#include "installer/shortcuts.h"
#include "installer/versionsources.h"

namespace setup {

void RunFinishingSequence(const TExtractedInstallation& installation, const WarningSink& warn) {
    const std::string& folder = installation.Folder;
    const std::string& version = installation.Version;

    // One COM apartment for all the links: one per link set up and tore down the shell's
    // objects thirty times.
    ComInitializer com;
    for (const tarnwick::ShortcutRow& row : tarnwick::ShortcutTable)
        CreateShortcut(installation.StartMenuPath, folder + row.Target, row.LinkFile, row.Arguments,
                       row.Subfolder, warn);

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
