// The install log: written by the zip reader's archive log while setup.exe extracts, read by
// Uninstall.exe as its list of files. A line is the stored name, a word such as " extracted ",
// the date and time.
#pragma once

#include <string>

namespace tarnwick {

// In the installation folder; Install.ini names it by its full path.
inline constexpr const char* InstallLogName = "InstallLog.Txt";

// The name a log line begins with: the text up to its first blank (all of it without one).
std::string LogEntryName(const std::string& line);

} // namespace tarnwick
