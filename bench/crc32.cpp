// CRC-32 throughput: the reader's routine (the fastest path this processor has) and each of
// its paths, a byte-at-a-time loop over the same table, zlib and libdeflate, on one 64 MiB
// buffer. Prints MB/s by thread CPU time (the machines are shared), the median of several
// runs taken in turns.
#include "archive/codec/crc32.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// 64 << 20 is 67,108,864 bytes, which fits the int32_t and uInt lengths the routines below cast it
// to; from 2 GiB on, the int32_t cast would no longer hold it.
constexpr size_t kSize = 64u << 20;

double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

uint32_t ByteAtATime(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) crc = AbCrc32Table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// AbUpdateCRCBuffer advances the raw register in place, so the all-ones start and the final
// inversion are done here; zlib and libdeflate do both themselves and start from 0.
uint32_t Ours(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    AbUpdateCRCBuffer(crc, p, static_cast<int32_t>(n));
    return ~crc;
}

// The path is captured by value, so the returned function stays valid after this call ends.
std::function<uint32_t(const uint8_t*, size_t)> By(TAbCrcPath path) {
    return [path](const uint8_t* p, size_t n) {
        uint32_t crc = 0xFFFFFFFFu;
        AbUpdateCRCBufferBy(path, crc, p, static_cast<int32_t>(n));
        return ~crc;
    };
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
    // The fixed seed gives the same bytes on every run. The top byte is taken because the low bits
    // of such a generator repeat quickly: the lowest just alternates.
    for (uint8_t& b : buffer) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }

    struct Candidate {
        const char* name;
        std::function<uint32_t(const uint8_t*, size_t)> run;
        std::vector<double> times;
    };
    // The first two places are fixed: the ratio at the end reads ours at index 0 and libdeflate at
    // 1. Further candidates go behind them.
    std::vector<Candidate> candidates = {
        {"AbUpdateCRCBuffer", Ours, {}},
        {"libdeflate_crc32", Libdeflate, {}},
        {"zlib crc32", Zlib, {}},
        {"path: slicing-by-16", By(TAbCrcPath::Slicing), {}},
        {"byte-at-a-time over AbCrc32Table", ByteAtATime, {}},
    };
    if (AbCrcPathAvailable(TAbCrcPath::Clmul))
        candidates.push_back({"path: carry-less multiplication", By(TAbCrcPath::Clmul), {}});
    if (AbCrcPathAvailable(TAbCrcPath::WideClmul))
        candidates.push_back(
            {"path: carry-less multiplication, 256-bit", By(TAbCrcPath::WideClmul), {}});

    const uint32_t expected = Zlib(buffer.data(), buffer.size());
    int status = 0;
    for (int run = 0; run < 9; ++run)
        for (Candidate& c : candidates) {
            double start = ThreadSeconds();
            uint32_t value = c.run(buffer.data(), buffer.size());
            c.times.push_back(ThreadSeconds() - start);
            // Compared after the clock is read, so the check costs no measured time. A mismatch
            // only sets the exit status, and the remaining runs go on.
            if (value != expected) {
                std::printf("%s: crc %08X, expected %08X  MISMATCH\n", c.name, value, expected);
                status = 1;
            }
        }
    for (Candidate& c : candidates) {
        // With nine runs, index 9 / 2 = 4 is the median. The ratio below relies on this sorting
        // too.
        std::sort(c.times.begin(), c.times.end());
        std::printf("%-42s %8.0f MB/s\n", c.name, kSize / c.times[c.times.size() / 2] / 1e6);
    }
    // Times, not speeds, are divided, so above 1 means ours is faster: 10 ms against 8 ms prints
    // 1.25.
    std::printf("crc32 ratio ours/libdeflate: %.2f\n",
                candidates[1].times[candidates[1].times.size() / 2] /
                    candidates[0].times[candidates[0].times.size() / 2]);
    return status;
}
