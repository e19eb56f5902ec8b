// The entry setup.exe adds to the system search path and Uninstall.exe removes.
#pragma once

#include <string>

namespace tarnwick {

// "<folder>\Bin" in double quotes followed by ';', the folder trimmed.
std::string SearchPathEntry(const std::string& folder);

// The search path without the entry of folder: its first ';'-separated item equal to the
// quoted "<folder>\Bin", with one ';' beside it. Only a whole item goes.
std::string RemovePathEntry(const std::string& path, const std::string& folder);

} // namespace tarnwick
