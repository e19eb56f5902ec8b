// Where the installer reads versions: the payload's version file beside it, the Install.ini of
// a chosen folder, and the registry's list of installed versions.
#pragma once

#include "installer/warningsink.h"

#include <string>

namespace setup {

extern const char* const kVersionFileName; // "Tarnwick.ini"

// "Version" under "Tarnwick" of Tarnwick.ini in programFolder (with its trailing '\');
// empty when the file, section or key is missing.
std::string ReadPayloadVersion(const std::string& programFolder, const WarningSink& warn);
// "Version" of Install.ini in folder (no trailing '\'); empty when missing.
std::string ReadInstalledVersion(const std::string& folder, const WarningSink& warn);

// True when HKLM\SOFTWARE\Quarnel\Tarnwick "Versions" lists a greater version (dotted
// numbers, the first 50 items). A version that does not parse is a warning and never newer; a
// failed registry read is a warning and counts as newer.
bool NewerVersionRegistered(const std::string& version, const WarningSink& warn);

} // namespace setup
