// A minimal zip walker for tests: finds an entry through the central directory and gives
// the position of its data in the file.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace ziptest {

struct Entry {
    uint16_t flags = 0, method = 0, modTime = 0;
    uint32_t crc = 0, compressedSize = 0, size = 0;
    size_t dataOffset = 0; // first byte after the local header (the encryption header, if any)
    // What the decryption header's top byte is checked against.
    uint32_t CheckValue() const { return (flags & 8) ? uint32_t(modTime) << 16 : crc; }
};

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

inline uint32_t Get(const std::vector<uint8_t>& d, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | d.at(at + i);
    return v;
}

inline Entry Find(const std::vector<uint8_t>& zip, const std::string& name) {
    size_t eocd = zip.size() - 22;
    while (Get(zip, eocd, 4) != 0x06054b50) {
        if (eocd == 0) throw std::runtime_error("no end record");
        --eocd;
    }
    size_t p = Get(zip, eocd + 16, 4);
    for (uint32_t n = Get(zip, eocd + 10, 2); n > 0; --n) {
        uint32_t nameLen = Get(zip, p + 28, 2), extra = Get(zip, p + 30, 2),
                 comment = Get(zip, p + 32, 2);
        std::string entryName(zip.begin() + p + 46, zip.begin() + p + 46 + nameLen);
        if (entryName == name) {
            Entry e;
            e.flags = uint16_t(Get(zip, p + 8, 2));
            e.method = uint16_t(Get(zip, p + 10, 2));
            e.modTime = uint16_t(Get(zip, p + 12, 2));
            e.crc = Get(zip, p + 16, 4);
            e.compressedSize = Get(zip, p + 20, 4);
            e.size = Get(zip, p + 24, 4);
            size_t local = Get(zip, p + 42, 4);
            e.dataOffset = local + 30 + Get(zip, local + 26, 2) + Get(zip, local + 28, 2);
            return e;
        }
        p += 46 + nameLen + extra + comment;
    }
    throw std::runtime_error("no entry " + name);
}

} // namespace ziptest
