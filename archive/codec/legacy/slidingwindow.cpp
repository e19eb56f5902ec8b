/*
 * Holds the output in five 8 KB chunks addressed by stream position: four of history and a last
 * one that takes new bytes. Write fills the last chunk, and once it is full bsSlide passes the
 * oldest chunk to the destination and rotates the chunk pointers. Positions start at -32768, so
 * the first four slides write nothing. Flush writes the chunks still held but leaves them
 * readable.
 */
#include "archive/codec/legacy/slidingwindow.h"

#include "classlib/exceptions.h"

#include <algorithm>
#include <cstring>

// The destination is kept by reference and must outlive this stream, whose destructor may still
// write to it.
TabSlidingWindowStream::TabSlidingWindowStream(TStream& destination)
    : dest_(destination), storage_(new uint8_t[ChunkSize * ChunkCount]()) {
    for (int32_t i = 0; i < ChunkCount; ++i) chunks_[i] = storage_.get() + i * ChunkSize;
    dest_.Seek(0, soBeginning);
}

TabSlidingWindowStream::~TabSlidingWindowStream() {
    // A failing flush cannot be reported from here; callers that care flush first.
    try {
        if (dirty_) Flush();
    } catch (...) {
    }
}

void TabSlidingWindowStream::InvalidPosition() {
    throw Exception("TabSlidingWindowStream.Seek: invalid new position");
}

void TabSlidingWindowStream::CopyOut(int64_t p, uint8_t* dst, int32_t n) const {
    int64_t off = p - firstPos_;
    if (off < 0 || n < 0 || p + n > size_) InvalidPosition();
    // After a slide, neighbouring chunks need not be adjacent in memory, so each copy stops at a
    // chunk's end: 500 bytes from offset 8000 go as 192 and 308.
    while (n > 0) {
        int32_t at = int32_t(off % ChunkSize);
        int32_t take = std::min(n, ChunkSize - at);
        std::memcpy(dst, chunks_[off / ChunkSize] + at, size_t(take));
        dst += take, off += take, n -= take;
    }
}

int32_t TabSlidingWindowStream::Read(void* buffer, int32_t count) {
    int64_t pos = firstPos_ + bufPos_;
    int64_t n = std::min<int64_t>({std::max(count, 0), HistorySize, size_ - pos});
    if (n <= 0) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < n) {
        int32_t chunk = bufPos_ / ChunkSize, at = bufPos_ % ChunkSize;
        int32_t take = std::min<int32_t>(static_cast<int32_t>(n) - done, ChunkSize - at);
        std::memcpy(out + done, chunks_[chunk] + at, take);
        done += take;
        bufPos_ += take;
    }
    return done;
}

int32_t TabSlidingWindowStream::Write(const void* buffer, int32_t count) {
    // Writing can only append; after a Seek back the position must return to the end first.
    if (firstPos_ + bufPos_ != size_)
        throw Exception("TabSlidingWindowStream.Write: Not at end of stream");
    // One call takes at most 32768 bytes, so a caller with more must go by the result.
    count = std::min(std::max(count, 0), HistorySize);
    const auto* in = static_cast<const uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        int32_t take = std::min(count - done, ChunkSize - fill_);
        std::memcpy(chunks_[ChunkCount - 1] + fill_, in + done, take);
        fill_ += take;
        done += take;
        // Sliding at once keeps fill_ below ChunkSize, so the next pass has room.
        if (fill_ == ChunkSize) bsSlide();
    }
    if (done > 0) dirty_ = true;
    size_ += done;
    bufPos_ = HistorySize + fill_;
    return done;
}

int64_t TabSlidingWindowStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t pos;
    switch (origin) {
    case soBeginning: pos = offset; break;
    case soCurrent: pos = firstPos_ + bufPos_ + offset; break;
    case soEnd: pos = size_ + offset; break;
    default: throw Exception("TabSlidingWindowStream.Seek: invalid origin");
    }
    if (pos < firstPos_ || pos > size_) InvalidPosition();
    bufPos_ = static_cast<int32_t>(pos - firstPos_);
    return pos;
}

void TabSlidingWindowStream::Flush() {
    // firstPos_ moves by whole chunks, so a chunk lies either entirely before position 0, and is
    // skipped, or entirely after it.
    for (int32_t i = 0; i < ChunkCount; ++i)
        if (firstPos_ + int64_t(i) * ChunkSize >= 0) bsWriteChunk(i);
    dirty_ = false;
}

void TabSlidingWindowStream::bsSlide() {
    if (firstPos_ >= 0) bsWriteChunk(0);
    uint8_t* first = chunks_[0];
    std::memmove(chunks_, chunks_ + 1, sizeof(chunks_[0]) * (ChunkCount - 1));
    // The buffer that held the oldest chunk is reused as the new, empty last one.
    chunks_[ChunkCount - 1] = first;
    firstPos_ += ChunkSize;
    bufPos_ = HistorySize;
    fill_ = 0;
}

void TabSlidingWindowStream::bsWriteChunk(int32_t index) {
    int64_t pos = firstPos_ + int64_t(index) * ChunkSize;
    // The absolute seek lets a chunk that Flush already wrote be written again in the same place
    // when it slides out.
    if (dest_.Seek(pos, soBeginning) != pos)
        throw Exception("TabSlidingWindowStream.bsWriteChunk: seek failed");
    int32_t count = index == ChunkCount - 1 ? fill_ : ChunkSize;
    if (dest_.Write(chunks_[index], count) != count)
        throw Exception("TabSlidingWindowStream.bsWriteChunk: write failed");
}
