// Where setup.exe finds its payload when Tarnwick.zip is not beside it: appended to the
// program file itself (the one-file setup that `make dist` makes).
//
// Layout of the one-file setup, all sizes little-endian:
//   setup.exe as built | Tarnwick.zip as is | version text (UTF-8) | trailer (20 bytes)
//   trailer: zip size (8 bytes), version size (4 bytes), magic "TWKPAYLD" (8 bytes)
// The version text is padded with NULs so that the file's size is a multiple of 8: signing
// then appends its certificate table right after the trailer, and the trailer is found before
// the table the program's header points to.
// The zip reader finds the archive from its end record and reads its offsets shifted by the
// program in front; the version is read from the trailer without unzipping.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace setup {

struct TAppendedPayload {
    int64_t ZipOffset = 0;
    int64_t ZipSize = 0;
    std::string Version;
};

// The trailer's size and magic, and the longest version text it may carry (so the zip
// reader's search for the end record from the end of the file always reaches it).
constexpr int kPayloadTrailerSize = 20;
extern const char kPayloadMagic[8];
constexpr uint32_t kMostPayloadVersionSize = 256;

// The payload appended to file, or nothing when the file ends in no valid trailer.
std::optional<TAppendedPayload> FindAppendedPayload(const std::string& file);

} // namespace setup
