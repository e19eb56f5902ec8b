// CRC-32 throughput: the reader's slicing-by-16 routine against a byte-at-a-time loop over
// the same table, zlib and libdeflate, on one 64 MiB buffer. Prints MB/s, best of 5 runs.
#include "archive/codec/crc32.h"

#include <libdeflate.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr size_t kSize = 64u << 20;

uint32_t ByteAtATime(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) crc = AbCrc32Table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t Slicing(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    AbUpdateCRCBuffer(crc, p, static_cast<int32_t>(n));
    return ~crc;
}

uint32_t Zlib(const uint8_t* p, size_t n) {
    return static_cast<uint32_t>(crc32(0L, p, static_cast<uInt>(n)));
}

uint32_t Libdeflate(const uint8_t* p, size_t n) {
    return libdeflate_crc32(0, p, n);
}

} // namespace

int main() {
    std::vector<uint8_t> buffer(kSize);
    uint32_t seed = 0x12345678u;
    for (uint8_t& b : buffer) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }

    struct Candidate {
        const char* name;
        std::function<uint32_t(const uint8_t*, size_t)> run;
    } candidates[] = {
        {"AbUpdateCRCBuffer (slicing-by-16)", Slicing},
        {"byte-at-a-time over AbCrc32Table", ByteAtATime},
        {"zlib crc32", Zlib},
        {"libdeflate_crc32", Libdeflate},
    };

    const uint32_t expected = Zlib(buffer.data(), buffer.size());
    int status = 0;
    for (const Candidate& c : candidates) {
        double best = 1e30;
        uint32_t value = 0;
        for (int run = 0; run < 5; ++run) {
            auto start = std::chrono::steady_clock::now();
            value = c.run(buffer.data(), buffer.size());
            std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            if (took.count() < best) best = took.count();
        }
        std::printf("%-34s %8.0f MB/s  crc %08X%s\n", c.name, kSize / best / 1e6, value,
                    value == expected ? "" : "  MISMATCH");
        if (value != expected) status = 1;
    }
    return status;
}
