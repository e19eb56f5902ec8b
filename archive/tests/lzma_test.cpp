// The LZMA decoder against xz's .lzma files, whose 13-byte header (properties, dictionary
// size, 8-byte size) becomes the zip header here; the properties' bounds, the dictionary
// limit, and damaged streams.
#include "archive/codec/lzma/lzma.h"
#include "archive/tests/codectestutil.h"
#include "archive/tests/zipbuilder.h"

#include <gtest/gtest.h>

using namespace codectest;
using zipbuilder::ScratchDir;

namespace {

// The zip form of a .lzma file: version 9.20, 5 property bytes, the stream; whether it
// has an end marker (its size unknown) and its size.
struct ZipLzma {
    std::string packed;
    bool endMarker = true;
    int64_t size = -1;
};

ZipLzma FromAlone(const std::string& alone) {
    ZipLzma z;
    if (alone.size() < 13) return z;
    z.packed = std::string("\x09\x14\x05\x00", 4) + alone.substr(0, 5) + alone.substr(13);
    uint64_t size = 0;
    for (int i = 7; i >= 0; i--) size = size << 8 | uint8_t(alone[size_t(5 + i)]);
    z.endMarker = size == ~uint64_t(0);
    z.size = z.endMarker ? -1 : int64_t(size);
    return z;
}

Decoded UnLzma(const std::string& packed, int64_t size, bool endMarker) {
    return Decode(packed, "LZMA", [&](TAbCodecInput& in, TStream& out) {
        return AbUnLzma(in, out, size, endMarker);
    });
}

std::string Xz(const ScratchDir& dir, const std::string& data, const std::string& options) {
    dir.Write("in", data);
    EXPECT_EQ(Shell(dir.Path(), "xz --format=lzma -c " + options + " in > in.lzma"), 0);
    return ScratchDir::Read(dir / "in.lzma");
}

TEST(Lzma, DecodesWhatXzWrites) {
    if (!Have("xz")) GTEST_SKIP() << "xz runs natively";
    ScratchDir dir;
    struct {
        const char* what;
        std::string data;
        const char* options;
    } cases[] = {
        {"empty", "", "-6"},
        {"one byte", "x", "-6"},
        {"text", Text(700000), "-6"},
        {"text, a window smaller than the data", Text(600000), "--lzma1=preset=1,dict=4KiB"},
        {"noise", Noise(300000), "-1"},
        {"runs", Runs(400000), "-9"},
        {"lc=4 lp=0 pb=4", Text(200000) + Noise(50000), "--lzma1=lc=4,lp=0,pb=4"},
        {"lc=0 lp=4 pb=2", Text(200000) + Noise(50000), "--lzma1=lc=0,lp=4,pb=2"},
        {"lc=0 lp=0 pb=0", Text(200000), "--lzma1=lc=0,lp=0,pb=0"},
        {"match finder hc4", Runs(100000) + Text(100000), "--lzma1=mf=hc4,mode=fast"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ZipLzma z = FromAlone(Xz(dir, c.data, c.options));
        ASSERT_TRUE(z.endMarker);
        // With the end marker, and as a known-size stream that stops at its size.
        for (int64_t size : {int64_t(c.data.size()), int64_t(c.data.size() + 1000)}) {
            const Decoded d = UnLzma(z.packed, size, true);
            EXPECT_EQ(d.error, "");
            EXPECT_TRUE(d.data == c.data);
            EXPECT_EQ(d.crc, zipbuilder::Crc(c.data));
        }
        const Decoded known = UnLzma(z.packed, int64_t(c.data.size()), false);
        EXPECT_EQ(known.error, "");
        EXPECT_TRUE(known.data == c.data);
    }
}

TEST(Lzma, HeaderBoundsAndTheDictionaryLimit) {
    auto header = [](uint8_t props, uint32_t dictionary, const char* propsSize = "\x05\x00") {
        std::string h = std::string("\x09\x14", 2) + std::string(propsSize, 2) + char(props);
        for (int i = 0; i < 4; i++) h += char(dictionary >> (8 * i));
        return h + std::string("\0\0\0\0\0\0\0\0", 8);
    };
    struct {
        const char* what;
        std::string packed;
        int64_t size;
        const char* error;
    } cases[] = {
        {"properties of 4 bytes", header(93, 1 << 16, "\x04\x00"), 10,
         "Invalid LZMA data: the properties are not 5 bytes"},
        {"lc, lp, pb past their bounds", header(225, 1 << 16), 10,
         "Invalid LZMA data: bad properties"},
        {"a dictionary past the limit", header(93, 1u << 30), int64_t(1) << 31,
         "LZMA dictionary of 1024 MB is larger than the 64 MB this reader accepts"},
        {"a data size past the limit", header(93, 0xFFFFFFFF), (int64_t(64) << 20) + 1,
         "LZMA dictionary of 65 MB is larger than the 64 MB this reader accepts"},
        {"the range coder's first byte", header(93, 1 << 16).replace(9, 1, "\x01"), 10,
         "Invalid LZMA data: bad range coder start"},
        {"the header cut short", header(93, 1 << 16).substr(0, 7), 10,
         "Invalid LZMA data: the data end early"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UnLzma(c.packed, c.size, true).error, c.error);
    }
    // A large dictionary costs nothing for a small entry: the window is the entry's size.
    const Decoded small = UnLzma(header(93, 0xFFFFFFFF), 0, false);
    EXPECT_EQ(small.error, "");
}

TEST(Lzma, DamagedStreamsFailOrDecodeWithinBounds) {
    if (!Have("xz")) GTEST_SKIP() << "xz runs natively";
    ScratchDir dir;
    const std::string data = Text(30000);
    const ZipLzma z = FromAlone(Xz(dir, data, "-6"));
    EXPECT_EQ(UnLzma(z.packed.substr(0, z.packed.size() / 2), int64_t(data.size()), true).error,
              "Invalid LZMA data: the data end early");
    // The stream has no check of its own (the entry's CRC-32 is): damage must end in an
    // error or in output no longer than the declared size allows.
    for (size_t at = 10; at < z.packed.size(); at += 5) {
        std::string bad = z.packed;
        bad[at] = char(bad[at] ^ (1 << (at % 8)));
        const Decoded d = UnLzma(bad, int64_t(data.size()), false);
        EXPECT_LE(d.data.size(), data.size()) << at;
    }
}

} // namespace
