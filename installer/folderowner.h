// Whose folder the user picked: setup.exe installs only into a folder it may later remove whole.
#pragma once

#include <cstdint>
#include <string>

namespace setup {

enum class TFolderOwner {
    foMissing,    // no such folder: the installer creates it
    foEmpty,      // an existing folder with nothing in it
    foTarnwick,   // holds the Install.ini of the Tarnwick installation in this very folder
    foForeign,    // holds something else: the user's files, another program, a moved record
    foUnreadable, // its content cannot be listed, so it cannot be shown to be ours
};

// The folder is a normal full path; listError gets the system's code for foUnreadable.
TFolderOwner FolderOwner(const std::string& folder, uint32_t* listError = nullptr);

// The refusal shown for a foreign folder, naming it.
std::string ForeignFolderMessage(const std::string& folder);
// The refusal shown for a folder whose content cannot be listed, naming it and the reason.
std::string UnreadableFolderMessage(const std::string& folder, uint32_t listError);

} // namespace setup
