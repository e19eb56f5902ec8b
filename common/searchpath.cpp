#include "common/searchpath.h"

#include "common/texts.h"

namespace tarnwick {

std::string SearchPathEntry(const std::string& folder) {
    return "\"" + Trim(folder) + "\\Bin\";";
}

} // namespace tarnwick
