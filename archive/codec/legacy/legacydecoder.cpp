// The frame the legacy methods share: input bits, buffered output with the CRC, copies from
// the history; and the choice of method.
#include "archive/codec/legacy/legacydecoder.h"

#include "archive/base/errors.h"
#include "archive/base/utils.h"
#include "archive/codec/crc32.h"
#include "archive/codec/zipcrypt.h"

#include <algorithm>
#include <cstring>
#include <string>

// Damaged legacy data: ends the entry instead of reading or writing outside a table.
void TAbUnzipHelper::uzBadData(const char* what) {
    throw EAbException(std::string("Invalid compressed data: ") + what);
}

TAbUnzipHelper::TAbUnzipHelper(TStream* Source, TAbZDecoder* Decoder, TStream* Destination)
    : source_(Source), decoder_(Decoder), dest_(Destination), outBuf_(new uint8_t[OutBufferSize]) {
    CompressedSize = Source ? Source->Size() : 0;
}

TAbUnzipHelper::~TAbUnzipHelper() = default;

void TAbUnzipHelper::SetEntry(uint8_t method, int64_t compressedSize, uint32_t uncompressedSize,
                              TAbZipDictionarySize dictionarySize, uint8_t treeCount) {
    CompressionMethod = method;
    CompressedSize = compressedSize;
    UnCompressedSize = static_cast<int32_t>(uncompressedSize);
    DictionarySize = dictionarySize;
    ShannonFanoTreeCount = treeCount;
}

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
    // Where the source ends, fewer bytes come back; none while bytes are owed is an error.
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(bytesLeft_, InBufferSize));
    const int32_t got = source_->Read(inBuf_, want);
    if (got <= 0) throw EAbReadError();
    if (decoder_) decoder_->DecodeBuffer(inBuf_, got);
    bytesLeft_ -= got;
    eof_ = false;
    inCount_ = got;
    inPos_ = 0;
}

void TAbUnzipHelper::uzFlushOutBuf() {
    if (outCount_ > 0) {
        writer_->WriteBuffer(outBuf_.get(), outCount_);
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
