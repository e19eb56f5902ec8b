// The install record: the payload's version file, Install.ini in the installation folder,
// and the two version rules (the folder refusal test and the registered-version test).
#pragma once

#include "common/win32/installrecord.h"

#include <functional>
#include <string>

namespace setup {

using WarningSink = std::function<void(const std::string&)>;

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

// Writes Install.ini in the record's folder; the first failed write ends it with a warning.
void WriteInstallRecord(const tarnwick::InstallRecord& record, const WarningSink& warn);

} // namespace setup
