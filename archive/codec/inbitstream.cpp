#include "archive/codec/inbitstream.h"

#include "archive/codec/inflateerrors.h"
#include "classlib/exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Lent bytes are counted in 32 bits; a source longer than this goes on through the buffer.
constexpr int64_t MaxLent = int64_t(1) << 30;

const char* const kNoMoreReadBit = "no more compressed data in stream [TAbDfInBitStream.ReadBit]";
const char* const kNoMoreReadBits = "no more compressed data in stream [TAbDfInBitStream.ReadBits]";
const char* const kNoMoreDiscardBits =
    "no more compressed data in stream [TAbDfInBitStream.DiscardBits]";
const char* const kNoMoreReadBuffer =
    "no more compressed data in stream [TAbDfInBitStream.ReadBuffer]";
} // namespace

TAbDfInBitStream::TAbDfInBitStream(TStream* stream, int64_t inputSize,
                                   const TAbProgressStep& onProgress, bool readInPlace,
                                   int64_t inputLimit)
    : FStream(stream), FLimit(inputLimit) {
    Assert(stream != nullptr,
           "TAbDfInBitStream.Create: Cannot create a bit stream wrapping a nil stream");
    if (onProgress && inputSize > 0) {
        FOnProgress = onProgress;
        FInputSize = inputSize;
        return;
    }
    // Read in place: the fast loop then runs through the whole input, with no refill copies
    // and no symbol-wise stretch at each buffer's end. Left at the source are the last Slack
    // bytes, which ibsFillBuffer takes at the end as from any other source, so the bytes after
    // the lent ones are readable and the end of the data is padded as usual.
    int64_t available = 0;
    const uint8_t* lent = readInPlace ? stream->DirectRead(available) : nullptr;
    if (FLimit >= 0) available = std::min(available, FLimit);
    if (!lent || available <= Slack) return;
    const int64_t n = std::min(available - Slack, MaxLent);
    FData = lent;
    FBufEnd = static_cast<int32_t>(n);
    FTaken = n;
    FStream->Seek(n, soCurrent);
}

TAbDfInBitStream::~TAbDfInBitStream() {
    int64_t pos = FStream->Position();
    // Padding never came from the source, so it is added back before the unread bytes are
    // subtracted. A partly consumed byte counts as consumed: 13 bits left give back one byte.
    FStream->Seek(pos + FPadCount - (FBufEnd - FBufPos) - FBitsLeft / 8, soBeginning);
}

bool TAbDfInBitStream::ibsFillBuffer() {
    if (FPadCount != 0) {
        // The source has ended before: of what is held, only the bytes before the padding
        // are data, and with none left there is nothing to refill.
        if (FBufEnd - FPadCount <= FBufPos) return false;
        FBufEnd -= FPadCount;
        FPadCount = 0;
    }
    int32_t held = FBufEnd - FBufPos;
    Assert(held >= 0 && held < 4,
           "TAbDfInBitStream.ibsFillBuffer: the buffer should be almost empty");
    int32_t size = BufferSize;
    if (!FBuffer) {
        FBuffer.reset(new uint8_t[BufferSize + Slack]);
        size = FirstRead;
    }
    // From the lent bytes, if any, on to the buffer for good.
    if (held > 0) std::memmove(FBuffer.get(), FData + FBufPos, static_cast<size_t>(held));
    FData = FBuffer.get();
    // A source may hand out fewer bytes than asked before its end (a pipe, a slow device):
    // only a read of none ends it.
    int32_t want = size - held;
    // Nothing past the stated size is the data's: reading on would only take bytes that are put
    // back, and from a set of volumes, ask for the next one first.
    bool last = false;
    if (FLimit >= 0 && FLimit - FTaken <= want) {
        want = static_cast<int32_t>(std::max<int64_t>(FLimit - FTaken, 0));
        last = true;
    }
    int32_t got = 0;
    while (got < want) {
        const int32_t n = FStream->Read(FBuffer.get() + held + got, want - got);
        if (n <= 0) break;
        got += n;
    }
    FTaken += got;
    FBufPos = 0;
    FBufEnd = held + got;
    if (FBufEnd == 0) return false;
    // At the end of the source, complete the last word at once, so that no word is ever taken
    // from past the bytes held. The padding reads as zero bits but is not data (PastEnd).
    if ((last || got < want) && FBufEnd % 4 != 0) {
        FPadCount = 4 - FBufEnd % 4;
        std::memset(FBuffer.get() + FBufEnd, 0, static_cast<size_t>(FPadCount));
        FBufEnd += FPadCount;
    }
    // Bytes past the end stay zero for word loads near it.
    std::memset(FBuffer.get() + FBufEnd, 0, Slack);
    if (FOnProgress)
        FOnProgress(
            static_cast<int32_t>(std::nearbyint(double(FTaken) * 100.0 / double(FInputSize))));
    return true;
}

uint32_t TAbDfInBitStream::LoadWord() const {
    const uint8_t* p = FData + FBufPos;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The next 32-bit word, refilling first when fewer than 4 bytes remain.
uint32_t TAbDfInBitStream::NextWord(const char* where) {
    if (FBufEnd - FBufPos < 4 && !ibsFillBuffer()) throw EAbInternalInflateError(where);
    uint32_t w = LoadWord();
    FBufPos += 4;
    return w;
}

uint32_t TAbDfInBitStream::ReadBit() {
    if (FBitsLeft == 0) {
        FBitBuffer = NextWord(kNoMoreReadBit);
        FBitsLeft = 32;
    }
    uint32_t bit = FBitBuffer & 1;
    FBitBuffer >>= 1;
    --FBitsLeft;
    if (PastEnd()) throw EAbInternalInflateError(kNoMoreReadBit);
    return bit;
}

uint32_t TAbDfInBitStream::ReadBits(int n) {
    if (n < 1 || n > 16)
        throw EAbInternalInflateError(
            "count of bits must be between 1 and 16 inclusive [TAbDfInBitStream.ReadBits]");
    uint32_t r;
    if (n <= FBitsLeft) {
        r = FBitBuffer & ((1u << n) - 1);
        FBitBuffer >>= n;
        FBitsLeft -= n;
    } else {
        int k = n - FBitsLeft;
        uint32_t w = NextWord(kNoMoreReadBits);
        r = FBitBuffer | (w & ((1u << k) - 1)) << FBitsLeft;
        FBitBuffer = static_cast<uint32_t>(uint64_t(w) >> k);
        FBitsLeft = 32 - k;
    }
    if (PastEnd()) throw EAbInternalInflateError(kNoMoreReadBits);
    return r;
}

uint32_t TAbDfInBitStream::PeekBits(int n) {
    Assert(n >= 1 && n <= 32,
           "TAbDfInBitStream.PeekBits: count of bits must be between 1 and 32 inclusive");
    FPeekCount = n;
    uint64_t mask = (uint64_t(1) << n) - 1;
    if (n <= FBitsLeft) return static_cast<uint32_t>(FBitBuffer & mask);
    uint32_t w = 0;
    // The word is only looked at; FBufPos stays put until DiscardBits takes it. At the end of the
    // data w stays 0.
    if (FBufEnd - FBufPos >= 4 || ibsFillBuffer()) w = LoadWord();
    return static_cast<uint32_t>((FBitBuffer | uint64_t(w) << FBitsLeft) & mask);
}

void TAbDfInBitStream::DiscardBits(int n) {
    if (n < 1 || n > 32)
        throw EAbInternalInflateError(
            "count of bits must be between 1 and 32 inclusive [TAbDfInBitStream.DiscardBits]");
    Assert(n <= FPeekCount, "TAbDfInBitStream.DiscardBits: discarding more bits than peeked");
    FPeekCount = 0;
    if (n <= FBitsLeft) {
        FBitBuffer = static_cast<uint32_t>(uint64_t(FBitBuffer) >> n);
        FBitsLeft -= n;
        if (PastEnd()) throw EAbInternalInflateError(kNoMoreDiscardBits);
        return;
    }
    // Bits are needed from past the last word held: none, or only padding, is left.
    if (FBufEnd - FPadCount <= FBufPos) throw EAbInternalInflateError(kNoMoreDiscardBits);
    // The peek before has refilled, so a whole word (perhaps padded) is here.
    uint32_t w = LoadWord();
    FBufPos += 4;
    if (FBufPos > FBufEnd) FBufPos = FBufEnd;
    int k = n - FBitsLeft;
    FBitBuffer = static_cast<uint32_t>(uint64_t(w) >> k);
    FBitsLeft = 32 - k;
    if (PastEnd()) throw EAbInternalInflateError(kNoMoreDiscardBits);
}

void TAbDfInBitStream::AlignToByte() {
    // Words hold whole bytes, so the remainder is what is left of the current byte: of 13 bits, 5
    // go.
    int drop = FBitsLeft % 8;
    FBitBuffer >>= drop;
    FBitsLeft -= drop;
}

void TAbDfInBitStream::ReadBuffer(void* buffer, int32_t count) {
    Assert(FBitsLeft % 8 == 0, "TAbDfInBitStream.ReadBuffer. cannot read a buffer unless the "
                               "stream is byte-aligned");
    // Past the end only the padding is left, which is not data.
    if (FPadCount != 0 && (FBufEnd - FPadCount - FBufPos) + FBitsLeft / 8 < count)
        throw EAbInternalInflateError(kNoMoreReadBuffer);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    while (FBitsLeft > 0 && count > 0) {
        *out++ = static_cast<uint8_t>(FBitBuffer);
        FBitBuffer >>= 8;
        FBitsLeft -= 8;
        --count;
    }
    while (count > 0) {
        if (FBufPos == FBufEnd && !ibsFillBuffer())
            throw EAbInternalInflateError(kNoMoreReadBuffer);
        if (FPadCount != 0 && FBufEnd - FPadCount - FBufPos < count)
            throw EAbInternalInflateError(kNoMoreReadBuffer);
        int32_t n = FBufEnd - FBufPos;
        if (n > count) n = count;
        std::memcpy(out, FData + FBufPos, static_cast<size_t>(n));
        out += n;
        FBufPos += n;
        count -= n;
    }
    if (FBitsLeft == 0) FBitBuffer = 0;
}

TAbDfInBitStream::Bulk TAbDfInBitStream::BeginBulk() {
    FBulkPos = FBufPos;
    FBulkBits = FBitBuffer;
    FBulkCount = FBitsLeft;
    FPeekCount = 0;
    // The padding is not data: bulk readers stop short of it, and the bit-wise way finds the end.
    const int32_t end = std::max(FBufPos, FBufEnd - FPadCount - BulkRounding);
    return Bulk{FData + FBufPos, FData + end, FBitBuffer, unsigned(FBitsLeft)};
}

void TAbDfInBitStream::EndBulk(const Bulk& b) {
    // Bits consumed since BeginBulk, then the word-at-a-time state that gives the same.
    int64_t used = (b.in - (FData + FBulkPos)) * 8 - int64_t(b.count) + FBulkCount;
    if (used <= FBulkCount) {
        FBufPos = FBulkPos;
        FBitBuffer = static_cast<uint32_t>(uint64_t(FBulkBits) >> used);
        FBitsLeft = FBulkCount - static_cast<int>(used);
        return;
    }
    int64_t extra = used - FBulkCount;
    int64_t words = (extra + 31) / 32;
    FBufPos = FBulkPos + static_cast<int32_t>(words * 4);
    Assert(FBufPos <= FBufEnd, "TAbDfInBitStream.EndBulk: bits consumed past the bytes held");
    FBitsLeft = static_cast<int>(words * 32 - extra);
    const uint8_t* p = FData + FBufPos - 4;
    uint32_t w = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    FBitBuffer = FBitsLeft ? w >> (32 - FBitsLeft) : 0;
}
