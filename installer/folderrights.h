// The rights of a folder setup makes: below Program Files it inherits what that folder grants;
// elsewhere the parent may let every user write, and the elevated uninstaller would later act
// on what they put there, so the folder is given the rights Program Files has instead.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace setup {

// True for a folder below one of the system's Program Files folders.
bool BelowProgramFiles(const std::string& folder);

// Administrators and SYSTEM full control, users read and execute, for the folder and all
// below it, protected from what its parent would pass on. The system's error code, 0 when set.
uint32_t GiveProgramFilesRights(const std::string& folder);

// Those rights as a DACL, for LocalFree; null, with the system's error code, when it cannot
// be made.
PACL NewProgramFilesAcl(uint32_t& code);

} // namespace setup
