#include "common/searchpath.h"

#include "common/texts.h"

namespace tarnwick {

std::string SearchPathEntry(const std::string& folder) {
    return "\"" + Trim(folder) + "\\Bin\";";
}

std::string RemovePathEntry(const std::string& path, const std::string& folder) {
    const std::string entry = SearchPathEntry(folder);
    const std::string quoted = entry.substr(0, entry.size() - 1);
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, quoted) == 0) {
            std::string result = path;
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

} // namespace tarnwick
