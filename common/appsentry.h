// The product's entry in the system's list of installed programs (Settings, Apps): setup
// writes it at the end of an installation, Uninstall removes it.
#pragma once

namespace tarnwick {

// Under HKEY_LOCAL_MACHINE.
inline constexpr const char* AppsEntryKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarnwick";
inline constexpr const char* AppsEntryPublisher = "Quarnel";
// The value that names the installation folder; Uninstall removes only the entry of its own.
inline constexpr const char* AppsEntryLocationValue = "InstallLocation";
// The uninstaller in the installation folder and its switch for a run without questions.
inline constexpr const char* UninstallProgram = "Uninstall.exe";
inline constexpr const char* SilentSwitch = "/S";

} // namespace tarnwick
