// Folders that can never be an installation folder: Uninstall removes its folder whole, so the
// folder must be one that nothing else lives in or will later be put in.
#pragma once

#include <string>

namespace setup {

// Why the folder (a normal full path) is refused, as the end of a sentence ("it is ..."); empty
// when it may be an installation folder.
std::string RefusedFolderReason(const std::string& normalFolder);

// The refusal shown for such a folder, naming it and why.
std::string RefusedFolderMessage(const std::string& folder, const std::string& reason);

// The refusal shown for a folder typed without its drive or root ("Tarnwick", "C:Tarnwick").
std::string NotFullPathMessage(const std::string& folder);

} // namespace setup
