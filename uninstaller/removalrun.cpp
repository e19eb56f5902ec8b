// The removal run: one file, one folder pass or the final step per timer tick.
#include "uninstaller/uninstallform.h"

#include "classlib/exceptions.h"
#include "classlib/widetext.h"
#include "classlib/win32/application.h"
#include "classlib/win32/dialogs.h"
#include "classlib/win32/shell.h"
#include "common/installlog.h"
#include "common/shortcuttable.h"
#include "common/win32/installini.h"
#include "common/win32/reparsepoints.h"
#include "uninstaller/appsentrycleanup.h"
#include "uninstaller/registrycleanup.h"
#include "uninstaller/removalguards.h"
#include "uninstaller/selfremoval.h"
#include "uninstaller/uninstalltexts.h"

#include <algorithm>

namespace {

constexpr int FolderPasses = 15;

std::string WithSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace

void TForm1::Timer1Timer() {
    if (Memo2.Lines.Count() > 0)
        FileTick();
    else if (PrunePassCount < FolderPasses)
        FolderPass();
    else
        FinalTick();
}

void TForm1::FileTick() {
    const std::string entry = Memo2.Lines[0];
    std::string path = InstallationFolder + "\\" + entry;
    std::replace(path.begin(), path.end(), '/', '\\');
    Memo2.Lines.Delete(0);
    Label4.SetCaption("Deleting :" + path);
    ProgressBar1.SetPosition(ProgressBar1.Position() - 1);

    // An entry that climbs out of the folder (or names another drive) is never deleted, nor
    // one reached through a link below the folder: a junction planted there would lead out.
    std::string relative = entry;
    std::replace(relative.begin(), relative.end(), '/', '\\');
    const bool inside = uninstall::EntryStaysInside(entry) &&
                        !tarnwick::CrossesReparsePoint(InstallationFolder, relative);
    const bool deleted = inside && DeleteFileW(ToWideText(path).c_str());
    Memo3.Lines.Add(path + (deleted ? " OK" : " ????"));
    if (!inside) return;

    const std::string folder = WithSlashes(path.substr(0, path.find_last_of("\\:") + 1));
    if (L.Items.IndexOf(folder) < 0) L.Items.Add(folder);
}

void TForm1::FolderPass() {
    // Parents sort before their children, so a chain empties one level per pass.
    for (int i = 0; i < L.Items.Count(); ++i) RemoveDirectoryW(ToWideText(L.Items[i]).c_str());
    ++PrunePassCount;
}

void TForm1::FinalTick() {
    Timer1.SetEnabled(false);
    RemoveDirectoryW(ToWideText(InstallationFolder + "/Graphs").c_str());
    if (uninstall::StartMenuFolderUsable(StartMenuFolder)) {
        for (const char* name : tarnwick::ShortcutRemovalTable) DeleteShortcut(name);
        RemoveDirectoryW(ToWideText(WithSlashes(StartMenuFolder + "\\manuals")).c_str());
        RemoveDirectoryW(ToWideText(WithSlashes(StartMenuFolder)).c_str());
    }
    DeleteRecordFile(InstallationFolder + "\\" + tarnwick::RecordFileName);
    DeleteRecordFile(InstallationFolder + "\\" + tarnwick::InstallLogName);
    uninstall::CleanPathAndRegistry(RecordedFolder, InstalledVersion);
    uninstall::RemoveAppsEntry(InstallationFolder);
    BroadcastSettingChange("Environment", 5000);
    StartSelfRemoval();
    Close();
}

bool TForm1::DeleteShortcut(const std::string& name) {
    return DeleteFileW(ToWideText(WithSlashes(StartMenuFolder + "\\" + name)).c_str()) != 0;
}

bool TForm1::DeleteRecordFile(const std::string& path) {
    return DeleteFileW(ToWideText(WithSlashes(path)).c_str()) != 0;
}

void TForm1::StartSelfRemoval() {
    // A read-only Uninstall.exe would never be deleted, a read-only file never removed.
    uninstall::ClearReadOnly(InstallationFolder);
    // The folder we run from, which the record was checked to name.
    std::string folder = Application->ProgramFolder();
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    const std::string text = uninstall::ScriptText(uninstall::FolderInScript(ToWideText(folder)));
    Memo4.Lines.SetText(text);
    const std::string script = folder + "\\" + uninstall::ScriptFileName;
    ScriptStarted = uninstall::WriteScriptChecked(ToWideText(script), text) && StartScript &&
                    StartScript(script, folder);
    ExitCode = ScriptStarted ? uninstall::ueStarted : uninstall::ueFolderLeft;
    if (!ScriptStarted) {
        ScriptError = LastOSError();
        ShowMessage(uninstall::MsgRemoveFolderByHand + InstallationFolder);
    }
}
