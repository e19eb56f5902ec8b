#include "installer/payloadsource.h"

#include "classlib/streams.h"

#include <cstring>
#include <exception>

namespace setup {

const char kPayloadMagic[8] = {'T', 'W', 'K', 'P', 'A', 'Y', 'L', 'D'};

static uint64_t LE(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Where the program's own bytes end: before the signature's certificate table, which signing
// appends to the end of the file.
static int64_t EndBeforeSignature(TStream& stream, int64_t size) {
    uint8_t b[8];
    if (stream.Seek(0x3C, soBeginning) != 0x3C || stream.Read(b, 4) != 4) return size;
    const int64_t pe = int64_t(LE(b, 4));
    if (pe <= 0 || pe > size - 24 || stream.Seek(pe, soBeginning) != pe || stream.Read(b, 4) != 4 ||
        std::memcmp(b, "PE\0\0", 4) != 0)
        return size;
    const int64_t optional = pe + 24;
    if (stream.Seek(optional, soBeginning) != optional || stream.Read(b, 2) != 2) return size;
    const uint64_t magic = LE(b, 2);
    // The data directories follow the optional header's fixed part (PE32+ or PE32).
    if (magic != 0x20B && magic != 0x10B) return size;
    const int64_t directories = optional + (magic == 0x20B ? 112 : 96);
    const int64_t security = directories + 4 * 8;
    if (stream.Seek(security, soBeginning) != security || stream.Read(b, 8) != 8) return size;
    const int64_t at = int64_t(LE(b, 4)), length = int64_t(LE(b + 4, 4));
    return at > 0 && length > 0 && at + length == size ? at : size;
}

std::optional<TAppendedPayload> FindAppendedPayload(const std::string& file) {
    try {
        TFileStream stream(file, fmOpenRead | fmShareDenyNone);
        const int64_t size = EndBeforeSignature(stream, stream.Size());
        if (size < kPayloadTrailerSize) return std::nullopt;
        uint8_t trailer[kPayloadTrailerSize];
        if (stream.Seek(size - kPayloadTrailerSize, soBeginning) != size - kPayloadTrailerSize ||
            stream.Read(trailer, kPayloadTrailerSize) != kPayloadTrailerSize ||
            std::memcmp(trailer + 12, kPayloadMagic, sizeof kPayloadMagic) != 0)
            return std::nullopt;
        const uint64_t zipSize = LE(trailer, 8);
        const uint64_t versionSize = LE(trailer + 8, 4);
        // Sizes that do not fit the file are not a payload: the file is read as having none.
        const uint64_t room = uint64_t(size - kPayloadTrailerSize);
        if (versionSize > kMostPayloadVersionSize || versionSize > room || zipSize == 0 ||
            zipSize > room - versionSize)
            return std::nullopt;
        TAppendedPayload payload;
        payload.ZipSize = int64_t(zipSize);
        payload.ZipOffset = int64_t(room - versionSize - zipSize);
        payload.Version.resize(versionSize);
        if (versionSize > 0 &&
            (stream.Seek(int64_t(room - versionSize), soBeginning) != int64_t(room - versionSize) ||
             stream.Read(payload.Version.data(), int32_t(versionSize)) != int32_t(versionSize)))
            return std::nullopt;
        payload.Version.resize(payload.Version.find_last_not_of('\0') + 1); // the padding
        return payload;
    } catch (const std::exception&) {
        return std::nullopt; // an unreadable program file has no payload to offer
    }
}

} // namespace setup
