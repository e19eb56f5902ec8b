#include "installer/folderowner.h"

#include "classlib/exceptions.h"
#include "classlib/fileservices.h"
#include "classlib/widetext.h"
#include "classlib/win32/inifiles.h"
#include "common/win32/folderidentity.h"
#include "common/win32/installini.h"

#include <windows.h>

namespace setup {

namespace {

bool IsDotName(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

// ERROR_SUCCESS with any set to whether the folder holds an entry; otherwise why it could
// not be listed.
DWORD ListFolder(const std::string& folder, bool& any) {
    any = false;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(ToWideText(folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        // A drive root has no "." entry: nothing found there is an empty folder.
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
    }
    DWORD error = ERROR_SUCCESS;
    for (;;) {
        if (!IsDotName(data.cFileName)) {
            any = true;
            break;
        }
        if (!FindNextFileW(find, &data)) {
            error = GetLastError();
            if (error == ERROR_NO_MORE_FILES) error = ERROR_SUCCESS;
            break;
        }
    }
    FindClose(find);
    return error;
}

// The record proves ownership only when it names this folder: a copied or moved Install.ini
// describes another installation, which Uninstall here would refuse.
bool RecordNamesFolder(const std::string& folder) {
    const std::string record = folder + "\\" + tarnwick::RecordFileName;
    if (!FileServices::FileExists(record) ||
        !TIniFile(record).SectionExists(tarnwick::RecordSection))
        return false;
    return tarnwick::SameFolder(tarnwick::ReadInstallIni(record).InstallationFolder, folder);
}

} // namespace

TFolderOwner FolderOwner(const std::string& folder, uint32_t* listError) {
    if (!FileServices::DirectoryExists(folder)) return TFolderOwner::foMissing;
    bool any = false;
    const DWORD error = ListFolder(folder, any);
    if (listError) *listError = error;
    if (error != ERROR_SUCCESS) return TFolderOwner::foUnreadable;
    if (!any) return TFolderOwner::foEmpty;
    return RecordNamesFolder(folder) ? TFolderOwner::foTarnwick : TFolderOwner::foForeign;
}

std::string ForeignFolderMessage(const std::string& folder) {
    return "The folder " + folder +
           " already holds files that do not belong to a Tarnwick installation. Uninstalling "
           "Tarnwick removes its folder with everything in it, so please choose an empty or a new "
           "folder.";
}

std::string UnreadableFolderMessage(const std::string& folder, uint32_t listError) {
    return "The folder " + folder + " cannot be used: its content cannot be listed (" +
           SysErrorMessage(listError) + "), so it cannot be shown to be empty.";
}

} // namespace setup
