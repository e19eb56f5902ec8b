#include "unziphelper.h"

#include "crc32.h"
#include "errors.h"
#include "utils.h"
#include "zipcrypt.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Damaged legacy data: ends the entry instead of reading or writing outside a table.
[[noreturn]] void uzBadData(const char* what) {
    throw EAbException(std::string("Invalid compressed data: ") + what);
}

constexpr uint16_t FreeCode = 0xFFFF;
constexpr int32_t ShrinkTableSize = 8193;
constexpr int32_t ShrinkMaxBits = 13;

} // namespace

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

TAbUnzipHelper::TAbUnzipHelper(TStream*& Source, TAbZDecoder* Decoder, TStream* Destination)
    : source_(Source), decoder_(Decoder), dest_(Destination), outBuf_(new uint8_t[OutBufferSize]) {
    CompressedSize = Source ? Source->Size() : 0;
}

TAbUnzipHelper::~TAbUnzipHelper() = default;

void TAbUnzipHelper::DoProgress(uint8_t Progress, bool& Abort) {
    if (OnProgress) OnProgress(Progress, Abort);
}

uint32_t TAbUnzipHelper::Execute() {
    bitBuf_ = 0;
    bitCount_ = 0;
    curByte_ = 0;
    inCount_ = 0;
    inPos_ = 0;
    outCount_ = 0;
    total_ = 0;
    eof_ = false;
    if (CompressionMethod >= 2 && CompressionMethod <= 6) {
        window_ = std::make_unique<TabSlidingWindowStream>(*dest_);
        writer_ = window_.get();
    } else {
        writer_ = dest_;
    }
    bytesLeft_ = CompressedSize;
    try {
        if (decoder_) {
            decoder_->ReadEncryptionHeader();
            bytesLeft_ -= 12;
        }
        switch (CompressionMethod) {
        case 1: uzUnShrink(); break;
        case 2:
        case 3:
        case 4:
        case 5: uzUnReduce(); break;
        case 6: uzUnImplode(); break;
        default: throw EAbZipInvalidMethod();
        }
    } catch (...) {
        // The first failure is the one to report; what the cleanup meets is dropped.
        try {
            uzFlushOutBuf();
            if (window_) window_->Flush();
        } catch (...) {
        }
        window_.reset();
        throw;
    }
    uzFlushOutBuf();
    if (window_) {
        window_->Flush();
        window_.reset();
    }
    return ~crc_;
}

void TAbUnzipHelper::uzReadNextPrim() {
    if (bytesLeft_ <= 0) {
        eof_ = true;
        if (inCount_ > 0) curByte_ = inBuf_[inCount_ - 1];
        inPos_ = inCount_ + 1;
        return;
    }
    if (Spanned && source_->Position() >= source_->Size()) {
        ++CurrentDisk;
        if (!dynamic_cast<TFileStream*>(source_)) throw EAbZipBadSpanStream();
        bool abort = false;
        if (OnRequestNthImage) OnRequestNthImage(CurrentDisk, source_, abort);
    }
    int32_t want = static_cast<int32_t>(std::min<int64_t>(bytesLeft_, InBufferSize));
    int64_t avail = source_->Size() - source_->Position();
    if (avail < want) want = static_cast<int32_t>(std::max<int64_t>(avail, 0));
    int32_t got = want > 0 ? source_->Read(inBuf_, want) : 0;
    if (got <= 0) throw EAbReadError();
    if (decoder_) decoder_->DecodeBuffer(inBuf_, got);
    bytesLeft_ -= got;
    eof_ = false;
    inCount_ = got;
    inPos_ = 0;
}

void TAbUnzipHelper::uzFlushOutBuf() {
    if (outCount_ > 0) {
        writer_->Write(outBuf_.get(), outCount_);
        total_ += outCount_;
        AbUpdateCRCBuffer(crc_, outBuf_.get(), outCount_);
        outCount_ = 0;
    }
    uint8_t percent = AbPercentage(static_cast<int32_t>(total_), UnCompressedSize);
    if (percent != lastPercent_) {
        bool abort = false;
        DoProgress(percent, abort);
        lastPercent_ = percent;
        if (abort) throw EAbUserAbort();
    }
}

// Writes count bytes as uzWriteByte would, in one copy when no flush falls inside them.
void TAbUnzipHelper::uzWriteBytes(const uint8_t* p, int32_t count) {
    int64_t room = OutBufferSize - outCount_;
    int64_t toSize = UnCompressedSize - (total_ + outCount_);
    if (count < room && (toSize <= 0 || count < toSize)) {
        std::memcpy(outBuf_.get() + outCount_, p, size_t(count));
        outCount_ += count;
        return;
    }
    for (int32_t i = 0; i < count; ++i) uzWriteByte(p[i]);
}

// Copies length bytes of earlier output starting at absolute position from. Positions
// before the output's start give zeros; the rest comes from the output buffer or the
// window's history, never through the stream's seek and read.
void TAbUnzipHelper::uzCopyBack(int64_t from, int32_t length) {
    for (; length > 0 && from < 0; --length, ++from) uzWriteByte(0);
    if (length <= 0) return;
    int64_t room = OutBufferSize - outCount_;
    int64_t toSize = UnCompressedSize - (total_ + outCount_);
    if (length < room && (toSize <= 0 || length < toSize)) {
        // No flush falls inside: copy straight into the output buffer.
        uint8_t* dst = outBuf_.get() + outCount_;
        outCount_ += length;
        if (from < total_) {
            int32_t n = int32_t(std::min<int64_t>(length, total_ - from));
            window_->CopyOut(from, dst, n);
            dst += n, from += n, length -= n;
        }
        const uint8_t* src = outBuf_.get() + (from - total_);
        if (dst - src >= length)
            std::memcpy(dst, src, size_t(length));
        else
            for (int32_t i = 0; i < length; ++i) dst[i] = src[i]; // overlapping: repeats
        return;
    }
    for (; length > 0; --length, ++from) {
        uint8_t b = from >= total_ ? outBuf_[from - total_] : window_->ByteAt(from);
        uzWriteByte(b);
    }
}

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
            uint32_t distance = ((v >> (8 - factor)) & highMask) * 256 + c + 1;
            uzCopyBack(total_ + outCount_ - distance, static_cast<int32_t>(length + 3));
            state = 0;
            break;
        }
        }
    }
}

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
