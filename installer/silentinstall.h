// setup.exe /S: the wizard's install run without a window, its questions answered so that
// the user's data and settings are kept, and an exit code for the script that started it.
#pragma once

#include "installer/commandline.h"

#include <string>

namespace setup {

enum SilentExitCode : int {
    seInstalled = 0,
    seInstalledWithWarnings = 1,
    seRefused = 2, // refused or failed; nothing of the run is left
    seBadCommandLine = 3,
};

// The automatic answer to a question of the wizard: mrYes or mrNo.
int SilentAnswer(const std::string& question);

// Runs the installation as the wizard's Install and Close buttons run it, on the wizard form
// made but never shown; writes the log when options name one. Returns a SilentExitCode.
int SilentInstall(const SetupOptions& options);

} // namespace setup
