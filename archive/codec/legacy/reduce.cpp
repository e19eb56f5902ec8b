// Methods 2 to 5, reduce: follower sets, then run-length expansion with factor 1 to 4.
#include "archive/codec/legacy/legacydecoder.h"

#include "archive/base/errors.h"

// Reads all 256 follower sets, then feeds each decoded symbol to a small state machine: 0 is plain
// output, 1 follows the escape byte 144, 2 waits for an extra length byte, 3 waits for the low
// distance byte.
void TAbUnzipHelper::uzUnReduce() {
    const int factor = CompressionMethod - 1;
    if (factor < 1 || factor > 4) throw EAbZipInvalidFactor();
    const uint32_t lengthMask = 0x7Fu >> (factor - 1);
    const uint32_t highMask = (1u << factor) - 1;

    uint8_t followers[256][32] = {};
    uint8_t setSize[256];
    uint8_t indexBits[256];
    for (int32_t x = 255; x >= 0; --x) {
        uint32_t n = uzReadBits(6);
        if (n > 32) uzBadData("follower set larger than 32");
        setSize[x] = static_cast<uint8_t>(n);
        // An index takes the bits that n - 1 needs, but at least one: 5 followers take 3 bits, a
        // single follower still takes 1.
        int bits = 1;
        while (n > 1 && (1u << bits) < n) ++bits;
        indexBits[x] = static_cast<uint8_t>(bits);
        for (uint32_t i = 0; i < n; ++i) followers[x][i] = static_cast<uint8_t>(uzReadBits(8));
    }

    uint8_t last = 0;
    int state = 0;
    uint32_t v = 0, length = 0;
    while (!eof_ && total_ + outCount_ < UnCompressedSize) {
        uint32_t c;
        if (setSize[last] == 0 || uzReadBit())
            c = uzReadBits(8);
        else
            c = followers[last][uzReadBits(indexBits[last])];
        // Every symbol selects the next follower set, even a length or distance byte that is not
        // output itself.
        last = static_cast<uint8_t>(c);
        if (eof_) break;
        switch (state) {
        case 0:
            if (c == 144)
                state = 1;
            else
                uzWriteByte(static_cast<uint8_t>(c));
            break;
        case 1:
            if (c == 0) {
                uzWriteByte(144);
                state = 0;
            } else {
                v = c;
                length = v & lengthMask;
                state = length == lengthMask ? 2 : 3;
            }
            break;
        case 2:
            length += c;
            state = 3;
            break;
        default: {
            // With factor 2, v = 0xC5 and c = 10 give distance 3 * 256 + 10 + 1 = 779 and length 5
            // + 3 = 8.
            uint32_t distance = ((v >> (8 - factor)) & highMask) * 256 + c + 1;
            uzCopyBack(total_ + outCount_ - distance, static_cast<int32_t>(length + 3));
            state = 0;
            break;
        }
        }
    }
}
