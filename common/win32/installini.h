// Install.ini, the record setup.exe leaves in the installation folder for Uninstall.exe: one
// section "Tarnwick" read and written through the system's profile routines.
#pragma once

#include <string>

namespace tarnwick {

inline constexpr const char* RecordFileName = "Install.ini";
inline constexpr const char* RecordSection = "Tarnwick";

struct InstallRecord {
    std::string InstallationFolder;
    std::string StartMenuFolder; // full path below the common Start Menu programs folder
    std::string InstallLogFile;  // full path
    std::string Version;
};

// Writes the keys in place, a new file listing them in the order of the struct. Raises on the
// first write that fails; the keys after it stay unwritten.
void WriteInstallIni(const std::string& file, const InstallRecord& record);

// The record as the profile routines return it: a missing file, section or key reads empty.
InstallRecord ReadInstallIni(const std::string& file);

} // namespace tarnwick
