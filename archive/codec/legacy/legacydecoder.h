// Decoders of the zip methods older than deflate: shrink (1), reduce (2-5) and implode (6).
#pragma once

#include "archive/base/types.h"
#include "archive/codec/legacy/slidingwindow.h"
#include "classlib/streams.h"

#include <cstdint>
#include <functional>
#include <memory>

class TAbZDecoder;

// Reports the entry's percentage; setting Abort ends the entry with EAbUserAbort.
using TAbUnzipProgressRoute = std::function<void(uint8_t Progress, bool& Abort)>;

class TAbUnzipHelper {
public:
    static constexpr int32_t InBufferSize = 4096;
    static constexpr int32_t OutBufferSize = 32768;

    // Source gives the entry's compressed bytes; an entry that crosses volumes comes from a
    // source that follows them.
    TAbUnzipHelper(TStream* Source, TAbZDecoder* Decoder, TStream* Destination);
    virtual ~TAbUnzipHelper();
    TAbUnzipHelper(const TAbUnzipHelper&) = delete;
    TAbUnzipHelper& operator=(const TAbUnzipHelper&) = delete;

    // Decodes the entry into the destination and returns the CRC-32 of what it wrote.
    uint32_t Execute();

    // The entry as its directory record describes it: method and sizes, and for implode the
    // dictionary size and tree count its record derives from its flags.
    void SetEntry(uint8_t method, int64_t compressedSize, uint32_t uncompressedSize,
                  TAbZipDictionarySize dictionarySize, uint8_t treeCount);

    // Entry data, set from the central directory before Execute.
    uint8_t CompressionMethod = 8;
    int64_t CompressedSize = 0;
    int32_t UnCompressedSize = 0;
    TAbZipDictionarySize DictionarySize = dsInvalid;
    uint8_t ShannonFanoTreeCount = 0;

    TAbUnzipProgressRoute OnProgress;

protected:
    virtual void DoProgress(uint8_t Progress, bool& Abort);

private:
    struct TAbSfTree;

    void uzReadNextPrim();
    // Bits are taken least significant first from a 64-bit reserve. The reserve is topped up
    // from the input buffer freely; the source is read only when the buffer is spent and
    // more bits are needed, so the end of input is noticed exactly where a byte-at-a-time
    // reader would notice it (and then repeats the last byte).
    void uzTopUp() {
        while (bitCount_ <= 56 && inPos_ < inCount_) {
            bitBuf_ |= uint64_t(inBuf_[inPos_++]) << bitCount_;
            bitCount_ += 8;
        }
    }
    void uzNeedBits(int n) {
        if (bitCount_ >= n) return;
        uzTopUp();
        while (bitCount_ < n) {
            uzReadNextPrim();
            if (eof_) {
                bitBuf_ |= uint64_t(curByte_) << bitCount_;
                bitCount_ += 8;
            }
            uzTopUp();
        }
    }
    uint32_t uzReadBits(int n) {
        uzNeedBits(n);
        uint32_t r = uint32_t(bitBuf_) & ((1u << n) - 1);
        bitBuf_ >>= n;
        bitCount_ -= n;
        return r;
    }
    uint32_t uzReadBit() { return uzReadBits(1); }
    void uzWriteByte(uint8_t b) {
        outBuf_[outCount_++] = b;
        if (outCount_ == OutBufferSize || total_ + outCount_ == UnCompressedSize) uzFlushOutBuf();
    }
    void uzWriteBytes(const uint8_t* p, int32_t count);
    void uzFlushOutBuf();
    void uzCopyBack(int64_t from, int32_t length);

    // Damaged data: ends the entry instead of reading or writing outside a table.
    [[noreturn]] static void uzBadData(const char* what);

    void uzUnShrink();
    void uzUnReduce();
    void uzUnImplode();
    void uzReadTree(TAbSfTree& tree, int32_t count);
    int32_t uzDecodeSymbol(const TAbSfTree& tree);

    TStream* source_;
    TAbZDecoder* decoder_;
    TStream* dest_;
    TStream* writer_ = nullptr;
    std::unique_ptr<TabSlidingWindowStream> window_;

    uint8_t inBuf_[InBufferSize];
    int32_t inPos_ = 0;
    int32_t inCount_ = 0;
    int64_t bytesLeft_ = 0;
    bool eof_ = false;
    uint8_t curByte_ = 0; // the last byte taken from the source
    uint64_t bitBuf_ = 0;
    int bitCount_ = 0;

    std::unique_ptr<uint8_t[]> outBuf_;
    int32_t outCount_ = 0;
    int64_t total_ = 0;
    uint32_t crc_ = 0xFFFFFFFF;
    uint8_t lastPercent_ = 0;
};
