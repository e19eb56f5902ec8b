#include "archive/codec/dfhuffman.h"

#include "archive/codec/inflateerrors.h"
#include "archive/tests/inflatetestutil.h"
#include "classlib/exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Lengths of a complete code over n of the 286 literal/length symbols, drawn at random: leaves
// of a random full tree, scattered over the alphabet.
std::vector<int> CompleteLengths(std::mt19937& rng, size_t n) {
    std::vector<int> leaves{1, 1};
    while (leaves.size() < n) {
        int& l = leaves[rng() % leaves.size()];
        if (l == 15) continue;
        ++l;
        leaves.push_back(l);
    }
    std::vector<int> lengths(286);
    std::vector<size_t> order(lengths.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (size_t i = 0; i < n; ++i) lengths[order[i]] = leaves[i];
    return lengths;
}

// The decoder's table gives, for every run of stream bits, what the single-level table says:
// complete and incomplete codes, short and long, built one after another into the same table
// so that entries left from the last build would show.
TEST(DfHuffman, FastTableMatchesTheSingleLevelTable) {
    using namespace AbDf;
    std::mt19937 rng(7);
    TAbDfCodeTable table(AbDfLiteralEntries);
    for (int round = 0; round < 60; ++round) {
        std::vector<int> lengths;
        if (round % 2 == 0) {
            lengths = CompleteLengths(rng, 2 + rng() % 285);
        } else {
            lengths.assign(286, 0);
            for (int& l : lengths) l = rng() % 4 == 0 ? 1 + int(rng() % 15) : 0;
            double kraft = 0;
            for (int& l : lengths)
                if (l && (kraft += 1.0 / double(1u << l)) > 1.0)
                    kraft -= 1.0 / double(1u << l), l = 0;
        }
        std::vector<uint8_t> bytes(lengths.begin(), lengths.end());
        table.Build(bytes.data(), 286, dcLiterals, round % 3 == 0);
        std::vector<uint32_t> naive = NaiveTable(lengths, dfc_LitExtraBits, 257);
        ASSERT_EQ(size_t(1) << table.LongestCode(), naive.size());
        for (uint32_t i = 0; i < (1u << 15); ++i) {
            const uint32_t want = naive[i & (naive.size() - 1)], e = table.Lookup(i);
            const uint32_t sym = want & 0xFFFF, len = (want >> 16) & 0xFF;
            SCOPED_TRACE(testing::Message() << "round " << round << " bits " << i);
            if (want == AbDfUnusedEntry) {
                ASSERT_EQ(e, Invalid);
            } else if (sym < 256) {
                // A root entry holds the next literal too wherever both codes fit the root.
                const uint32_t next = naive[(i >> len) & (naive.size() - 1)];
                const uint32_t nextLen = (next >> 16) & 0xFF;
                const bool pair = next != AbDfUnusedEntry && (next & 0xFFFF) < 256 &&
                                  len + nextLen <= uint32_t(AbDfRootBits);
                const uint32_t single = sym << 16 | Literal | len << 8 | len;
                ASSERT_EQ(e, pair ? single + nextLen + (Pair | (next & 0xFF) << 24) : single);
            } else if (sym == 256) {
                ASSERT_EQ(e, EndOfBlock | len << 8 | len);
            } else {
                const bool plain285 = sym == 285 && round % 3 != 0;
                const uint32_t extra = plain285 ? 0 : want >> 24;
                const uint32_t base = plain285 ? 258 : dfc_LengthBase[sym - 257];
                ASSERT_EQ(e, base << 16 | len << 8 | (len + extra));
            }
        }
    }
}

// The worst case of each alphabet (all codes but one a bit longer than the root, the last one
// 15 bits long) fills its named bound to the last entry: one entry less fails the build.
template <class Table>
void ExpectWorstCaseFillsBound(int symbols, TAbDfCode code, uint32_t bound, int rootBits) {
    SCOPED_TRACE(symbols);
    std::vector<uint8_t> lengths(size_t(symbols), uint8_t(rootBits + 1));
    lengths.back() = 15;
    Table fits(bound), tooSmall(bound - 1);
    fits.Build(lengths.data(), symbols, code, true);
    EXPECT_EQ(fits.LongestCode(), 15);
    // The 15-bit code, the last of the set, decodes from its second-level table.
    std::vector<int> ints(lengths.begin(), lengths.end());
    const uint32_t last = inflatetest::CanonicalCodes(ints).back();
    uint32_t reversed = 0;
    for (int b = 0; b < 15; ++b) reversed |= ((last >> b) & 1) << (14 - b);
    EXPECT_EQ(AbDf::CodeLen(fits.Lookup(reversed)), 15u);
    EXPECT_THROW(tooSmall.Build(lengths.data(), symbols, code, true), EAssertionFailed);
}

TEST(DfHuffman, WorstCaseCodesFillTheirBoundExactly) {
    ExpectWorstCaseFillsBound<TAbDfCodeTable>(286, dcLiterals, AbDfLiteralEntries, AbDfRootBits);
    ExpectWorstCaseFillsBound<TAbDfDistanceTable>(32, dcDistances, AbDfDistanceEntries,
                                                  AbDfDistanceRootBits);
}

TEST(DfHuffman, FixedTreesAndConstruction) {
    const TAbDfDecodeHuffmanTree& lit = AbStaticLiteralTree();
    EXPECT_EQ(lit.LookupBitLength(), 9);
    // Symbol 0: code 00110000 (8 bits), reversed 00001100.
    EXPECT_EQ(lit.Decode(0x0C), 0x00080000u);
    EXPECT_EQ(lit.Encode(0), 0x0008000Cu);
    // Symbol 285 carries 16 extra bits in the table.
    EXPECT_EQ(lit.Encode(285) >> 24, 16u);
    EXPECT_EQ(AbStaticDistanceTree().Encode(31) >> 24, 14u);
    EXPECT_THROW(TAbDfDecodeHuffmanTree(1, 15, huDecoding), EAssertionFailed);
}

} // namespace
