/*
 * Asks the file system whether a path, or a folder on the way to it, is a reparse point; what
 * cannot be queried counts as none.
 */
#include "common/win32/reparsepoints.h"

#include "classlib/widetext.h"

#include <windows.h>

namespace tarnwick {

bool IsReparsePoint(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(ToWideText(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool CrossesReparsePoint(const std::string& folder, const std::string& relative) {
    return CrossesReparsePoint(ToWideText(folder), ToWideText(relative));
}

bool CrossesReparsePoint(const std::wstring& folder, const std::wstring& relative) {
    // For "bin\man\x.pdf" this tests "bin" and then "bin\man"; the last part has no separator
    // behind it and is left out.
    for (size_t end = relative.find(L'\\'); end != std::wstring::npos;
         end = relative.find(L'\\', end + 1)) {
        if (end == 0) continue;
        const DWORD attributes =
            GetFileAttributesW((folder + L"\\" + relative.substr(0, end)).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return true;
    }
    return false;
}

} // namespace tarnwick
