// Method 6, implode: Shannon-Fano coded literals, lengths and distances over a 4 or 8 KB
// window.
#include "archive/codec/legacy/legacydecoder.h"

#include "archive/base/errors.h"

#include <algorithm>
#include <cstring>
#include <memory>

// A Shannon-Fano tree of the implode method. Codes are given from the last entry of the
// sorted list to the first, so the entries of one bit length n hold consecutive n-bit codes
// (first bit read = top bit), counted up from the group's last entry: a code picks its entry
// by arithmetic instead of a search.
struct TAbUnzipHelper::TAbSfTree {
    int32_t Entries = 0;
    int32_t MaxLength = 0;
    uint8_t Value[256];     // values in sorted order
    uint8_t BitLength[256]; // bit lengths in sorted order
    int32_t GroupEnd[17];   // per bit length: index of the group's last entry
    int32_t GroupCount[17]; // entries of that length; 0 also when their codes never match
    uint32_t GroupBase[17]; // code of the group's last entry
    // Direct table over the first FastBits bits: value and bit count of the entry they
    // select, or bit count 0 when no entry of at most FastBits bits matches.
    static constexpr int32_t FastBits = 9;
    int32_t Fast = 0; // min(FastBits, MaxLength)
    uint16_t FastValue[1 << FastBits];
    uint8_t FastLength[1 << FastBits];

    // The entry whose n-bit code is u (first bit read in the top place), or -1. Of entries
    // with equal codes the first in the sorted order counts.
    int32_t Match(int32_t n, uint32_t u) const {
        uint32_t k = (u - GroupBase[n]) & ((1u << n) - 1);
        if (k >= uint32_t(GroupCount[n])) return -1;
        int32_t first = GroupEnd[n] - GroupCount[n] + 1;
        int32_t i = GroupEnd[n] - int32_t(k);
        while (i - (1 << n) >= first) i -= 1 << n;
        return Value[i];
    }
};

void TAbUnzipHelper::uzReadTree(TAbSfTree& tree, int32_t count) {
    tree.Entries = count;
    tree.MaxLength = 0;
    uint8_t lengths[256] = {};
    int32_t k = static_cast<int32_t>(uzReadBits(8)) + 1;
    int32_t j = 0;
    for (int32_t i = 0; i < k; ++i) {
        uint32_t b = uzReadBits(8);
        int32_t n = static_cast<int32_t>(b >> 4) + 1;
        uint8_t len = static_cast<uint8_t>((b & 15) + 1);
        if (n > count - j) uzBadData("implode tree describes too many entries");
        std::memset(lengths + j, len, size_t(n));
        j += n;
        tree.MaxLength = std::max<int32_t>(tree.MaxLength, len);
    }

    // Sorted by bit length, then value (a counting sort; entries left out have length 0).
    int32_t at = 0;
    for (int32_t len = 0; len <= 16; ++len) {
        int32_t start = at;
        for (int32_t v = 0; v < count; ++v)
            if (lengths[v] == len) {
                tree.Value[at] = uint8_t(v);
                tree.BitLength[at] = uint8_t(len);
                ++at;
            }
        tree.GroupEnd[len] = at - 1;
        tree.GroupCount[len] = at - start;
    }

    // Codes, 16 bits wide, from the last entry to the first. Only a group's first code
    // matters; a group whose codes have bits below its length set can never match.
    uint16_t code = 0, step = 0;
    for (int32_t len = 16; len >= 1; --len) {
        int32_t entries = tree.GroupCount[len];
        if (entries == 0) continue;
        code = static_cast<uint16_t>(code + step);
        step = static_cast<uint16_t>(1u << (16 - len));
        tree.GroupBase[len] = uint32_t(code) >> (16 - len);
        if (code & (step - 1)) tree.GroupCount[len] = 0;
        code = static_cast<uint16_t>(code + uint32_t(step) * uint32_t(entries - 1));
    }

    tree.Fast = std::min(TAbSfTree::FastBits, tree.MaxLength);
    for (uint32_t t = 0; t < (1u << tree.Fast); ++t) {
        tree.FastLength[t] = 0;
        tree.FastValue[t] = 0;
        uint32_t u = 0;
        for (int32_t n = 1; n <= tree.Fast; ++n) {
            u = u << 1 | ((t >> (n - 1)) & 1);
            int32_t v = tree.GroupCount[n] ? tree.Match(n, u) : -1;
            if (v >= 0) {
                tree.FastLength[t] = uint8_t(n);
                tree.FastValue[t] = uint16_t(v);
                break;
            }
        }
    }
}

// Reads one bit at a time until some entry of that many bits has the code read so far;
// none within the longest bit length gives 0.
int32_t TAbUnzipHelper::uzDecodeSymbol(const TAbSfTree& tree) {
    const int32_t maxLength = tree.MaxLength;
    if (bitCount_ < maxLength) uzTopUp();
    if (bitCount_ >= maxLength) {
        // Enough bits at hand: no byte requests can happen in between.
        uint32_t bits = uint32_t(bitBuf_);
        uint32_t first = bits & ((1u << tree.Fast) - 1);
        int32_t n = tree.FastLength[first];
        if (n == 0) {
            uint32_t u = 0;
            for (n = 1; n <= tree.Fast; ++n) u = u << 1 | ((bits >> (n - 1)) & 1);
            int32_t v = -1;
            for (; n <= maxLength; ++n) {
                u = u << 1 | ((bits >> (n - 1)) & 1);
                if (tree.GroupCount[n] && (v = tree.Match(n, u)) >= 0) break;
            }
            if (n > maxLength) n = maxLength, v = 0;
            bitBuf_ >>= n;
            bitCount_ -= n;
            return v;
        }
        bitBuf_ >>= n;
        bitCount_ -= n;
        return tree.FastValue[first];
    }
    uint32_t u = 0;
    for (int32_t n = 1; n <= maxLength; ++n) {
        u = u << 1 | uzReadBit();
        if (tree.GroupCount[n]) {
            int32_t v = tree.Match(n, u);
            if (v >= 0) return v;
        }
    }
    return 0;
}

void TAbUnzipHelper::uzUnImplode() {
    const int lowBits = DictionarySize == ds8K ? 7 : 6;
    const bool literalTree = ShannonFanoTreeCount == 3;
    const int32_t minLength = literalTree ? 3 : 2;

    auto trees = std::make_unique<TAbSfTree[]>(3);
    TAbSfTree& literals = trees[0];
    TAbSfTree& lengths = trees[1];
    TAbSfTree& distances = trees[2];
    if (literalTree) uzReadTree(literals, 256);
    uzReadTree(lengths, 64);
    uzReadTree(distances, 64);

    while (!eof_ && total_ + outCount_ < UnCompressedSize) {
        if (uzReadBit()) {
            uint32_t c = literalTree ? uzDecodeSymbol(literals) : uzReadBits(8);
            uzWriteByte(static_cast<uint8_t>(c));
        } else {
            uint32_t distance = uzReadBits(lowBits);
            distance |= static_cast<uint32_t>(uzDecodeSymbol(distances)) << lowBits;
            int32_t length = uzDecodeSymbol(lengths);
            if (length == 63) length += static_cast<int32_t>(uzReadBits(8));
            length += minLength;
            uzCopyBack(total_ + outCount_ - distance - 1, length);
        }
    }
}
