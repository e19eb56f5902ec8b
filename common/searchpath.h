// The entry setup.exe adds to the system search path and Uninstall.exe removes.
#pragma once

#include <string>

namespace tarnwick {

// "<folder>\Bin" in double quotes followed by ';', the folder trimmed.
std::string SearchPathEntry(const std::string& folder);

} // namespace tarnwick
