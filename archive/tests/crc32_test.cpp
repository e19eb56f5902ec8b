#include "archive/codec/crc32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

uint32_t ZipCrc(const std::string& s) {
    uint32_t c = 0xFFFFFFFF;
    AbUpdateCRCBuffer(c, s.data(), static_cast<int32_t>(s.size()));
    return ~c;
}

TEST(Crc32, KnownVectors) {
    EXPECT_EQ(AbCrc32Table[1], 0x77073096u);
    EXPECT_EQ(AbCrc32Table[255], 0x2D02EF8Du);
    EXPECT_EQ(ZipCrc("abc"), 0x352441C2u);
    EXPECT_EQ(ZipCrc(""), 0u);
    EXPECT_EQ(ZipCrc("123456789"), 0xCBF43926u);
    EXPECT_EQ(ZipCrc("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

// Every path this processor has (the carry-less multiplication ones fold 128-byte or 64-byte
// groups and 16-byte blocks, and leave the tail to slicing) against byte steps, at every length
// to 600 and every start within a 32-byte word, from a running CRC that is not the initial one.
TEST(Crc32, EveryPathAgreesWithByteStepsAtEveryLengthAndOffset) {
    std::vector<uint8_t> data(600 + 32);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
    for (TAbCrcPath path : {TAbCrcPath::Slicing, TAbCrcPath::Clmul, TAbCrcPath::WideClmul}) {
        if (!AbCrcPathAvailable(path)) continue;
        for (size_t off = 0; off < 32; ++off)
            for (size_t len = 0; len <= 600; ++len)
                for (uint32_t start : {0xFFFFFFFFu, 0x1234ABCDu}) {
                    uint32_t fast = start, slow = start;
                    AbUpdateCRCBufferBy(path, fast, data.data() + off, static_cast<int32_t>(len));
                    for (size_t i = 0; i < len; ++i) slow = AbUpdateCRC32(data[off + i], slow);
                    ASSERT_EQ(fast, slow)
                        << "path " << int(path) << " offset " << off << " length " << len;
                }
    }
    // The dispatching entry point gives the same on a long buffer.
    std::vector<uint8_t> big(1 << 20);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    uint32_t a = 0xFFFFFFFF, b = 0xFFFFFFFF;
    AbUpdateCRCBuffer(a, big.data() + 1, static_cast<int32_t>(big.size() - 1));
    AbUpdateCRCBufferBy(TAbCrcPath::Slicing, b, big.data() + 1,
                        static_cast<int32_t>(big.size() - 1));
    EXPECT_EQ(a, b);
}

TEST(Crc32, ZeroAndNegativeCountsChangeNothing) {
    uint32_t c = 0x12345678;
    AbUpdateCRC(c, "x", 0);
    AbUpdateCRCBuffer(c, "x", -5);
    EXPECT_EQ(c, 0x12345678u);
}

TEST(Adler32, KnownVectors) {
    uint32_t a = 1;
    AbUpdateAdlerBuffer(a, "abc", 3);
    EXPECT_EQ(a, 0x024D0127u);
    // Long input crosses the 4096-byte reduction chunks.
    std::vector<uint8_t> ff(100000, 0xFF);
    a = 1;
    AbUpdateAdlerBuffer(a, ff.data(), static_cast<int32_t>(ff.size()));
    uint32_t s1 = 1, s2 = 0;
    for (uint8_t b : ff) {
        s1 = (s1 + b) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    EXPECT_EQ(a, s1 | (s2 << 16));
}

} // namespace
