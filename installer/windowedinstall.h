// setup.exe with its window: the wizard, or with /PROGRESS its progress page alone, each
// question answered as /S answers it and the window closing by itself. /LOG= logs either.
#pragma once

#include "installer/commandline.h"

namespace setup {

// Runs the window until it closes; returns a SetupExitCode.
int WindowedInstall(const SetupOptions& options);

} // namespace setup
