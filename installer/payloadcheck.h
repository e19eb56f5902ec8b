// The payload tested before an installation changes anything: every entry's data against its
// sizes and CRC-32, and the version the payload records against the one setup announces. A
// payload that fails here was damaged or cut short on its way, or belongs to another release.
#pragma once

#include "archive/unzipper.h"

#include <cstdint>
#include <functional>
#include <string>

namespace setup {

// The packer writes "Tarnwick <version>" as the archive's comment.
inline constexpr const char* kPayloadCommentPrefix = "Tarnwick ";

// The version the open payload records of itself; empty when it records none (packed before
// the packer wrote one), which the check cannot hold against it.
std::string RecordedPayloadVersion(const TAbUnZipper& payload);

// Called before each entry is tested, with the share of entries done.
using TCheckProgress = std::function<void(const std::string& entry, uint8_t percent)>;

// Why the payload cannot be installed as version, or empty when it can. The check's item
// events go nowhere else: the owner's handlers never see a tested entry.
std::string PayloadFault(TAbUnZipper& payload, const std::string& version,
                         const TCheckProgress& progress = nullptr);

} // namespace setup
