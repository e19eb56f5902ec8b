// The bzip2 decoder against the bzip2 tool: inputs of several kinds, sizes and block sizes,
// concatenated streams, and damaged streams that must fail with a clear message.
#include "archive/codec/bzip2/bzip2.h"
#include "archive/tests/codectestutil.h"
#include "archive/tests/zipbuilder.h"

#include <gtest/gtest.h>

using namespace codectest;
using zipbuilder::ScratchDir;

namespace {

// A decoding failure comes back as text in error, empty on success, which lets the tests below
// compare messages instead of catching exceptions.
Decoded Bunzip(const std::string& packed) {
    return Decode(packed, "bzip2",
                  [](TAbCodecInput& in, TStream& out) { return AbBunzip2(in, out); });
}

// Compresses data with bzip2 at the given block size.
std::string Bzip2(const ScratchDir& dir, const std::string& data, int level) {
    dir.Write("in", data);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. Each call overwrites both files, so one folder serves many cases.
    EXPECT_EQ(Shell(dir.Path(), "bzip2 -c -" + std::to_string(level) + " in > in.bz2"), 0);
    return ScratchDir::Read(dir / "in.bz2");
}

TEST(Bzip2, DecodesWhatTheToolWrites) {
    if (!Have("bzip2")) GTEST_SKIP() << "the bzip2 tool runs natively";
    ScratchDir dir;
    // The first stage stores a run as four bytes and a count of up to 251 more, so "aaaa" is the
    // shortest run with a count, and 100000 equal bytes split into 392 runs of 255 and one of 40.
    struct {
        const char* what;
        std::string data;
        // The block size in units of 100000 bytes: 850000 bytes of text fit one block at 9, while
        // 1500000 at 1 need many.
        int level;
    } cases[] = {
        {"empty", "", 9},
        {"one byte", "x", 9},
        {"four equal bytes", "aaaa", 9},
        {"a run past the first stage's limit", std::string(100000, 'z'), 9},
        {"runs of every length", Runs(400000), 1},
        {"text, several blocks", Text(1500000), 1},
        {"text, one block", Text(850000), 9},
        {"noise", Noise(300000), 2},
        {"all byte values", Noise(70000, 7) + std::string(256, '\0'), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = Bunzip(Bzip2(dir, c.data, c.level));
        EXPECT_EQ(d.error, "");
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of data.
        EXPECT_TRUE(d.data == c.data);
        EXPECT_EQ(d.crc, zipbuilder::Crc(c.data));
    }
}

TEST(Bzip2, ConcatenatedStreamsDecodeAsOneAndTrailingBytesAreIgnored) {
    if (!Have("bzip2")) GTEST_SKIP() << "the bzip2 tool runs natively";
    ScratchDir dir;
    const std::string a = Text(5000), b = Noise(3000);
    // The levels differ, so the second stream's header has to be read for its own block size.
    const std::string packed = Bzip2(dir, a, 9) + Bzip2(dir, b, 1);
    Decoded d = Bunzip(packed);
    EXPECT_EQ(d.error, "");
    EXPECT_TRUE(d.data == a + b);
    // Bytes that start no stream are an error at the beginning of the input, but after a complete
    // stream they just end the decoding.
    d = Bunzip(packed + "junk after the streams");
    EXPECT_EQ(d.error, "");
    EXPECT_TRUE(d.data == a + b);
}

TEST(Bzip2, DamagedStreamsFailWithTheirCause) {
    if (!Have("bzip2")) GTEST_SKIP() << "the bzip2 tool runs natively";
    ScratchDir dir;
    const std::string data = Text(20000);
    const std::string good = Bzip2(dir, data, 9);
    auto damaged = [&](size_t at, uint8_t mask) {
        std::string s = good;
        s[at] = char(s[at] ^ mask);
        return s;
    };
    // The block header's CRC sits at bytes 10..13, the stream's in the last bytes before the
    // padding.
    struct {
        // "BZh9" takes bytes 0..3 and the block magic 4..9, so byte 5 breaks the magic; the top
        // bit of byte 14 is the randomised flag. The last byte but one lies wholly inside the
        // stream CRC, however many padding bits follow.
        const char* what;
        std::string packed;
        const char* error;
    } cases[] = {
        {"not bzip2", "PK\3\4 and more", "Invalid bzip2 data: no stream header"},
        {"bad level", "BZh0", "Invalid bzip2 data: no stream header"},
        {"block CRC", damaged(10, 1), "Invalid bzip2 data: block CRC mismatch"},
        {"stream CRC", damaged(good.size() - 2, 0x10), "Invalid bzip2 data: stream CRC mismatch"},
        {"block magic", damaged(5, 0x40), "Invalid bzip2 data: bad block header"},
        {"truncated", good.substr(0, good.size() / 2), "Invalid bzip2 data: the data end early"},
        {"randomised", damaged(14, 0x80),
         "Invalid bzip2 data: randomised blocks (bzip2 0.9.0) are not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Bunzip(c.packed).error, c.error);
    }
    // Damage anywhere in the block's body fails one check or another, never silently.
    for (size_t at = 14; at + 10 < good.size(); at += 7) {
        const Decoded d = Bunzip(damaged(at, uint8_t(1 << (at % 8))));
        EXPECT_TRUE(!d.error.empty() || d.data == data) << at;
    }
}

} // namespace
