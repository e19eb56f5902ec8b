// The compressed input of the byte-oriented decoders (bzip2, LZMA): buffered, bounded by the
// entry's compressed size, reporting the share read so far.
#pragma once

#include "archive/codec/deflatehelper.h"
#include "classlib/streams.h"

#include <cstdint>

class TAbCodecInput {
public:
    static constexpr int32_t BufferSize = 16384;

    // Size is the number of bytes the decoder may take from source's position; progress, when
    // set, gets the percentage read and stops the decoder by raising. Method names the data
    // in error messages.
    TAbCodecInput(TStream* source, int64_t size, TAbProgressStep progress, const char* method);

    uint8_t Byte() {
        if (pos_ == count_) Fill();
        return buffer_[pos_++];
    }
    // Bytes held that Byte returns without reading the source.
    int32_t Buffered() const { return count_ - pos_; }
    // True when every byte has been taken; may read the source to find out.
    bool AtEnd();
    // Reports 100 percent once the decoder is done.
    void Finish();

    // Damaged data: ends the entry with what is wrong, instead of reading or writing outside
    // a table.
    [[noreturn]] void Fail(const char* what) const;

private:
    bool TryFill();
    void Fill();

    TStream* source_;
    int64_t size_;
    int64_t left_;
    TAbProgressStep progress_;
    const char* method_;
    int32_t lastPercent_ = 0;
    int32_t pos_ = 0;
    int32_t count_ = 0;
    uint8_t buffer_[BufferSize];
};
