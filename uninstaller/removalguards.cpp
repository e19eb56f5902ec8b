#include "uninstaller/removalguards.h"

#include "common/win32/folderidentity.h"

#include <algorithm>

namespace uninstall {

namespace {

bool IsDriveRoot(const std::string& folder) {
    if (folder.size() == 2 && folder[1] == ':') return true; // "C:" after the '\' was dropped
    if (folder.rfind("\\\\", 0) == 0) {
        // "\\server\share" is the root of a network drive.
        size_t server = folder.find('\\', 2);
        return server == std::string::npos || folder.find('\\', server + 1) == std::string::npos;
    }
    return false;
}

} // namespace

std::string NormalizeFolder(const std::string& folder) {
    std::string s = folder;
    std::replace(s.begin(), s.end(), '/', '\\');
    while (!s.empty() && s.back() == '\\') s.pop_back();
    return s;
}

TRecordProblem CheckInstallationFolder(const std::string& recorded, const std::string& ownFolder) {
    std::string folder = NormalizeFolder(recorded);
    if (folder.empty() && recorded.empty()) return TRecordProblem::rpEmpty;
    if (folder.empty() || IsDriveRoot(folder)) return TRecordProblem::rpDriveRoot;
    for (unsigned char c : recorded)
        if (c < 32 || c == '"') return TRecordProblem::rpUnsafeCharacter;
    // Ordinal, or the same folder on disk: a look-alike name (AE for \xC6) is another folder.
    return tarnwick::SameFolder(recorded, ownFolder) ? TRecordProblem::rpNone
                                                     : TRecordProblem::rpOtherFolder;
}

bool StartMenuFolderUsable(const std::string& recorded) {
    std::string folder = NormalizeFolder(recorded);
    const bool onDrive = folder.size() > 3 && folder[1] == ':' && folder[2] == '\\';
    const bool onShare = folder.rfind("\\\\", 0) == 0 && !IsDriveRoot(folder);
    return onDrive || onShare;
}

bool EntryStaysInside(const std::string& entry) {
    if (!entry.empty() && (entry[0] == '\\' || entry[0] == '/')) return false;
    if (entry.find(':') != std::string::npos) return false;
    // A segment of dots only climbs ("..") or is taken as one by the path rules ("...").
    size_t start = 0;
    while (start <= entry.size()) {
        size_t end = entry.find_first_of("\\/", start);
        if (end == std::string::npos) end = entry.size();
        size_t length = end - start;
        if (length >= 2 && entry.find_first_not_of('.', start) >= end) return false;
        start = end + 1;
    }
    return true;
}

} // namespace uninstall
