// The entry in the system's list of installed programs, written at the end of an installation.
#pragma once

#include "archive/unzipper.h"
#include "installer/warningsink.h"

#include <cstdint>
#include <string>

namespace setup {

// Replaces the entry (no value of an earlier one is kept) for the installation in folder.
// A failed write is the warning "Could not write to registry." followed by key,name.
void WriteAppsEntry(const std::string& folder, const std::string& version, uint32_t sizeKB,
                    const WarningSink& warn);

// The size of the payload's files in KB, rounded up: the entry's estimated size.
uint32_t PayloadKilobytes(const TAbUnZipper& payload);

} // namespace setup
