// The Huffman tables of a bzip2 block: canonical codes of 1 to 20 bits, read most significant
// bit first.
#pragma once

#include "archive/codec/codecinput.h"

#include <cstdint>

constexpr int BzMaxAlphabet = 258;
constexpr int BzMaxCodeLength = 20;

class TBzHuffman {
public:
    static constexpr int FastBits = 10;

    // Builds the table for count symbols (2..258) of lengths 1..20; an over-subscribed set
    // of lengths fails through in.
    void Build(const uint8_t* lengths, int count, const TAbCodecInput& in);

    // Decodes the symbol at the top of the 20 bits in window, returning it and setting its
    // length; -1 when no code matches.
    int Decode(uint32_t window, int& length) const {
        const uint16_t e = fast_[window >> (BzMaxCodeLength - FastBits)];
        if (e) {
            length = e >> 9;
            return e & 511;
        }
        return DecodeLong(window, length);
    }

private:
    int DecodeLong(uint32_t window, int& length) const;

    uint16_t fast_[1 << FastBits];        // length << 9 | symbol; 0: a longer code
    int32_t first_[BzMaxCodeLength + 2];  // first canonical code of each length
    int32_t count_[BzMaxCodeLength + 2];  // codes of each length
    int32_t offset_[BzMaxCodeLength + 2]; // where each length starts in sorted_
    uint16_t sorted_[BzMaxAlphabet];      // symbols by length, then value
};
