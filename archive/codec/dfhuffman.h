// Huffman codes for deflate as lookup tables: the stream bits at a code's start (first bit
// lowest) index an entry that says what the code means and how many bits to consume. One
// builder and one entry layout serve every code the inflater reads.
#pragma once

#include <cstdint>
#include <vector>

// A decode table's entry, 32 bits:
//   bits  0-7   bits to consume: the code length plus the extra bits; 0 in a link, whose
//               second-level entries count the whole code, and in an invalid entry
//   bits  8-11  the code length: the extra bits' value lies above it; in a link, the count
//               of stream bits above the root that index its second-level table
//   bit  12     invalid: no symbol of the alphabet has this code, or the symbol is not valid
//   bit  13     link           bit 14  end of block           bit 15  literal
//   bits 16-31  the value: the literal byte, the length or distance base, the symbol itself
//               (code-length codes, generic trees), or the link's offset
// The bits to consume fill the low byte alone, so that a shift by the entry itself consumes.
//
// A literal's root entry may hold a pair (AbDfPairLiterals): two literals whose codes fit the
// root together. Bit 12 (Pair, which a literal never has as Invalid) marks it; the second
// literal is bits 24-31, bits 0-7 count both codes and bits 8-11 the first code alone, so a
// reader that takes one literal at a time consumes CodeLen bits and finds the second next.
namespace AbDf {
constexpr uint32_t Invalid = 1u << 12, Link = 1u << 13, EndOfBlock = 1u << 14, Literal = 1u << 15;
constexpr uint32_t Pair = Invalid;
inline unsigned Bits(uint32_t e) {
    return e & 0xFF;
}
inline unsigned CodeLen(uint32_t e) {
    return (e >> 8) & 15;
}
inline uint32_t Value(uint32_t e) {
    return e >> 16;
}
// The value of e's extra bits, from the stream bits its code starts at; e is valid. The shift
// counts are masked to five bits, which a 32-bit shift does anyway: the bits to consume are
// below 32, and above the code length lies the invalid flag, clear here.
inline uint32_t Extra(uint32_t e, uint64_t bits) {
    return (static_cast<uint32_t>(bits) & ((1u << (e & 31)) - 1)) >> ((e >> 8) & 31);
}
} // namespace AbDf

// Bits the root level of the literal/length and distance tables takes, whatever the longest
// code, so that the fast loop indexes it with a constant mask; shorter codes' entries repeat.
// Distance codes are mostly short: a small root is rebuilt quickly and stays in the cache.
constexpr int AbDfRootBits = 11;
constexpr int AbDfDistanceRootBits = 8;

// Entries a table may need at worst: the root, and one second-level table of
// 2^(longest - root) entries for each root entry that codes longer than the root reach. Those
// codes take the code space from an aligned start (every shorter code is a whole number of
// root entries), shortest first, so n of them reach the most root entries when all but one are
// one bit longer than the root, two to an entry, and the last is longest: (n - 1) / 2 + 1.
constexpr uint32_t AbDfTableBound(int symbols, int rootBits, int longest) {
    return (1u << rootBits) +
           (longest > rootBits ? uint32_t((symbols - 1) / 2 + 1) << (longest - rootBits) : 0);
}
// The worst cases of the inflater's tables, 15-bit codes at most: 286 literal/length symbols,
// 32 distance symbols (deflate64), and 19 code-length symbols of at most 7 bits in a root of 7.
constexpr uint32_t AbDfLiteralEntries = 4336;
constexpr uint32_t AbDfDistanceEntries = 2304;
constexpr int AbDfCodeLengthRootBits = 7;
constexpr uint32_t AbDfCodeLengthEntries = 128;
static_assert(AbDfLiteralEntries == AbDfTableBound(286, AbDfRootBits, 15));
static_assert(AbDfDistanceEntries == AbDfTableBound(32, AbDfDistanceRootBits, 15));
static_assert(AbDfCodeLengthEntries == AbDfTableBound(19, AbDfCodeLengthRootBits, 7));
// A link's offset is an entry's value.
static_assert(AbDfLiteralEntries <= 0x10000);

// The most symbols a table is built for: the literal/length alphabet with its two unused codes.
constexpr int AbDfMaxSymbols = 288;

// Builds the decode table of count code lengths (0 to 15) into table, which holds capacity
// entries: symbols[s] is what symbol s's entry holds besides its code length. The root takes
// rootBits bits. Over-subscribed lengths are an internal inflate error; an incomplete code
// leaves invalid entries. When codes is given, it receives each symbol's code in stream order
// (bit-reversed). Returns the longest code (0 when there is none).
int AbDfBuildTable(const uint8_t* lengths, int count, const uint32_t* symbols, int rootBits,
                   uint32_t* table, uint32_t capacity, uint16_t* codes = nullptr);

// Turns the root entries of a literal/length table whose root takes rootBits bits into pairs
// wherever a literal's code and the next literal's code fit the root together; lengths and
// codes are those the table was built from (codes as AbDfBuildTable gives them).
void AbDfPairLiterals(uint32_t* table, int rootBits, const uint8_t* lengths, int count,
                      const uint16_t* codes);

// The codes the inflater reads, each with what its symbols mean.
enum TAbDfCode { dcCodeLengths, dcLiterals, dcDistances };
// What each symbol's entry holds besides its code length, for the inflater's codes: deflate64
// changes what literal/length symbol 285 means, and which distance symbols are valid.
const uint32_t* AbDfSymbolEntries(TAbDfCode code, bool deflate64);

// A decode table whose root takes RootBits bits.
template <int RootBits> class TAbDfDecodeTable {
public:
    static constexpr uint32_t Mask = (1u << RootBits) - 1;

    explicit TAbDfDecodeTable(uint32_t capacity) : FEntries(capacity) {}
    void Build(const uint8_t* lengths, int count, const uint32_t* symbols,
               uint16_t* codes = nullptr) {
        FLongest = AbDfBuildTable(lengths, count, symbols, RootBits, FEntries.data(),
                                  static_cast<uint32_t>(FEntries.size()), codes);
    }
    void Build(const uint8_t* lengths, int count, TAbDfCode code, bool deflate64) {
        if (code != dcLiterals) return Build(lengths, count, AbDfSymbolEntries(code, deflate64));
        uint16_t codes[288];
        Build(lengths, count, AbDfSymbolEntries(code, deflate64), codes);
        AbDfPairLiterals(FEntries.data(), RootBits, lengths, count, codes);
    }
    // The longest code present (0 when there is none).
    int LongestCode() const { return FLongest; }
    // The entry for the code at the bottom of bits.
    uint32_t Lookup(uint64_t bits) const {
        uint32_t e = FEntries[bits & Mask];
        if (e & AbDf::Link) e = Follow(FEntries.data(), e, bits);
        return e;
    }
    // The second-level entry that the link e of table leads to.
    static uint32_t Follow(const uint32_t* table, uint32_t e, uint64_t bits) {
        return table[AbDf::Value(e) + ((bits >> RootBits) & ((1u << AbDf::CodeLen(e)) - 1))];
    }
    const uint32_t* Entries() const { return FEntries.data(); }

private:
    std::vector<uint32_t> FEntries;
    int FLongest = 0;
};

// The inflater's tables.
using TAbDfCodeTable = TAbDfDecodeTable<AbDfRootBits>;
using TAbDfDistanceTable = TAbDfDecodeTable<AbDfDistanceRootBits>;
using TAbDfCodeLengthTable = TAbDfDecodeTable<AbDfCodeLengthRootBits>;

// Fixed-code tables of block type 1, for deflate and for deflate64, built once on first use.
const TAbDfCodeTable& AbFixedLiteralTable(bool deflate64);
const TAbDfDistanceTable& AbFixedDistanceTable(bool deflate64);

enum TAbDfHuffmanUsage { huEncoding, huDecoding, huBoth };

// A canonical code over a generic alphabet: a table of the same builder and layout whose
// entries hold the symbol itself. Decode and Encode answer in another layout, 32 bits:
//   bits  0-15  the symbol (Encode: the code, bit-reversed)
//   bits 16-23  the code length
//   bits 24-31  the count of extra bits that follow the code
// and AbDfUnusedEntry where no code reaches.
constexpr uint32_t AbDfUnusedEntry = 0xFFFFFFFF;

class TAbDfDecodeHuffmanTree {
public:
    TAbDfDecodeHuffmanTree(int alphabetSize, int defMaxCodeLen, TAbDfHuffmanUsage usage);

    // Builds from lengths[startInx .. startInx+count-1]; symbols from extraOffset on carry
    // extraBits[symbol - extraOffset]. An over-subscribed set is an internal inflate error.
    void Build(const uint8_t* codeLengths, int startInx, int count, const uint8_t* extraBits,
               int extraOffset);
    uint32_t Decode(uint32_t lookupBits) const;
    uint32_t Encode(int symbol) const;

    // The longest code present (0 when there is none): the bits a lookup takes.
    int LookupBitLength() const { return FTable.LongestCode(); }

private:
    int FAlphaSize;
    int FDefMaxCodeLen;
    TAbDfHuffmanUsage FUsage;
    TAbDfCodeTable FTable;
    std::vector<uint32_t> FEncodes;
};

// The fixed trees of block type 1, built once on first use.
const TAbDfDecodeHuffmanTree& AbStaticLiteralTree();
const TAbDfDecodeHuffmanTree& AbStaticDistanceTree();

// Constant tables, deflate64's extensions included.
extern const uint16_t dfc_LengthBase[29];
extern const uint8_t dfc_LitExtraBits[31];
extern const uint32_t dfc_DistanceBase[32];
extern const uint8_t dfc_DistExtraBits[32];
extern const uint8_t dfc_CodeLengthIndex[19];
