#include "installer/folderowner.h"

#include "classlib/fileservices.h"
#include "classlib/widetext.h"
#include "classlib/win32/inifiles.h"
#include "common/win32/installini.h"

#include <windows.h>

namespace setup {

namespace {

bool HoldsAnything(const std::string& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(ToWideText(folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool any = false;
    do {
        const std::string name = FromWideText(data.cFileName);
        any = name != "." && name != "..";
    } while (!any && FindNextFileW(find, &data));
    FindClose(find);
    return any;
}

} // namespace

TFolderOwner FolderOwner(const std::string& folder) {
    if (!FileServices::DirectoryExists(folder)) return TFolderOwner::foMissing;
    if (!HoldsAnything(folder)) return TFolderOwner::foEmpty;
    const std::string record = folder + "\\" + tarnwick::RecordFileName;
    if (FileServices::FileExists(record) && TIniFile(record).SectionExists(tarnwick::RecordSection))
        return TFolderOwner::foTarnwick;
    return TFolderOwner::foForeign;
}

std::string ForeignFolderMessage(const std::string& folder) {
    return "The folder " + folder +
           " already holds files that do not belong to a Tarnwick installation. Uninstalling "
           "Tarnwick removes its folder with everything in it, so please choose an empty or a new "
           "folder.";
}

} // namespace setup
