// The entry setup.exe adds to the system search path and Uninstall.exe removes.
#pragma once

#include <string>

namespace tarnwick {

// "<folder>\Bin" in double quotes followed by ';', the folder trimmed.
std::string SearchPathEntry(const std::string& folder);

// The list without its first ';'-separated item equal to item (compared unit for unit), with
// one ';' beside it. Only a whole item goes; every other unit stays as it was. Works on the
// registry's UTF-16 text as well as on 8-bit text.
template <class Text> Text RemovePathItem(const Text& path, const Text& item) {
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(';', start);
        if (end == Text::npos) end = path.size();
        if (path.compare(start, end - start, item) == 0) {
            Text result = path;
            // The item with the ';' after it, or before it when it is the last one.
            if (end < path.size())
                result.erase(start, end + 1 - start);
            else
                result.erase(start > 0 ? start - 1 : 0, end - (start > 0 ? start - 1 : 0));
            return result;
        }
        start = end + 1;
    }
    return path;
}

// The list with item added after a ';' (unless the list already ends in one).
template <class Text> Text AppendPathItem(Text path, const Text& item) {
    if (path.empty() || path.back() != ';') path += ';';
    return path + item;
}

// The search path without the entry of folder: its first item equal to the quoted
// "<folder>\Bin".
std::string RemovePathEntry(const std::string& path, const std::string& folder);

} // namespace tarnwick
