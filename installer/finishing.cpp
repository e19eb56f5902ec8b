// The finishing sequence after the extraction, and the fonts configuration step of Close.
#include "installer/finishing.h"
#include "classlib/stringlist.h"
#include "classlib/win32/shell.h"
#include "common/registrykeys.h"
#include "common/searchpath.h"
#include "common/shortcuttable.h"
#include "common/texts.h"
#include "installer/appsentry.h"
#include "installer/questions.h"
#include "installer/registrywriter.h"
#include "installer/versionsources.h"
#include "installer/wizard.h"

#include "classlib/win32/dialogs.h"

void TForm1::FinishInstallation() {
    auto warn = [this](const std::string& w) { AddWarning(w); };
    std::string folder = InstallFolder();
    std::string name = StartMenuName();

    for (const tarnwick::ShortcutRow& row : tarnwick::ShortcutTable)
        CreateShortcut(folder + row.Target, row.LinkFile, row.Arguments, row.Subfolder);

    std::string startMenu = SpecialFolderPath(CSIDL_COMMON_PROGRAMS) + "\\" + name;
    setup::WriteRecordFile({folder, startMenu, AbUnZipper1.LogFile(), PayloadVersion}, warn);

    bool updateEnvironment = true;
    if (setup::NewerVersionRegistered(PayloadVersion, warn))
        updateEnvironment =
            MessageDlg(setup::kEnvironmentQuestion, mtInformation, mbYesNo) == mrYes;
    if (updateEnvironment) {
        setup::RemoveOldPathEntry(warn);
        setup::UpdateRegistryValue(tarnwick::EnvironmentKey, tarnwick::PathValue,
                                   tarnwick::SearchPathEntry(folder), true, true, warn);
        setup::UpdateRegistryValue(tarnwick::ProductKey, tarnwick::InstallPathValue, folder, false,
                                   false, warn);
    }
    setup::UpdateRegistryValue(tarnwick::ProductKey, tarnwick::VersionsValue, PayloadVersion, true,
                               false, warn);
    setup::WriteAppsEntry(folder, PayloadVersion, setup::PayloadKilobytes(AbUnZipper1), warn);

    BroadcastSettingChange("Environment", 5000);
    if (OpenReadme) ShellOpen(nullptr, folder + "\\Tarnwick\\Readme.rtf", "", "", SW_SHOW);
    FinishPending = false;
}

namespace setup {

void WriteRecordFile(const tarnwick::InstallRecord& record, const WarningSink& warn) {
    try {
        tarnwick::WriteInstallIni(record.InstallationFolder + "\\" + tarnwick::RecordFileName,
                                  record);
    } catch (const std::exception&) {
        warn("Could not retrieve datafrom Tarnwick.ini.");
    }
}

} // namespace setup

// Points the product's font configuration at the system's Fonts folder. Failures reach the
// caller: the error box names them and the window stays open.
void TForm1::Button3Click() {
    std::string fonts = tarnwick::ReplaceAll(SpecialFolderPath(CSIDL_FONTS), "\\", "/");
    std::string file = InstallFolder() + "\\etc\\fonts\\fonts.conf";
    TStringList lines;
    lines.LoadFromFile(file);
    lines.SetText(tarnwick::ReplaceAll(lines.Text(), "#FONTDIR#", fonts));
    lines.SaveToFile(file);
    fontsConfigured_ = true;
}
