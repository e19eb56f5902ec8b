// Huffman codes for deflate as single-level lookup tables: an index of as many stream bits
// as the longest code gives the symbol, the code length and the count of extra bits.
#pragma once

#include <cstdint>
#include <vector>

enum TAbDfHuffmanUsage { huEncoding, huDecoding, huBoth };

// A table entry, 32 bits:
//   bits  0-15  the symbol; in a link, the offset of its second-level table
//   bits 16-23  the code length; 0 marks a link
//   bits 24-31  the count of extra bits that follow the code; in a link, the count of
//               stream bits above the first level that index its second-level table
// Decode and the encoder read entries through these accessors.
inline uint32_t AbDfSymbol(uint32_t e) {
    return e & 0xFFFF;
}
inline uint32_t AbDfCodeLen(uint32_t e) {
    return (e >> 16) & 0xFF;
}
inline uint32_t AbDfExtraBits(uint32_t e) {
    return e >> 24;
}
inline bool AbDfIsLink(uint32_t e) {
    return AbDfCodeLen(e) == 0;
}
inline uint32_t AbDfLinkOffset(uint32_t e) {
    return AbDfSymbol(e);
}
inline uint32_t AbDfLinkBits(uint32_t e) {
    return AbDfExtraBits(e);
}
inline uint32_t AbDfEntry(uint32_t symbol, uint32_t codeLen, uint32_t extraBits) {
    return symbol | codeLen << 16 | extraBits << 24;
}
constexpr uint32_t AbDfUnusedEntry = 0xFFFFFFFF;

// The most bits a first-level table takes.
constexpr int AbDfMaxPrimaryBits = 10;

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
    int LookupBitLength() const { return FMaxCodeLen; }

    // Inside, the table is split in two levels so that the common short codes sit in a
    // small, cache-friendly first level; long codes go through a link (see AbDfLookup).
    // Decode gives the same entries as the full single-level table would.
    int PrimaryBits() const { return FPrimaryBits; }
    const uint32_t* DecodeTable() const { return FDecodes.data(); }
    // Entries in use in the decode table: the first level, then the second-level tables.
    uint32_t TableSize() const { return FUsed; }

private:
    int FAlphaSize;
    int FDefMaxCodeLen;
    TAbDfHuffmanUsage FUsage;
    int FMaxCodeLen = 0;
    uint32_t FMask = 0;
    int FPrimaryBits = 0;
    uint32_t FUsed = 0;
    std::vector<uint32_t> FDecodes;
    std::vector<uint32_t> FEncodes;
};

// The entry for the code at the bottom of bits (stream order, first bit lowest): the
// first-level entry, or the second-level one it links to. bits must hold at least the
// tree's LookupBitLength() bits; bits above the code are ignored.
inline uint32_t AbDfLookup(const uint32_t* table, int primaryBits, uint64_t bits) {
    uint32_t e = table[bits & ((1u << primaryBits) - 1)];
    if (AbDfIsLink(e))
        e = table[AbDfLinkOffset(e) + ((bits >> primaryBits) & ((1u << AbDfLinkBits(e)) - 1))];
    return e;
}

// The fixed trees of block type 1, built once on first use.
const TAbDfDecodeHuffmanTree& AbStaticLiteralTree();
const TAbDfDecodeHuffmanTree& AbStaticDistanceTree();

// The inflater decodes through tables of the same two-level shape built straight from a block's
// code lengths, whose entries are ready to use: the length or distance base stands in place of
// the symbol and the extra bits are counted in the bits to consume, so a match needs no further
// table. An entry, 32 bits:
//   bits  0-7   bits to consume: the code length plus the extra bits; 0 in a link, whose
//               second-level entries count the whole code, and in an unused code's entry
//   bits  8-11  the code length: the extra bits' value lies above it; in a link, the count
//               of stream bits above the first level that index its second-level table
//   bit  12     invalid: no symbol of the block's alphabet has this code
//   bit  13     link           bit 14  end of block           bit 15  literal
//   bits 16-31  the literal byte, the length or distance base, or the link's offset
// The bits to consume fill the low byte alone, so that a shift by the entry itself consumes.
namespace AbDfFast {
constexpr uint32_t Invalid = 1u << 12, Link = 1u << 13, EndOfBlock = 1u << 14, Literal = 1u << 15;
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
} // namespace AbDfFast

// Its first level always takes PrimaryBits bits, whatever the longest code, so that the fast
// loop indexes it with a constant mask; shorter trees' entries repeat.
class TAbDfFastTable {
public:
    static constexpr int PrimaryBits = AbDfMaxPrimaryBits;
    static constexpr uint32_t Mask = (1u << PrimaryBits) - 1;
    enum TKind { Literals, Distances };
    // Builds from the code lengths (at most 15) of count symbols, as
    // TAbDfDecodeHuffmanTree::Build would: over-subscribed lengths are an internal inflate
    // error. deflate64 changes what symbol 285 means, and which distance symbols are valid.
    void Build(const uint8_t* lengths, int count, TKind kind, bool deflate64);
    // The longest code present (0 when there is none).
    int LongestCode() const { return FLongest; }
    // The entry for the code at the bottom of bits, as AbDfLookup.
    uint32_t Lookup(uint64_t bits) const {
        uint32_t e = FEntries[bits & Mask];
        if (e & AbDfFast::Link) e = Follow(FEntries.data(), e, bits);
        return e;
    }
    // The second-level entry that the link e of table leads to.
    static uint32_t Follow(const uint32_t* table, uint32_t e, uint64_t bits) {
        return table[AbDfFast::Value(e) +
                     ((bits >> PrimaryBits) & ((1u << AbDfFast::CodeLen(e)) - 1))];
    }
    const uint32_t* Entries() const { return FEntries.data(); }

private:
    std::vector<uint32_t> FEntries;
    int FLongest = 0;
};

// Fast tables of the fixed trees, for deflate and for deflate64.
const TAbDfFastTable& AbStaticFastLiterals(bool deflate64);
const TAbDfFastTable& AbStaticFastDistances(bool deflate64);

// Constant tables, deflate64's extensions included.
extern const uint16_t dfc_LengthBase[29];
extern const uint8_t dfc_LitExtraBits[31];
extern const uint32_t dfc_DistanceBase[32];
extern const uint8_t dfc_DistExtraBits[32];
extern const uint8_t dfc_CodeLengthIndex[19];
