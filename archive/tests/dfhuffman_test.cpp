#include "archive/codec/dfhuffman.h"

#include "archive/codec/inflateerrors.h"
#include "archive/tests/inflatetestutil.h"
#include "classlib/exceptions.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The single-level table as the format defines it: every index whose low len bits are the
// bit-reversed code holds the symbol's entry; the rest are unused.
std::vector<uint32_t> NaiveTable(const std::vector<int>& lengths, const uint8_t* extra, int first) {
    int longest = 0;
    for (int l : lengths) longest = std::max(longest, l);
    std::vector<uint32_t> table(size_t(1) << longest, AbDfUnusedEntry);
    std::vector<uint32_t> codes = inflatetest::CanonicalCodes(lengths);
    for (size_t s = 0; s < lengths.size(); ++s) {
        int len = lengths[s];
        if (!len) continue;
        uint32_t r = 0;
        for (int b = 0; b < len; ++b) r |= ((codes[s] >> b) & 1) << (len - 1 - b);
        uint32_t entry = uint32_t(s) | uint32_t(len) << 16;
        if (extra && int(s) >= first) entry |= uint32_t(extra[s - first]) << 24;
        for (size_t i = r; i < table.size(); i += size_t(1) << len) table[i] = entry;
    }
    return table;
}

TEST(DfHuffman, DecodeMatchesTheSingleLevelTableForLongAndIncompleteCodes) {
    std::mt19937 rng(99);
    TAbDfDecodeHuffmanTree tree(286, 15, huDecoding);
    for (int round = 0; round < 40; ++round) {
        // Random lengths trimmed until they fit (Kraft sum at most 1): complete or not.
        std::vector<int> lengths(286);
        for (int& l : lengths) l = rng() % 3 == 0 ? 0 : 1 + int(rng() % 15);
        auto kraft = [&] {
            double k = 0;
            for (int l : lengths)
                if (l) k += 1.0 / double(1u << l);
            return k;
        };
        while (kraft() > 1.0) {
            int& l = lengths[rng() % lengths.size()];
            if (l && l < 15) ++l;
        }
        std::vector<uint8_t> bytes(lengths.begin(), lengths.end());
        tree.Build(bytes.data(), 0, 286, dfc_LitExtraBits, 257);
        std::vector<uint32_t> expect = NaiveTable(lengths, dfc_LitExtraBits, 257);
        ASSERT_EQ(size_t(1) << tree.LookupBitLength(), expect.size());
        for (uint32_t i = 0; i < expect.size(); ++i)
            ASSERT_EQ(tree.Decode(i), expect[i]) << "round " << round << " index " << i;
        EXPECT_THROW(tree.Decode(uint32_t(expect.size())), EAssertionFailed);
    }
}

TEST(DfHuffman, FixedTreesAndConstruction) {
    const TAbDfDecodeHuffmanTree& lit = AbStaticLiteralTree();
    EXPECT_EQ(lit.LookupBitLength(), 9);
    // Symbol 0: code 00110000 (8 bits), reversed 00001100.
    EXPECT_EQ(lit.Decode(0x0C), 0x00080000u);
    EXPECT_EQ(lit.Encode(0), 0x0008000Cu);
    // Symbol 285 carries 16 extra bits in the table.
    EXPECT_EQ(AbDfExtraBits(lit.Encode(285)), 16u);
    EXPECT_EQ(AbDfExtraBits(AbStaticDistanceTree().Encode(31)), 14u);
    EXPECT_THROW(TAbDfDecodeHuffmanTree(1, 15, huDecoding), EAssertionFailed);
}

} // namespace
