// The LZMA output window: the dictionary the matches copy from, written out as it fills, with
// the CRC-32 of what it wrote.
#pragma once

#include "classlib/streams.h"

#include <cstdint>
#include <memory>

class TLzmaWindow {
public:
    // size bytes of history, at least 1; may raise when there is not enough memory.
    TLzmaWindow(TStream& out, uint32_t size);

    uint32_t Size() const { return size_; }
    int64_t Total() const { return total_; }

    void Put(uint8_t b) {
        buf_[pos_++] = b;
        total_++;
        if (pos_ == size_) Wrap();
    }
    // The byte dist back (1: the last one); dist within the history.
    uint8_t Back(uint32_t dist) const {
        return buf_[dist <= pos_ ? pos_ - dist : size_ - dist + pos_];
    }
    // Appends len bytes copied from dist back, which may overlap what they write.
    void Copy(uint32_t dist, uint32_t len) {
        uint32_t src = dist <= pos_ ? pos_ - dist : size_ - dist + pos_;
        while (len > 0) {
            uint32_t n = len;
            if (n > size_ - pos_) n = size_ - pos_;
            if (n > size_ - src) n = size_ - src;
            uint8_t* d = buf_.get() + pos_;
            const uint8_t* s = buf_.get() + src;
            for (uint32_t i = 0; i < n; i++) d[i] = s[i];
            pos_ += n;
            src += n;
            len -= n;
            total_ += n;
            if (src == size_) src = 0;
            if (pos_ == size_) Wrap();
        }
    }
    // Writes what is not yet written; returns the CRC-32 of all output, complemented.
    uint32_t Finish();

private:
    void Flush();
    void Wrap();

    TStream& out_;
    std::unique_ptr<uint8_t[]> buf_;
    uint32_t size_;
    uint32_t pos_ = 0;
    uint32_t flushed_ = 0;
    int64_t total_ = 0;
    uint32_t crc_ = 0xFFFFFFFF;
};
