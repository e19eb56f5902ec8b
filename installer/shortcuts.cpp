/*
 * Makes the Start Menu folder and the links in it. Standard exceptions from the file and shell
 * calls end here as a warning; the folder's outcome goes back as a value, which tells a folder
 * made now from one that was there before.
 */
#include "installer/shortcuts.h"

#include "classlib/fileservices.h"
#include "classlib/win32/dialogs.h"
#include "classlib/win32/shelllink.h"
#include "installer/questions.h"

namespace setup {

TStartMenuFolder CreateStartMenuFolder(const std::string& path, const WarningSink& warn) {
    try {
        if (FileServices::DirectoryExists(path))
            return MessageDlg(kUpdateShortcutsQuestion, mtInformation, mbYesNo) == mrYes
                       ? TStartMenuFolder::smReused
                       : TStartMenuFolder::smRefused;
        if (FileServices::CreateFolder(path) != 0) {
            ShowMessage("Invalid Start Menu Folder Name or Access Denied!");
            return TStartMenuFolder::smRefused;
        }
        return TStartMenuFolder::smCreated;
    } catch (const std::exception&) {
        warn("Could not  Start Menu folder, ");
        return TStartMenuFolder::smFailed;
    }
}

void CreateShortcut(const std::string& startMenuPath, const std::string& target,
                    const std::string& linkFile, const std::string& arguments,
                    const std::string& subfolder, const WarningSink& warn) {
    try {
        // COM must be up before the link exists and until it is gone: declared first, this object
        // is destroyed last.
        ComInitializer com;
        TShellLink link;
        link.SetPath(target);
        link.SetArguments(arguments);
        // Keeps the last backslash: C:\T\a.exe gives C:\T\. With no backslash, npos + 1 wraps to 0
        // and the working directory is empty.
        link.SetWorkingDirectory(target.substr(0, target.rfind('\\') + 1));
        // A save the shell refuses (a missing folder) only leaves the link unmade.
        link.Save(startMenuPath + subfolder + "\\" + linkFile, true);
    } catch (const std::exception&) {
        warn("Could not Create Link " + target);
    }
}

} // namespace setup
