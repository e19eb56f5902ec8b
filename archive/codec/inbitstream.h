// Least-significant-bit-first input for the inflater: a 64 KB byte buffer handed out as bits,
// with up to 32 bits of look-ahead. A source that keeps its bytes in memory (TStream::DirectRead)
// is read in place instead, all but its last Slack bytes, unless progress is reported (which
// counts refills); those last bytes go through the buffer, which pads the end of the data.
#pragma once

#include "archive/codec/deflatehelper.h"
#include "classlib/streams.h"

#include <cstdint>
#include <memory>

class TAbDfInBitStream {
public:
    // inputLimit: the data's size, or -1; nothing past it is read. readInPlace false keeps a
    // lending source's bytes out of use, for a source that may change while they are read.
    TAbDfInBitStream(TStream* stream, int64_t inputSize, const TAbProgressStep& onProgress,
                     bool readInPlace = true, int64_t inputLimit = -1);
    // Moves the source back to the byte after the last bit consumed.
    ~TAbDfInBitStream();
    TAbDfInBitStream(const TAbDfInBitStream&) = delete;
    TAbDfInBitStream& operator=(const TAbDfInBitStream&) = delete;

    uint32_t ReadBit();
    uint32_t ReadBits(int n); // 1..16
    uint32_t PeekBits(int n); // 1..32; zero bits past the end of the data
    void DiscardBits(int n);  // 1..32, at most the last peek
    void AlignToByte();
    void ReadBuffer(void* buffer, int32_t count);
    bool ibsFillBuffer();

    // Bulk access for the fast loops (see inflate.cpp). EndBulk puts the stream into exactly
    // the state the bit-wise operations would have left after consuming the same bits. That
    // state counts whole words from where the run began, so end stops BulkRounding bytes short
    // of the data held: a reader that consumes no bits at or past end leaves the stream within
    // its bytes.
    struct Bulk {
        const uint8_t* in;
        const uint8_t* end;
        uint64_t bits;
        unsigned count;
    };
    Bulk BeginBulk();
    void EndBulk(const Bulk& b);
    static constexpr int32_t BulkRounding = 3;

    // The first refill asks for FirstRead bytes, the later ones for a whole BufferSize: a
    // small entry reads no further past its end than before, a large one takes a quarter of
    // the reads.
    static constexpr int32_t BufferSize = 65536;
    static constexpr int32_t FirstRead = 16384;
    // Zeroed bytes past the buffer, so word loads near its end never leave it; a lent source
    // keeps as many of its own past what is read in place.
    static constexpr int32_t Slack = 8;

private:
    uint32_t NextWord(const char* where);
    uint32_t LoadWord() const;
    // Bits taken from the padding that completes the last word: the data ran out.
    bool PastEnd() const {
        return FPadCount != 0 && (FBufEnd - FPadCount - FBufPos) * 8 + FBitsLeft < 0;
    }

    TStream* FStream;
    // Made at the first refill; only bytes a refill has written are read.
    std::unique_ptr<uint8_t[]> FBuffer;
    // What FBufPos and FBufEnd count from: FBuffer, or the source's lent bytes until they run
    // out (the source's position is then already past them).
    const uint8_t* FData = nullptr;
    int32_t FBufPos = 0, FBufEnd = 0;
    uint32_t FBitBuffer = 0;
    int FBitsLeft = 0;
    int FPeekCount = 0;
    int FPadCount = 0;
    TAbProgressStep FOnProgress;
    int64_t FInputSize = 0;
    int64_t FLimit = -1;
    // Bytes taken from the source, lent or read.
    int64_t FTaken = 0;
    // Where the current bulk run started.
    int32_t FBulkPos = 0;
    uint32_t FBulkBits = 0;
    int FBulkCount = 0;
};
