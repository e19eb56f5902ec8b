/*
 * Writes the ring buffer that Put and Copy fill: Wrap empties it each time it is full, and Finish
 * must be called last, since no destructor writes the remaining bytes.
 */
#include "archive/codec/lzma/lzmawindow.h"

#include "archive/base/errors.h"
#include "archive/codec/crc32.h"

#include <new>
#include <string>

TLzmaWindow::TLzmaWindow(TStream& out, uint32_t size) : out_(out), size_(size ? size : 1) {
    try {
        buf_.reset(new uint8_t[size_]); // not cleared: only written bytes are read back
    } catch (const std::bad_alloc&) {
        throw EAbException("Not enough memory for the LZMA dictionary of " + std::to_string(size_) +
                           " bytes");
    }
}

void TLzmaWindow::Flush() {
    const int32_t n = int32_t(pos_ - flushed_);
    if (n <= 0) return;
    AbUpdateCRCBuffer(crc_, buf_.get() + flushed_, n);
    out_.WriteBuffer(buf_.get() + flushed_, n);
    flushed_ = pos_;
}

void TLzmaWindow::Wrap() {
    // Flush needs the old pos_ and flushed_, so it precedes the resets.
    Flush();
    pos_ = 0;
    flushed_ = 0;
}

uint32_t TLzmaWindow::Finish() {
    Flush();
    return ~crc_;
}
