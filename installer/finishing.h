// The finishing sequence after the extraction, and the fonts configuration step of Close.
#pragma once

#include "common/win32/installini.h"
#include "installer/warningsink.h"

namespace setup {

// Writes Install.ini in the record's folder; the first failed write ends it with a warning.
void WriteRecordFile(const tarnwick::InstallRecord& record, const WarningSink& warn);

} // namespace setup
