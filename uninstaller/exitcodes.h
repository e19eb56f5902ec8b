// Uninstall.exe's exit codes: one reason each, the same with and without its window. The
// numbers that both programs know mean the same in both.
#pragma once

namespace uninstall {

enum UninstallExitCode : int {
    ueStarted = 0, // the removal run went through; the script removes the folder
    ueRefused = 2, // the record or the log is missing or names another folder
    ueBadCommandLine = 3,
    ueFolderLeft = 4, // the run went through, but the script that removes the folder was not
                      // written, read back or started: the folder is left, named on stderr
    ueAnotherRun = 5, // another setup or removal of Tarnwick is running; nothing was changed
    ueInUse = 6,      // a program of the installation folder is running; nothing was changed
    ueCancelled = 8,  // the user said No; nothing was changed
};

struct ExitCodeRow {
    int Code;
    const char* Meaning; // as the README's table says it
};

inline constexpr ExitCodeRow kUninstallExitCodes[] = {
    {ueStarted, "removed (the folder goes when the program has ended)"},
    {ueRefused, "refused: the install record or log is missing or names another folder"},
    {ueBadCommandLine, "bad command line"},
    {ueFolderLeft, "removed, but the script that removes the folder could not be started"},
    {ueAnotherRun, "another setup or removal of Tarnwick is running"},
    {ueInUse, "Tarnwick is running from the installation folder"},
    {ueCancelled, "cancelled by the user"},
};

} // namespace uninstall
