/*
 * Builds and removes the product's search path entry in one spelling.
 */
#include "common/searchpath.h"

#include "common/texts.h"

namespace tarnwick {

std::string SearchPathEntry(const std::string& folder) {
    return "\"" + Trim(folder) + "\\Bin\";";
}

std::string RemovePathEntry(const std::string& path, const std::string& folder) {
    const std::string entry = SearchPathEntry(folder);
    // Items are compared without their ';', so it is cut off.
    return RemovePathItem(path, entry.substr(0, entry.size() - 1));
}

} // namespace tarnwick
