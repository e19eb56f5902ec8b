// Legacy decoders: with a zip file and an entry name, decodes that entry to nothing and
// prints its CRC-32 (bench/legacy.sh times this against unzip -t); without arguments,
// prints the in-process speed on the largest shrunk, reduced and imploded fixtures.
#include "archive/codec/legacy/legacydecoder.h"
#include "archive/tests/legacydecode.h"
#include "archive/tests/zipwalk.h"
#include "classlib/streams.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// Takes whatever is written, like unzip -t.
class TNullStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    // Reports the full count as written, so the caller sees no short write, and keeps only the
    // running total.
    int32_t Write(const void*, int32_t count) override {
        size_ += count;
        return count;
    }
    // Moves nothing: a seek from the beginning echoes the offset, and one from any other origin
    // returns the bytes written so far, whatever the offset.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        return origin == soBeginning ? offset : size_;
    }

private:
    int64_t size_ = 0;
};

// Decodes the first entry with exactly this name. False means that no entry matched and leaves the
// three results untouched; a CRC that differs still returns true, and comparing it is left to the
// caller.
bool Decode(const std::string& zip, const std::string& name, uint32_t& crc, uint32_t& size,
            uint32_t& expected) {
    for (const zipwalk::Entry& e : zipwalk::Walk(zipwalk::ReadFile(zip))) {
        if (e.name != name) continue;
        TFileStream file(zip, fmOpenRead | fmShareDenyWrite);
        // The walk worked on the file's bytes in memory, so this separate stream has to be put on
        // the entry's data before the helper reads from it.
        file.Seek(int64_t(e.dataOffset), soBeginning);
        TStream* source = &file;
        TNullStream out;
        TAbUnzipHelper helper(source, nullptr, &out);
        legacytest::SetEntry(helper, e);
        crc = helper.Execute();
        size = e.uncompressedSize;
        expected = e.crc;
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3) {
        uint32_t crc, size, expected;
        if (!Decode(argv[1], argv[2], crc, size, expected)) {
            std::fprintf(stderr, "%s: no entry %s\n", argv[1], argv[2]);
            // Exit status: 2 for a missing entry, 1 for a wrong CRC, 0 for a match.
            return 2;
        }
        std::printf("%08x %s\n", crc, crc == expected ? "ok" : "BAD CRC");
        return crc == expected ? 0 : 1;
    }
    const std::string dir = std::string(TARNWICK_FIXTURES) + "/zip/pkzip-dos-tests/";
    const char* cases[][2] = {{"PKZ90A1.ZIP", "shrink"},
                              {"PKZ90B1.ZIP", "reduce 1"},
                              {"PKZ90B4.ZIP", "reduce 4"},
                              {"PKZ110.ZIP", "implode"}};
    for (auto& c : cases) {
        uint32_t crc = 0, size = 0, expected = 0;
        double best = 1e9;
        for (int run = 0; run < 5; ++run) {
            auto t0 = std::chrono::steady_clock::now();
            Decode(dir + c[0], "TEST.EXE", crc, size, expected);
            std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
            // The shortest of five wall-clock times is kept, as other load can only add to them.
            // Each includes reading and walking the zip.
            best = std::min(best, dt.count());
        }
        // best is in seconds: 100,000 bytes in 0.002 s print as 2.0 ms and 50.0 MB/s.
        std::printf("%-9s %s TEST.EXE  %7.1f ms  %6.1f MB/s  %s\n", c[1], c[0], best * 1e3,
                    size / best / 1e6, crc == expected ? "ok" : "BAD CRC");
    }
    return 0;
}
