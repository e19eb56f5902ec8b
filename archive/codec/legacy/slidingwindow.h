// Output stream for the legacy decoders: keeps the last 32 KB in memory so that matches can
// read them back, and passes older data to the destination in 8 KB chunks.
#pragma once

#include "classlib/streams.h"

#include <cstdint>
#include <memory>

class TabSlidingWindowStream : public TStream {
public:
    static constexpr int32_t ChunkSize = 8192;
    static constexpr int32_t ChunkCount = 5;
    static constexpr int32_t HistorySize = ChunkSize * (ChunkCount - 1);

    explicit TabSlidingWindowStream(TStream& destination);
    ~TabSlidingWindowStream() override;
    TabSlidingWindowStream(const TabSlidingWindowStream&) = delete;
    TabSlidingWindowStream& operator=(const TabSlidingWindowStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return size_; }
    void Flush();

    // The byte at stream position p without moving the stream; p must lie between the first
    // chunk's position and the stream size, as for Seek. Positions below 0 read as 0.
    uint8_t ByteAt(int64_t p) const {
        int64_t off = p - firstPos_;
        if (off < 0 || p >= size_) InvalidPosition();
        return chunks_[off / ChunkSize][off % ChunkSize];
    }

    // Copies n bytes from stream position p on, with the same bounds as ByteAt.
    void CopyOut(int64_t p, uint8_t* dst, int32_t n) const;

private:
    void bsSlide();
    void bsWriteChunk(int32_t index);
    [[noreturn]] static void InvalidPosition();

    TStream& dest_;
    std::unique_ptr<uint8_t[]> storage_;
    uint8_t* chunks_[ChunkCount];
    int64_t firstPos_ = -HistorySize; // stream position of chunk 0's first byte
    int32_t bufPos_ = HistorySize;    // current position within the five chunks
    int32_t fill_ = 0;                // bytes in the last chunk
    int64_t size_ = 0;
    bool dirty_ = false;
};
