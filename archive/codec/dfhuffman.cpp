#include "archive/codec/dfhuffman.h"

#include "archive/codec/inflateerrors.h"
#include "classlib/exceptions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const uint16_t dfc_LengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                     15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                     67, 83, 99, 115, 131, 163, 195, 227, 3};
const uint8_t dfc_LitExtraBits[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2,  2,  2, 2,
                                      3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16, 99, 99};
const uint32_t dfc_DistanceBase[32] = {1,    2,    3,    4,     5,     7,     9,     13,
                                       17,   25,   33,   49,    65,    97,    129,   193,
                                       257,  385,  513,  769,   1025,  1537,  2049,  3073,
                                       4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
const uint8_t dfc_DistExtraBits[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                       7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
const uint8_t dfc_CodeLengthIndex[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                         11, 4,  12, 3, 13, 2, 14, 1, 15};

namespace {

struct ByteReversal {
    uint8_t t[256];
    constexpr ByteReversal() : t() {
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                if (i & (1 << b)) r |= 0x80 >> b;
            t[i] = static_cast<uint8_t>(r);
        }
    }
};
constexpr ByteReversal kReverse;

// The first code of each length in canonical order. More codes than the lengths can hold
// would wrap and index past the table, so such lengths are refused. Returns the code space
// left unused: 0 for a complete code.
int32_t FirstCodes(int bitCount[16], uint32_t nextCode[16]) {
    int32_t left = 1;
    for (int len = 1; len <= 15; ++len) {
        left = (left << 1) - bitCount[len];
        if (left < 0)
            throw EAbInternalInflateError(
                "the code lengths are over-subscribed [TAbDfDecodeHuffmanTree.Build]");
    }
    uint32_t code = 0;
    bitCount[0] = 0;
    nextCode[0] = 0;
    for (int bits = 1; bits <= 15; ++bits) {
        code = (code + static_cast<uint32_t>(bitCount[bits - 1])) << 1;
        nextCode[bits] = code;
    }
    return left;
}

} // namespace

TAbDfDecodeHuffmanTree::TAbDfDecodeHuffmanTree(int alphabetSize, int defMaxCodeLen,
                                               TAbDfHuffmanUsage usage)
    : FAlphaSize(alphabetSize), FDefMaxCodeLen(defMaxCodeLen), FUsage(usage) {
    Assert(alphabetSize >= 2, "TAbDfDecodeHuffmanTree.Create: a huffman tree must be for at least "
                              "two symbols");
    if (usage != huDecoding) FEncodes.assign(static_cast<size_t>(alphabetSize), AbDfUnusedEntry);
}

void TAbDfDecodeHuffmanTree::Build(const uint8_t* codeLengths, int startInx, int count,
                                   const uint8_t* extraBits, int extraOffset) {
    Assert(count <= FAlphaSize, "TAbDfDecodeHuffmanTree.Build: more symbols than the alphabet");
    const uint8_t* lengths = codeLengths + startInx;
    int bitCount[16] = {};
    FMaxCodeLen = 0;
    for (int i = 0; i < count; ++i) {
        int len = lengths[i];
        if (len > FDefMaxCodeLen) {
            char text[80];
            std::snprintf(text, sizeof text,
                          "TAbDfDecodeHuffmanTree.Build: a code length is greater than %d",
                          FDefMaxCodeLen);
            Assert(false, text);
        }
        ++bitCount[len];
        if (len > FMaxCodeLen) FMaxCodeLen = len;
    }
    uint32_t nextCode[16];
    FirstCodes(bitCount, nextCode);

    uint32_t size = 1u << FMaxCodeLen;
    FMask = size - 1;
    // Second-level tables take the bits above the first level's, for all long codes alike.
    FPrimaryBits = FMaxCodeLen < AbDfMaxPrimaryBits ? FMaxCodeLen : AbDfMaxPrimaryBits;
    const uint32_t primary = 1u << FPrimaryBits;
    const int subBits = FMaxCodeLen - FPrimaryBits;
    uint32_t used = primary;
    if (FUsage != huEncoding) {
        // At most one second-level table per first-level entry, so the first level and
        // 2^longest entries hold them all.
        if (FDecodes.size() < primary + size) FDecodes.resize(primary + size);
        std::fill(FDecodes.begin(), FDecodes.begin() + primary, AbDfUnusedEntry);
    }
    if (FUsage != huDecoding) FEncodes.assign(static_cast<size_t>(FAlphaSize), AbDfUnusedEntry);

    uint32_t* table = FDecodes.data();
    for (int s = 0; s < count; ++s) {
        int len = lengths[s];
        if (len == 0) continue;
        uint32_t c = nextCode[len]++;
        uint32_t reversed =
            (uint32_t(kReverse.t[c & 0xFF]) << 8 | kReverse.t[(c >> 8) & 0xFF]) >> (16 - len);
        uint32_t extra = extraBits && s >= extraOffset ? extraBits[s - extraOffset] : 0;
        uint32_t entry = AbDfEntry(static_cast<uint32_t>(s), uint32_t(len), extra);
        if (FUsage != huDecoding)
            FEncodes[static_cast<size_t>(s)] = AbDfEntry(reversed, uint32_t(len), extra);
        if (FUsage == huEncoding) continue;
        if (len <= FPrimaryBits) {
            for (uint32_t i = reversed; i < primary; i += 1u << len) table[i] = entry;
            continue;
        }
        uint32_t& link = table[reversed & (primary - 1)];
        if (!AbDfIsLink(link)) {
            link = AbDfEntry(used, 0, uint32_t(subBits));
            std::fill(table + used, table + used + (1u << subBits), AbDfUnusedEntry);
            used += 1u << subBits;
        }
        uint32_t* sub = table + AbDfLinkOffset(link);
        for (uint32_t i = reversed >> FPrimaryBits; i < (1u << subBits);
             i += 1u << (len - FPrimaryBits))
            sub[i] = entry;
    }
    FUsed = FUsage == huEncoding ? 0 : used;
}

uint32_t TAbDfDecodeHuffmanTree::Decode(uint32_t lookupBits) const {
    Assert((lookupBits & ~FMask) == 0, "TAbDfDecodeHuffmanTree.Decode: trying to decode too many "
                                       "bits, use LookupBitLength property");
    return AbDfLookup(FDecodes.data(), FPrimaryBits, lookupBits);
}

uint32_t TAbDfDecodeHuffmanTree::Encode(int symbol) const {
    return FEncodes[static_cast<size_t>(symbol)];
}

const TAbDfDecodeHuffmanTree& AbStaticLiteralTree() {
    static const TAbDfDecodeHuffmanTree tree = [] {
        uint8_t lengths[288];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        TAbDfDecodeHuffmanTree t(288, 15, huBoth);
        t.Build(lengths, 0, 288, dfc_LitExtraBits, 257);
        return t;
    }();
    return tree;
}

const TAbDfDecodeHuffmanTree& AbStaticDistanceTree() {
    static const TAbDfDecodeHuffmanTree tree = [] {
        uint8_t lengths[32];
        std::memset(lengths, 5, 32);
        TAbDfDecodeHuffmanTree t(32, 15, huBoth);
        t.Build(lengths, 0, 32, dfc_DistExtraBits, 0);
        return t;
    }();
    return tree;
}

namespace {

// What an entry holds for each symbol besides its code length: the flags, the value and the
// count of extra bits, for deflate ([0]) and deflate64 ([1]).
struct SymbolEntries {
    uint32_t literals[2][288];
    uint32_t distances[2][32];
    SymbolEntries() : literals(), distances() {
        using namespace AbDfFast;
        for (int w = 0; w < 2; ++w) {
            for (uint32_t s = 0; s < 256; ++s) literals[w][s] = s << 16 | Literal;
            literals[w][256] = EndOfBlock;
            for (int s = 257; s < 286; ++s)
                literals[w][s] =
                    uint32_t(dfc_LengthBase[s - 257]) << 16 | dfc_LitExtraBits[s - 257];
            if (w == 0) literals[w][285] = 258u << 16;
            literals[w][286] = literals[w][287] = Invalid;
            for (int s = 0; s < 32; ++s)
                distances[w][s] =
                    w == 0 && s > 29 ? Invalid : dfc_DistanceBase[s] << 16 | dfc_DistExtraBits[s];
        }
    }
};

} // namespace

void TAbDfFastTable::Build(const uint8_t* lengths, int count, TKind kind, bool deflate64) {
    using namespace AbDfFast;
    static const SymbolEntries kSymbols;
    int bitCount[16] = {};
    int longest = 0;
    for (int i = 0; i < count; ++i) {
        ++bitCount[lengths[i]];
        if (lengths[i] > longest) longest = lengths[i];
    }
    uint32_t nextCode[16];
    const int32_t left = FirstCodes(bitCount, nextCode);
    FLongest = longest;
    // Second-level tables take the bits above the first level's, for all long codes alike; at
    // most one per first-level entry, so 2^longest entries hold them all.
    const uint32_t primary = Mask + 1;
    const int subBits = longest > PrimaryBits ? longest - PrimaryBits : 0;
    const size_t size = primary + (subBits > 0 ? size_t(1) << longest : 0);
    if (FEntries.size() < size) FEntries.resize(size);
    uint32_t* const table = FEntries.data();
    // A complete code covers every entry; an incomplete one leaves holes that stay invalid.
    const bool complete = left == 0;
    if (!complete) std::fill(table, table + primary, Invalid);

    const uint32_t* symbols =
        kind == Literals ? kSymbols.literals[deflate64] : kSymbols.distances[deflate64];
    // The second-level table of each first-level entry, 0 while it has none.
    uint16_t sub[primary];
    if (subBits > 0) std::fill(sub, sub + primary, uint16_t(0));
    uint32_t used = primary;
    for (int s = 0; s < count; ++s) {
        const uint32_t len = lengths[s];
        if (len == 0) continue;
        const uint32_t c = nextCode[len]++;
        const uint32_t reversed =
            (uint32_t(kReverse.t[c & 0xFF]) << 8 | kReverse.t[(c >> 8) & 0xFF]) >> (16 - len);
        uint32_t entry = symbols[s];
        if (!(entry & Invalid)) entry += len << 8 | len;
        if (len <= uint32_t(PrimaryBits)) {
            for (uint32_t i = reversed; i < primary; i += 1u << len) table[i] = entry;
            continue;
        }
        uint16_t& at = sub[reversed & Mask];
        if (at == 0) {
            at = static_cast<uint16_t>(used);
            table[reversed & Mask] = used << 16 | Link | uint32_t(subBits) << 8;
            if (!complete) std::fill(table + used, table + used + (1u << subBits), Invalid);
            used += 1u << subBits;
        }
        for (uint32_t i = reversed >> PrimaryBits; i < (1u << subBits);
             i += 1u << (len - PrimaryBits))
            table[at + i] = entry;
    }
}

namespace {
TAbDfFastTable MakeFast(const uint8_t* lengths, int count, TAbDfFastTable::TKind kind,
                        bool deflate64) {
    TAbDfFastTable t;
    t.Build(lengths, count, kind, deflate64);
    return t;
}

struct FixedLengths {
    uint8_t literals[288];
    uint8_t distances[32];
    constexpr FixedLengths() : literals(), distances() {
        for (int i = 0; i < 288; ++i) literals[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        for (int i = 0; i < 32; ++i) distances[i] = 5;
    }
};
constexpr FixedLengths kFixed;
} // namespace

const TAbDfFastTable& AbStaticFastLiterals(bool deflate64) {
    static const TAbDfFastTable plain =
        MakeFast(kFixed.literals, 288, TAbDfFastTable::Literals, false);
    static const TAbDfFastTable wide =
        MakeFast(kFixed.literals, 288, TAbDfFastTable::Literals, true);
    return deflate64 ? wide : plain;
}

const TAbDfFastTable& AbStaticFastDistances(bool deflate64) {
    static const TAbDfFastTable plain =
        MakeFast(kFixed.distances, 32, TAbDfFastTable::Distances, false);
    static const TAbDfFastTable wide =
        MakeFast(kFixed.distances, 32, TAbDfFastTable::Distances, true);
    return deflate64 ? wide : plain;
}
