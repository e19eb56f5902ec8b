// Where setup.exe leaves its traces in HKEY_LOCAL_MACHINE and Uninstall.exe takes them out.
#pragma once

namespace tarnwick {

// The product's key: the folder of the last installation and the versions installed so far.
inline constexpr const char* ProductKey = "SOFTWARE\\Quarnel\\Tarnwick";
inline constexpr const char* InstallPathValue = "InstallPath";
inline constexpr const char* VersionsValue = "Versions";

// The system search path, addressed from the root of HKEY_LOCAL_MACHINE.
inline constexpr const char* EnvironmentKey =
    "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
inline constexpr const char* PathValue = "Path";

} // namespace tarnwick
