// Test-only walk of a zip file's central directory: enough to find an entry's method,
// flags, sizes and where its data starts, for archives without zip64 or spanning.
#pragma once

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zipwalk {

struct Entry {
    std::string name;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint64_t dataOffset = 0; // first byte after the local header
};

inline uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
    // A position past the end throws here, and Get32 relies on this check too. The low byte comes
    // first: bytes 34 12 give 0x1234.
    if (at + 2 > b.size()) throw std::runtime_error("zipwalk: truncated");
    return uint16_t(b[at] | b[at + 1] << 8);
}
inline uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    // The high half is widened before the shift, because a uint16_t promotes to int and 0x8000 <<
    // 16 does not fit in one.
    return Get16(b, at) | uint32_t(Get16(b, at + 2)) << 16;
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    // Opening at the end makes tellg() return the file size, which sizes the buffer before the
    // rewind.
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f) throw std::runtime_error("zipwalk: cannot open " + path);
    std::vector<uint8_t> bytes(static_cast<size_t>(f.tellg()));
    f.seekg(0);
    f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

inline std::vector<Entry> Walk(const std::vector<uint8_t>& zip) {
    // Keeps the subtraction below from wrapping around.
    if (zip.size() < 22) throw std::runtime_error("zipwalk: too short");
    size_t eocd = zip.size() - 22;
    // An archive comment may follow the 22-byte end record, so the search starts at the last place
    // the record fits and steps back to the signature nearest the end.
    while (Get32(zip, eocd) != 0x06054b50) {
        if (eocd == 0) throw std::runtime_error("zipwalk: no end record");
        --eocd;
    }
    uint16_t count = Get16(zip, eocd + 10);
    size_t at = Get32(zip, eocd + 16);
    // Bytes in front of the archive shift every offset by the same amount.
    size_t shift = eocd - Get32(zip, eocd + 12) - at;
    // With the end record at 600, a directory size of 80 and a stored offset of 420, shift is 100
    // and the directory starts at 520.
    at += shift;
    std::vector<Entry> entries;
    for (uint16_t i = 0; i < count; ++i) {
        if (Get32(zip, at) != 0x02014b50) throw std::runtime_error("zipwalk: bad directory");
        Entry e;
        e.flags = Get16(zip, at + 8);
        e.method = Get16(zip, at + 10);
        e.crc = Get32(zip, at + 16);
        e.compressedSize = Get32(zip, at + 20);
        e.uncompressedSize = Get32(zip, at + 24);
        uint16_t nameLen = Get16(zip, at + 28), extraLen = Get16(zip, at + 30),
                 commentLen = Get16(zip, at + 32);
        size_t local = Get32(zip, at + 42) + shift;
        if (at + 46 + nameLen > zip.size()) throw std::runtime_error("zipwalk: truncated name");
        e.name.assign(reinterpret_cast<const char*>(&zip[at + 46]), nameLen);
        if (Get32(zip, local) != 0x04034b50) throw std::runtime_error("zipwalk: bad local header");
        // Both lengths come from the local header, since its extra field can differ in length from
        // the directory's copy. A header at 100 with lengths 5 and 0 puts the data at 135.
        e.dataOffset = local + 30 + Get16(zip, local + 26) + Get16(zip, local + 28);
        entries.push_back(e);
        at += 46 + nameLen + extraLen + commentLen;
    }
    return entries;
}

} // namespace zipwalk
