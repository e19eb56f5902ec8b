// Method 1, shrink: LZW with codes of 9 to 13 bits and partial clearing of the table.
#include "archive/codec/legacy/legacydecoder.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint16_t FreeCode = 0xFFFF;
constexpr int32_t ShrinkTableSize = 8193;
constexpr int32_t ShrinkMaxBits = 13;

} // namespace

void TAbUnzipHelper::uzUnShrink() {
    std::vector<uint16_t> prefix(ShrinkTableSize, FreeCode);
    std::vector<uint8_t> suffix(ShrinkTableSize, 0);
    std::vector<uint8_t> stack(ShrinkTableSize);
    for (int32_t c = 0; c < 256; ++c) {
        prefix[c] = 0;
        suffix[c] = static_cast<uint8_t>(c);
    }
    int codeSize = 9;
    int32_t nextFree = 257;

    // Frees the codes below the next free code that no code there continues (the leaves).
    // hasChild covers every 16-bit prefix, so free entries need no test.
    std::unique_ptr<uint8_t[]> hasChild; // only entries below 8193 are ever read
    auto partialClear = [&] {
        if (!hasChild) hasChild.reset(new uint8_t[65536]);
        std::memset(hasChild.get(), 0, ShrinkTableSize);
        for (int32_t c = 257; c < nextFree; ++c) hasChild[prefix[c]] = 1;
        for (int32_t c = 257; c < nextFree; ++c) prefix[c] = hasChild[c] ? prefix[c] : FreeCode;
        nextFree = 257;
        while (nextFree < 8192 && prefix[nextFree] != FreeCode) ++nextFree;
    };

    int32_t code = static_cast<int32_t>(uzReadBits(codeSize));
    if (eof_) return;
    int32_t oldCode = code;
    uint8_t lastChar = static_cast<uint8_t>(code);
    uzWriteByte(lastChar);

    while (!eof_) {
        code = static_cast<int32_t>(uzReadBits(codeSize));
        while (code == 256 && !eof_) {
            uint32_t sub = uzReadBits(codeSize);
            if (eof_) break;
            if (sub == 1) {
                if (codeSize == ShrinkMaxBits) uzBadData("shrink code size above 13 bits");
                ++codeSize;
            } else if (sub == 2) {
                partialClear();
            }
            code = static_cast<int32_t>(uzReadBits(codeSize));
        }
        if (eof_) break;
        int32_t inCode = code;

        // The string is built backwards from the top of the stack, then written in order.
        int32_t sp = ShrinkTableSize;
        if (prefix[code] == FreeCode) {
            stack[--sp] = lastChar;
            code = oldCode;
        }
        while (code >= 257) {
            // A chain longer than the table can only come from a loop in damaged data.
            if (sp <= 1) uzBadData("shrink code chain loops");
            if (prefix[code] == FreeCode) {
                stack[--sp] = lastChar;
                code = oldCode;
            } else {
                stack[--sp] = suffix[code];
                code = prefix[code];
            }
        }
        lastChar = suffix[code];
        stack[--sp] = lastChar;
        uzWriteBytes(&stack[sp], ShrinkTableSize - sp);

        if (nextFree < 8192) {
            prefix[nextFree] = static_cast<uint16_t>(oldCode);
            suffix[nextFree] = lastChar;
            do ++nextFree;
            while (nextFree < 8192 && prefix[nextFree] != FreeCode);
        }
        oldCode = inCode;
    }
}
