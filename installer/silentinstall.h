// setup.exe /S: the wizard's install run without a window, its questions answered so that
// the user's data and settings are kept, and an exit code for the script that started it.
#pragma once

#include "classlib/win32/autodialogs.h"
#include "classlib/win32/dialogs.h"
#include "installer/commandline.h"
#include "installer/exitcodes.h"

#include <string>

namespace setup {

// The automatic answer to a question of the wizard: mrYes for the questions whose Yes keeps
// the user's data; otherwise No, or Cancel where the question has no No (a disk request).
int SilentAnswer(const std::string& question, unsigned buttons = mbYesNo);

class TSetupLog;
// A dialog answered without a window, into the log.
void LogAnswered(TSetupLog& log, const TAutoDialogEntry& entry);

// Runs the installation as the wizard's Install and Close buttons run it, with no window;
// writes the log when options name one. Returns a SetupExitCode.
int SilentInstall(const SetupOptions& options);

} // namespace setup
