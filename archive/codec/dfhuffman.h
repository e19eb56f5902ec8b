// Huffman codes for deflate as single-level lookup tables: an index of as many stream bits
// as the longest code gives the symbol, the code length and the count of extra bits.
#pragma once

#include <cstdint>
#include <vector>

enum TAbDfHuffmanUsage { huEncoding, huDecoding, huBoth };

// Table entry fields.
inline uint32_t AbDfSymbol(uint32_t e) {
    return e & 0xFFFF;
}
inline uint32_t AbDfCodeLen(uint32_t e) {
    return (e >> 16) & 0xFF;
}
inline uint32_t AbDfExtraBits(uint32_t e) {
    return e >> 24;
}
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
    int LookupBitLength() const { return FMaxCodeLen; }

    // Inside, the table is split in two levels so that the common short codes sit in a
    // small, cache-friendly first level: an entry with code length 0 links to a second-level
    // table (symbol field: its offset, extra field: the bits it takes above PrimaryBits).
    // Decode gives the same entries as the full single-level table would.
    int PrimaryBits() const { return FPrimaryBits; }
    const uint32_t* DecodeTable() const { return FDecodes.data(); }
    static bool IsLink(uint32_t e) { return (e & 0x00FF0000) == 0; }

private:
    int FAlphaSize;
    int FDefMaxCodeLen;
    TAbDfHuffmanUsage FUsage;
    int FMaxCodeLen = 0;
    uint32_t FMask = 0;
    int FPrimaryBits = 0;
    std::vector<uint32_t> FDecodes;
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
