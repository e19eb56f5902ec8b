// Whether the target volume has room for an installation, asked before anything is made: a
// disk that fills half-way leaves a run to roll back.
#pragma once

#include "archive/unzipper.h"

#include <cstdint>
#include <string>

namespace setup {

// What the extraction writes on the folder's volume: every file entry rounded up to a whole
// allocation unit, and the log and the record. A re-install renames the files it replaces
// within the folder (no space taken) but frees none until it has finished, so the files there
// count as taken.
int64_t BytesNeeded(const TAbUnZipper& payload);

// The space free to this user on the volume of folder, through its nearest existing parent;
// -1 when no parent exists or the volume does not say.
int64_t FreeBytesFor(const std::string& folder);

// The refusal naming both sizes, or empty when free (unknown: -1) is enough.
std::string DiskFullMessage(const std::string& folder, int64_t needed, int64_t free);

// "12.3 MB" and the like, as the messages name sizes.
std::string SizeText(int64_t bytes);

} // namespace setup
