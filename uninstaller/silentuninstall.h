// Uninstall.exe /S: the removal run without a window or a confirmation, for scripts and the
// system's list of installed programs.
#pragma once

#include <string>

namespace uninstall {

enum SilentExitCode : int {
    ueStarted = 0, // the removal run went through; the script removes the folder
    ueRefused = 2, // the record or the log is missing or names another folder
    ueBadCommandLine = 3,
    ueFolderLeft = 4, // the run went through, but the script that removes the folder was not
                      // written, read back or started: the folder is left, named on stderr
};

struct UninstallOptions {
    bool Silent = false;
    std::string Error; // empty when the line is understood
};

// No arguments, or /S (any case).
UninstallOptions ParseUninstallOptions(std::string arguments);

inline constexpr const char* kUninstallUsage = "Usage: Uninstall.exe [/S]";

// The start and the YES of the uninstaller's window, on the window made but never shown, then
// its removal run to the end. Returns a SilentExitCode; the message a user would have seen
// about a folder left goes to the standard error when there is one.
int SilentUninstall();

} // namespace uninstall
