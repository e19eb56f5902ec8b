// Uninstall.exe /S: the removal run without a window or a confirmation, for scripts and the
// system's list of installed programs.
#pragma once

#include "uninstaller/exitcodes.h"

#include <string>

namespace uninstall {

struct UninstallOptions {
    bool Silent = false;
    std::string Error; // empty when the line is understood
};

// No arguments, or /S (any case).
UninstallOptions ParseUninstallOptions(std::string arguments);

inline constexpr const char* kUninstallUsage = "Usage: Uninstall.exe [/S]";

// The start and the YES of the uninstaller's window, on the window made but never shown, then
// its removal run to the end. Returns an UninstallExitCode; the message a user would have seen
// about a folder left goes to the standard error when there is one.
int SilentUninstall();

} // namespace uninstall
