// setup.exe's exit codes: one reason each, the same in every mode (wizard, /S, progress
// only). The table is the one the README and the package manifest give; a test keeps them
// in step.
#pragma once

namespace setup {

enum SetupExitCode : int {
    seInstalled = 0,
    seInstalledWithWarnings = 1, // every warning is in the log
    seRefused = 2,        // a rule the command must change: folder, names, a newer version there
    seBadCommandLine = 3, // nothing was changed
    sePayloadBad = 4,     // payload missing, damaged, truncated or of another version
    seAnotherRun = 5,     // another setup or removal of Tarnwick is running
    seInUse = 6,          // a program of the installation folder is running
    seDiskFull = 7,       // not enough free space on the target volume
    seCancelled = 8,      // the user cancelled; nothing of the run is left
    seRolledBack = 9,     // failed during the run; what it made was taken back
};

struct ExitCodeRow {
    int Code;
    const char* Name;    // the package manager's word for it, where it has one
    const char* Meaning; // as the README's table says it
};

inline constexpr ExitCodeRow kSetupExitCodes[] = {
    {seInstalled, "success", "installed"},
    {seInstalledWithWarnings, "success", "installed with warnings (listed in the log)"},
    {seRefused, "custom",
     "refused: the folder, the Start Menu name or a newer version in the folder"},
    {seBadCommandLine, "invalidParameter", "bad command line"},
    {sePayloadBad, "custom", "the installation files are missing, damaged or of another version"},
    {seAnotherRun, "installInProgress", "another setup or removal of Tarnwick is running"},
    {seInUse, "packageInUse", "Tarnwick is running from the installation folder"},
    {seDiskFull, "diskFull", "not enough disk space"},
    {seCancelled, "cancelledByUser", "cancelled by the user"},
    {seRolledBack, "custom", "failed during the run; the changes were rolled back"},
};

} // namespace setup
