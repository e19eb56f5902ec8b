/*
 * Collects inflated bytes at FCurrent, where later matches copy from them, and passes them on with
 * a running checksum. Reaching FWritePoint hands SlideSize bytes to the stream and moves the rest
 * to the front. If the destination lends its own memory, the output is built there and a write
 * point only advances the checksum, until the final flush or LeaveDirect ends that mode. A full
 * flush empties the history, so it belongs after the last byte.
 */
#include "archive/codec/outwindow.h"

#include "archive/codec/crc32.h"
#include "archive/codec/inflateerrors.h"

#include <algorithm>
#include <cstring>

namespace {
// The longest deflate64 match is 65538 bytes; with that much room past the write point,
// and sliding until the position is below it again, no match can run off the buffer.
constexpr int32_t MaxMatch64 = 65538;
constexpr int32_t MaxMatch(bool deflate64) {
    return deflate64 ? MaxMatch64 : 258;
}
} // namespace

TAbDfOutputWindow::TAbDfOutputWindow(TStream* stream, TStream* /*log*/, bool testOnly,
                                     int32_t partSize, bool useCRC32, bool useDeflate64,
                                     int64_t expectedSize)
    : FStream(stream), FTestOnly(testOnly), FUseCRC32(useCRC32), FUseDeflate64(useDeflate64) {
    FWritePoint = WritePointFor(useDeflate64);
    // Capped at the write point, so AfterAdd meets the part size before it slides and lowers
    // FCurrent; 0 turns the check off.
    FPartSize = partSize <= 0 ? 0 : partSize > FWritePoint ? FWritePoint : partSize;
    FChecksum = useCRC32 ? 0xFFFFFFFFu : 1u;
    if (!testOnly && FPartSize == 0 && expectedSize >= 0 && expectedSize <= DirectLimit) {
        // The write point just past the declared size: an output of exactly that size never
        // reaches it.
        const int32_t writePoint = static_cast<int32_t>(expectedSize) + 1;
        FBuf = stream->BeginDirectWrite(writePoint + MaxMatch(useDeflate64) + CopySlack);
        if (FBuf) {
            FDirect = true;
            FDirectEnd = writePoint;
            // With 1,000,000 bytes declared, FDirectEnd is 1,000,001 and the first stop is at
            // 262144.
            FWritePoint = std::min(writePoint, SlideSize);
            return;
        }
    }
    FOwned.reset(new uint8_t[FWritePoint + MaxMatch(useDeflate64) + CopySlack]);
    FBuf = FOwned.get();
}

// An exception leaving a destructor would end the program. After a full flush FCurrent is 0 and
// the call does nothing.
TAbDfOutputWindow::~TAbDfOutputWindow() {
    try {
        swWriteToStream(true);
    } catch (...) {
    }
}

void TAbDfOutputWindow::RaisePartSized() {
    throw EAbPartSizedInflate();
}

void TAbDfOutputWindow::RaiseBadDistance() {
    throw EAbInternalInflateError(
        "distance is further back than the output so far [TAbDfOutputWindow.AddLenDist]");
}

void TAbDfOutputWindow::AddLenDist(int32_t length, int32_t distance) {
    if (distance > FCurrent || distance <= 0) RaiseBadDistance();
    uint8_t* to = FBuf + FCurrent;
    const uint8_t* from = to - distance;
    if (length > distance) {
        // The source runs into bytes this loop writes, so it must go forward byte by byte:
        // distance 1 with length 5 repeats the last byte five times.
        for (int32_t i = 0; i < length; ++i) to[i] = from[i];
    } else {
        std::memcpy(to, from, static_cast<size_t>(length));
    }
    FCurrent += length;
    AfterAdd();
}

void TAbDfOutputWindow::AddBuffer(const void* buffer, int32_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    while (FCurrent >= FWritePoint) swWriteToStream(false);
    while (count > 0) {
        // Positive, because the slides before it leave FCurrent below the write point; a larger
        // count goes in pieces.
        int32_t n = FWritePoint - FCurrent;
        if (n > count) n = count;
        std::memcpy(FBuf + FCurrent, p, static_cast<size_t>(n));
        FCurrent += n;
        p += n;
        count -= n;
        if (count > 0)
            while (FCurrent >= FWritePoint) swWriteToStream(false);
    }
}

int64_t TAbDfOutputWindow::Position() {
    // In test mode nothing reaches the stream, so FPassedOut counts what its position cannot.
    return (FTestOnly || FDirect ? FPassedOut : FStream->Position()) + FCurrent;
}

uint32_t TAbDfOutputWindow::swGetChecksum() {
    swWriteToStream(true);
    return FUseCRC32 ? ~FChecksum : FChecksum;
}

void TAbDfOutputWindow::Checksum(const uint8_t* data, int32_t count) {
    if (FUseCRC32)
        AbUpdateCRCBuffer(FChecksum, data, count);
    else
        AbUpdateAdlerBuffer(FChecksum, data, count);
}

// The output ran past its declared size: the history moves to a window of its own, and what
// lies before it is handed to the destination.
void TAbDfOutputWindow::LeaveDirect() {
    const int32_t keep = std::min(FCurrent, HistorySize(FUseDeflate64));
    FOwned.reset(new uint8_t[WritePointFor(FUseDeflate64) + MaxMatch(FUseDeflate64) + CopySlack]);
    std::memcpy(FOwned.get(), FBuf + FCurrent - keep, static_cast<size_t>(keep));
    const int32_t n = FCurrent - keep;
    // The kept history is left out, since a later write checksums it from the new buffer. With
    // 100,000 bytes declared and a 32 KB history, leaving at 100,001 keeps 32768 and passes on
    // 67233.
    Checksum(FBuf + FChecked, n - FChecked);
    FDirect = false;
    FBuf = FOwned.get();
    FCurrent = keep;
    FWritePoint = WritePointFor(FUseDeflate64);
    FPassedOut += n;
    FStream->EndDirectWrite(n);
}

void TAbDfOutputWindow::swWriteToStream(bool all) {
    if (FDirect) {
        if (!all) {
            if (FCurrent >= FDirectEnd) return LeaveDirect();
            const int32_t upTo = FCurrent - HistorySize(FUseDeflate64);
            if (upTo > FChecked) {
                Checksum(FBuf + FChecked, upTo - FChecked);
                FChecked = upTo;
            }
            FWritePoint = FDirectEnd - FCurrent > SlideSize ? FCurrent + SlideSize : FDirectEnd;
            return;
        }
        // The end of the output: the destination takes it in place. The buffer goes with it.
        const int32_t n = FCurrent;
        Checksum(FBuf + FChecked, n - FChecked);
        // Cleared before EndDirectWrite: should that throw, the destructor's flush finds nothing
        // left and does not end direct mode twice.
        FDirect = false;
        FBuf = nullptr;
        FCurrent = 0;
        FPassedOut += n;
        FStream->EndDirectWrite(n);
        return;
    }
    // A partial write needs FCurrent at the write point or beyond: 294912 less 262144 leaves just
    // the 32768 bytes of history.
    int32_t n = all ? FCurrent : SlideSize;
    if (n <= 0) return;
    Checksum(FBuf, n);
    if (!FTestOnly) FStream->WriteBuffer(FBuf, n);
    FPassedOut += n;
    if (all) {
        FCurrent = 0;
    } else {
        std::memmove(FBuf, FBuf + n, static_cast<size_t>(FCurrent - n));
        FCurrent -= n;
    }
}
