// The Start Menu folders and shortcuts of the installation.
#include "classlib/fileservices.h"
#include "classlib/win32/application.h"
#include "classlib/win32/dialogs.h"
#include "classlib/win32/shell.h"
#include "classlib/win32/shelllink.h"
#include "common/texts.h"
#include "installer/questions.h"
#include "installer/wizard.h"

bool TForm1::CreateStartMenuFolder(const std::string& name) {
    try {
        std::string path = SpecialFolderPath(CSIDL_COMMON_PROGRAMS) + "\\" + name;
        if (FileServices::DirectoryExists(path)) {
            if (MessageDlg(setup::kUpdateShortcutsQuestion, mtInformation, mbYesNo) != mrYes) {
                Edit2.SetFocus();
                return false;
            }
            return true;
        }
        if (FileServices::CreateFolder(path) != 0) {
            ShowMessage("Invalid Start Menu Folder Name or Access Denied!");
            Edit2.SetFocus();
            return false;
        }
        rollback_.NoteFolderCreated(path);
        return true;
    } catch (const std::exception&) {
        AddWarning("Could not  Start Menu folder, ");
        return false;
    }
}

void TForm1::CreateShortcut(const std::string& target, const std::string& linkFile,
                            const std::string& arguments, const std::string& subfolder) {
    try {
        ComInitializer com;
        TShellLink link;
        link.SetPath(target);
        link.SetArguments(arguments);
        link.SetWorkingDirectory(target.substr(0, target.rfind('\\') + 1));
        std::string file = SpecialFolderPath(CSIDL_COMMON_PROGRAMS) + "\\" + StartMenuName() +
                           subfolder + "\\" + linkFile;
        // A save the shell refuses (a missing folder) only leaves the link unmade.
        link.Save(file, true);
    } catch (const std::exception&) {
        AddWarning("Could not Create Link " + target);
    }
}
