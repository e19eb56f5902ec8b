#include "archive/codec/dfhuffman.h"

#include "archive/codec/inflateerrors.h"
#include "classlib/exceptions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Indexed by symbol minus 257. The last base, 3, goes with the 16 extra bits of symbol 285 in
// deflate64; SymbolEntries replaces it with 258 and no extra bits for deflate.
const uint16_t dfc_LengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                     15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                     67, 83, 99, 115, 131, 163, 195, 227, 3};
// Also indexed by symbol minus 257, up to 287. The two 99s belong to 286 and 287, which
// SymbolEntries marks Invalid without reading them.
const uint8_t dfc_LitExtraBits[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2,  2,  2, 2,
                                      3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16, 99, 99};
// The element type matters: 49153 << 16 fits an unsigned 32-bit value, but a 16-bit element would
// be promoted to int and overflow.
const uint32_t dfc_DistanceBase[32] = {1,    2,    3,    4,     5,     7,     9,     13,
                                       17,   25,   33,   49,    65,    97,    129,   193,
                                       257,  385,  513,  769,   1025,  1537,  2049,  3073,
                                       4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
const uint8_t dfc_DistExtraBits[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                       7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// A deflate block header stores the lengths of the code-length code in this order, so that the
// seldom used ones come last and can be left off.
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
    // Counts the free codes at the current length; each one becomes two at the next. Lengths 1, 2,
    // 3, 3 leave 1, 1 and then 0, and the count stays 0 up to length 15.
    int32_t left = 1;
    for (int len = 1; len <= 15; ++len) {
        left = (left << 1) - bitCount[len];
        if (left < 0)
            throw EAbInternalInflateError(
                "the code lengths are over-subscribed [TAbDfDecodeHuffmanTree.Build]");
    }
    uint32_t code = 0;
    // Symbols without a code were counted under length 0; left in, they would shift every first
    // code. For lengths 1, 2, 3, 3 the first codes are 0, 2 and 6.
    bitCount[0] = 0;
    nextCode[0] = 0;
    for (int bits = 1; bits <= 15; ++bits) {
        code = (code + static_cast<uint32_t>(bitCount[bits - 1])) << 1;
        nextCode[bits] = code;
    }
    return left;
}

} // namespace

int AbDfBuildTable(const uint8_t* lengths, int count, const uint32_t* symbols, int rootBits,
                   uint32_t* table, uint32_t capacity, uint16_t* codes) {
    using namespace AbDf;
    int bitCount[16] = {};
    for (int i = 0; i < count; ++i) ++bitCount[lengths[i]];
    int longest = 15;
    while (longest > 0 && bitCount[longest] == 0) --longest;
    uint32_t nextCode[16];
    const int32_t left = FirstCodes(bitCount, nextCode);
    // Second-level tables take the bits above the root's, for all long codes alike.
    const uint32_t root = 1u << rootBits, mask = root - 1;
    const int subBits = longest > rootBits ? longest - rootBits : 0;
    Assert(rootBits <= AbDfRootBits && root <= capacity,
           "AbDfBuildTable: the root is larger than the table");
    // The symbols by code length, in symbol order within a length: canonical codes are handed
    // out in that order.
    Assert(count <= AbDfMaxSymbols, "AbDfBuildTable: more symbols than a table takes");
    // Unused symbols go after the used ones, so that the loop takes no branch.
    uint16_t order[AbDfMaxSymbols];
    int start[17] = {};
    for (int len = 1; len <= 15; ++len) start[len + 1] = start[len] + bitCount[len];
    start[0] = start[16];
    for (int i = 0; i < count; ++i) order[start[lengths[i]]++] = static_cast<uint16_t>(i);
    auto entryOf = [&](int s, uint32_t len, uint16_t& reversed) {
        const uint32_t c = nextCode[len]++;
        reversed = static_cast<uint16_t>(
            (uint32_t(kReverse.t[c & 0xFF]) << 8 | kReverse.t[(c >> 8) & 0xFF]) >> (16 - len));
        if (codes) codes[s] = reversed;
        uint32_t entry = symbols[s];
        if (!(entry & Invalid)) entry += len << 8 | len;
        return entry;
    };
    // The root, shortest codes first: each length's codes go into the first 2^len entries, and
    // those are doubled before the next length, so that all the repeats are block copies. Where
    // no code reaches (an incomplete code), the first entry's Invalid stays.
    table[0] = Invalid;
    uint32_t filled = 1;
    int k = 0;
    for (uint32_t len = 1; len <= uint32_t(rootBits); ++len) {
        std::memcpy(table + filled, table, filled * sizeof *table);
        filled *= 2;
        for (const int end = k + bitCount[len]; k < end; ++k) {
            uint16_t reversed;
            const uint32_t entry = entryOf(order[k], len, reversed);
            table[reversed] = entry;
        }
    }

    // Longer codes, each in the second-level table of its root entry.
    const bool complete = left == 0;
    uint16_t sub[1u << AbDfRootBits];
    if (subBits > 0) std::fill(sub, sub + root, uint16_t(0));
    uint32_t used = root;
    for (const int total = start[15]; k < total; ++k) {
        const int s = order[k];
        const uint32_t len = lengths[s];
        uint16_t reversed;
        const uint32_t entry = entryOf(s, len, reversed);
        uint16_t& at = sub[reversed & mask];
        if (at == 0) {
            Assert(used + (1u << subBits) <= capacity,
                   "AbDfBuildTable: more second-level tables than the bound allows");
            at = static_cast<uint16_t>(used);
            table[reversed & mask] = used << 16 | Link | uint32_t(subBits) << 8;
            if (!complete) std::fill(table + used, table + used + (1u << subBits), Invalid);
            used += 1u << subBits;
        }
        for (uint32_t i = reversed >> rootBits; i < (1u << subBits); i += 1u << (len - rootBits))
            table[at + i] = entry;
    }
    return longest;
}

void AbDfPairLiterals(uint32_t* table, int rootBits, const uint8_t* lengths, int count,
                      const uint16_t* codes) {
    using namespace AbDf;
    // The literals that leave room in the root for another, by code length.
    const int literals = count < 256 ? count : 256;
    int start[16] = {};
    for (int s = 0; s < literals; ++s) ++start[lengths[s]];
    int total = 0;
    for (int len = 1; len < rootBits; ++len) {
        const int n = start[len];
        start[len] = total;
        total += n;
    }
    start[rootBits] = total;
    uint8_t order[256];
    int at[AbDfRootBits + 1];
    std::copy(start, start + rootBits + 1, at);
    for (int s = 0; s < literals; ++s)
        if (uint32_t(lengths[s]) - 1 < uint32_t(rootBits) - 1)
            order[at[lengths[s]]++] = static_cast<uint8_t>(s);
    // Each pair fills the root entries whose low bits are the first code, then the second. The
    // literals whose codes fit beside a's are those up to rootBits - la bits long: the start of
    // order, the shorter a's code the more of it, and none once a's code is too long. Pairs
    // before a's have first codes no longer than a's and other than a's, so a's single entry
    // is still at its own index, which a's own pairs may then overwrite.
    const uint32_t root = 1u << rootBits;
    for (int i = 0; i < total; ++i) {
        const uint32_t a = order[i], la = lengths[a];
        const int fits = start[uint32_t(rootBits) - la + 1];
        if (fits == 0) break;
        const uint32_t single = table[codes[a]];
        for (int k = 0; k < fits; ++k) {
            const uint32_t b = order[k], lb = lengths[b];
            const uint32_t e = single + lb + (Pair | b << 24);
            for (uint32_t j = codes[a] | uint32_t(codes[b]) << la; j < root; j += 1u << (la + lb))
                table[j] = e;
        }
    }
}

namespace {

// What an entry holds for each symbol besides its code length: the flags, the value and the
// count of extra bits; literals and distances for deflate ([0]) and deflate64 ([1]).
struct SymbolEntries {
    uint32_t codeLengths[19];
    uint32_t literals[2][288];
    uint32_t distances[2][32];
    SymbolEntries() : codeLengths(), literals(), distances() {
        using namespace AbDf;
        for (uint32_t s = 0; s < 19; ++s) codeLengths[s] = s << 16;
        // The repeats' counts follow their codes.
        codeLengths[16] |= 2;
        codeLengths[17] |= 3;
        codeLengths[18] |= 7;
        for (int w = 0; w < 2; ++w) {
            for (uint32_t s = 0; s < 256; ++s) literals[w][s] = s << 16 | Literal;
            literals[w][256] = EndOfBlock;
            for (int s = 257; s < 286; ++s)
                literals[w][s] =
                    uint32_t(dfc_LengthBase[s - 257]) << 16 | dfc_LitExtraBits[s - 257];
            if (w == 0) literals[w][285] = 258u << 16;
            // These two have lengths in the fixed code and so take up code space, but stand for
            // nothing; distances 30 and 31 are treated alike in deflate, while deflate64 uses
            // them.
            literals[w][286] = literals[w][287] = Invalid;
            for (int s = 0; s < 32; ++s)
                distances[w][s] =
                    w == 0 && s > 29 ? Invalid : dfc_DistanceBase[s] << 16 | dfc_DistExtraBits[s];
        }
    }
};

// The fixed codes, 9 bits long at most.
constexpr int FixedLongest = 9;
struct FixedLengths {
    uint8_t literals[288];
    uint8_t distances[32];
    constexpr FixedLengths() : literals(), distances() {
        // All 288 lengths are needed for a complete code: 144/256 + 112/512 + 24/128 + 8/256 = 1.
        // Dropping 286 and 287 would leave holes.
        for (int i = 0; i < 288; ++i) literals[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        for (int i = 0; i < 32; ++i) distances[i] = 5;
    }
};
constexpr FixedLengths kFixed;

template <class Table>
Table MakeFixed(const uint8_t* lengths, int count, TAbDfCode code, bool deflate64, int rootBits) {
    Table t(AbDfTableBound(count, rootBits, FixedLongest));
    t.Build(lengths, count, code, deflate64);
    return t;
}

TAbDfDecodeHuffmanTree MakeFixedTree(const uint8_t* lengths, int count, const uint8_t* extraBits,
                                     int extraOffset) {
    TAbDfDecodeHuffmanTree t(count, 15, huBoth);
    t.Build(lengths, 0, count, extraBits, extraOffset);
    return t;
}

} // namespace

const uint32_t* AbDfSymbolEntries(TAbDfCode code, bool deflate64) {
    // Built on the first call; the language makes that initialisation happen once even when
    // threads race for it. The returned arrays live until the program ends, so callers may keep
    // the pointer.
    static const SymbolEntries kSymbols;
    switch (code) {
    case dcCodeLengths: return kSymbols.codeLengths;
    case dcLiterals: return kSymbols.literals[deflate64];
    default: return kSymbols.distances[deflate64];
    }
}

const TAbDfCodeTable& AbFixedLiteralTable(bool deflate64) {
    static const TAbDfCodeTable plain =
        MakeFixed<TAbDfCodeTable>(kFixed.literals, 288, dcLiterals, false, AbDfRootBits);
    static const TAbDfCodeTable wide =
        MakeFixed<TAbDfCodeTable>(kFixed.literals, 288, dcLiterals, true, AbDfRootBits);
    return deflate64 ? wide : plain;
}

const TAbDfDistanceTable& AbFixedDistanceTable(bool deflate64) {
    static const TAbDfDistanceTable plain = MakeFixed<TAbDfDistanceTable>(
        kFixed.distances, 32, dcDistances, false, AbDfDistanceRootBits);
    static const TAbDfDistanceTable wide = MakeFixed<TAbDfDistanceTable>(
        kFixed.distances, 32, dcDistances, true, AbDfDistanceRootBits);
    return deflate64 ? wide : plain;
}

TAbDfDecodeHuffmanTree::TAbDfDecodeHuffmanTree(int alphabetSize, int defMaxCodeLen,
                                               TAbDfHuffmanUsage usage)
    : FAlphaSize(alphabetSize), FDefMaxCodeLen(defMaxCodeLen), FUsage(usage),
      FTable(AbDfTableBound(alphabetSize, AbDfRootBits, defMaxCodeLen)) {
    Assert(alphabetSize >= 2, "TAbDfDecodeHuffmanTree.Create: a huffman tree must be for at least "
                              "two symbols");
    // A tree made for decoding only keeps FEncodes empty, so Encode must not be called on it.
    if (usage != huDecoding) FEncodes.assign(static_cast<size_t>(alphabetSize), AbDfUnusedEntry);
}

void TAbDfDecodeHuffmanTree::Build(const uint8_t* codeLengths, int startInx, int count,
                                   const uint8_t* extraBits, int extraOffset) {
    Assert(count <= FAlphaSize, "TAbDfDecodeHuffmanTree.Build: more symbols than the alphabet");
    const uint8_t* lengths = codeLengths + startInx;
    std::vector<uint32_t> symbols(static_cast<size_t>(count));
    for (int s = 0; s < count; ++s) {
        if (lengths[s] > FDefMaxCodeLen) {
            char text[80];
            std::snprintf(text, sizeof text,
                          "TAbDfDecodeHuffmanTree.Build: a code length is greater than %d",
                          FDefMaxCodeLen);
            Assert(false, text);
        }
        // Symbols below extraOffset have no extra bits. With the offset 257 of the literal tree,
        // symbol 265 reads extraBits[8], which is 1.
        const uint32_t extra = extraBits && s >= extraOffset ? extraBits[s - extraOffset] : 0;
        // The bits to consume, code and extra bits together, must fit their byte.
        Assert(extra <= 0xFF - 15, "TAbDfDecodeHuffmanTree.Build: too many extra bits");
        symbols[static_cast<size_t>(s)] = uint32_t(s) << 16 | extra;
    }
    std::vector<uint16_t> codes(static_cast<size_t>(count));
    FTable.Build(lengths, count, symbols.data(), codes.data());
    if (FUsage == huDecoding) return;
    // Clears what an earlier Build left, so symbols now without a code, or beyond count, read as
    // unused.
    FEncodes.assign(static_cast<size_t>(FAlphaSize), AbDfUnusedEntry);
    // An encoding has the extra bits from bit 24, the code length from bit 16 and the reversed
    // code below. In the fixed literal code, symbol 265 has the 7-bit code 9, reversed 0x48, and 1
    // extra bit: 0x01070048.
    for (size_t s = 0; s < size_t(count); ++s)
        if (lengths[s])
            FEncodes[s] = (symbols[s] & 0xFF) << 24 | uint32_t(lengths[s]) << 16 | codes[s];
}

uint32_t TAbDfDecodeHuffmanTree::Decode(uint32_t lookupBits) const {
    Assert(lookupBits >> LookupBitLength() == 0, "TAbDfDecodeHuffmanTree.Decode: trying to decode "
                                                 "too many bits, use LookupBitLength property");
    using namespace AbDf;
    const uint32_t e = FTable.Lookup(lookupBits);
    if (e & Invalid) return AbDfUnusedEntry;
    // Same layout as an encoding, with the symbol in place of the code; the extra bits are the
    // total less the code length. Symbol 265 of the fixed literal code gives 0x01070109.
    return Value(e) | CodeLen(e) << 16 | (Bits(e) - CodeLen(e)) << 24;
}

// The symbol is used as an index unchecked, so it must lie within the alphabet.
uint32_t TAbDfDecodeHuffmanTree::Encode(int symbol) const {
    return FEncodes[static_cast<size_t>(symbol)];
}

const TAbDfDecodeHuffmanTree& AbStaticLiteralTree() {
    static const TAbDfDecodeHuffmanTree tree =
        MakeFixedTree(kFixed.literals, 288, dfc_LitExtraBits, 257);
    return tree;
}

const TAbDfDecodeHuffmanTree& AbStaticDistanceTree() {
    static const TAbDfDecodeHuffmanTree tree =
        MakeFixedTree(kFixed.distances, 32, dfc_DistExtraBits, 0);
    return tree;
}
