// Whose folder the user picked: setup.exe installs only into a folder it may later remove whole.
#pragma once

#include <string>

namespace setup {

enum class TFolderOwner {
    foMissing,  // no such folder: the installer creates it
    foEmpty,    // an existing folder with nothing in it
    foTarnwick, // holds the Install.ini of an earlier Tarnwick installation
    foForeign,  // holds something else: the user's files, another program
};

TFolderOwner FolderOwner(const std::string& folder);

// The refusal shown for a foreign folder, naming it.
std::string ForeignFolderMessage(const std::string& folder);

} // namespace setup
