/*
 * Builds canonical Huffman tables from code lengths and decodes the codes too long for the fast
 * table. Build must run before DecodeLong, which reads first_, offset_, count_ and sorted_. Short
 * codes are meant to be found in fast_.
 */
#include "archive/codec/bzip2/bzhuffman.h"

#include <cstring>

void TBzHuffman::Build(const uint8_t* lengths, int count, const TAbCodecInput& in) {
    std::memset(count_, 0, sizeof count_);
    // Lengths must run from 1 to BzMaxCodeLength; next below has no start for 0.
    for (int i = 0; i < count; i++) count_[lengths[i]]++;
    int32_t code = 0, at = 0;
    for (int len = 1; len <= BzMaxCodeLength; len++) {
        first_[len] = code;
        offset_[len] = at;
        code += count_[len];
        at += count_[len];
        // Three codes of length 1 give 3 > 2: more than one bit can tell apart.
        if (code > (1 << len)) in.Fail("over-subscribed Huffman code");
        code <<= 1;
    }
    int32_t next[BzMaxCodeLength + 1];
    for (int len = 1; len <= BzMaxCodeLength; len++) next[len] = offset_[len];
    for (int i = 0; i < count; i++) sorted_[next[lengths[i]]++] = uint16_t(i);

    std::memset(fast_, 0, sizeof fast_);
    for (int len = 1; len <= FastBits; len++) {
        const int span = 1 << (FastBits - len);
        for (int k = 0; k < count_[len]; k++) {
            const int symbol = sorted_[offset_[len] + k];
            const uint16_t e = uint16_t(len << 9 | symbol);
            const int start = (first_[len] + k) << (FastBits - len);
            // A code two bits shorter than FastBits fills four entries, one for each value of the
            // bits after it.
            for (int j = 0; j < span; j++) fast_[start + j] = e;
        }
    }
}

int TBzHuffman::DecodeLong(uint32_t window, int& length) const {
    for (int len = FastBits + 1; len <= BzMaxCodeLength; len++) {
        const int32_t code = int32_t(window >> (BzMaxCodeLength - len));
        const int32_t index = code - first_[len];
        if (index >= 0 && index < count_[len]) {
            length = len;
            return sorted_[offset_[len] + index];
        }
    }
    // No code matches, and length is left unchanged.
    return -1;
}
