// The Start Menu folders and shortcuts of the installation.
#pragma once

#include "installer/warningsink.h"

#include <string>

namespace setup {

enum class TStartMenuFolder {
    smCreated, // made now: a run that does not finish takes it away again
    smReused,  // there before, and the user agreed to update its shortcuts
    smRefused, // the user kept it, or it could not be made (after the message)
    smFailed,  // any other failure, after the warning
};

// Makes or confirms the folder at path (one level), asking before reusing an existing one.
TStartMenuFolder CreateStartMenuFolder(const std::string& path, const WarningSink& warn);

// Makes the product's shortcuts (common/shortcuttable.h) in startMenuPath, each to its target in
// folder and working in the target's folder. A link the shell refuses to save is silently not
// made; other failures are a warning. The links are saved on up to `threads` threads at once,
// and the warnings given on the caller's thread in the table's order.
void CreateShortcuts(const std::string& startMenuPath, const std::string& folder,
                     const WarningSink& warn, int threads);

} // namespace setup
