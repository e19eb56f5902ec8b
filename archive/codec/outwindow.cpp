#include "archive/codec/outwindow.h"

#include "archive/codec/crc32.h"
#include "archive/codec/inflateerrors.h"

#include <cstring>

namespace {
// The longest deflate64 match is 65538 bytes; with that much room past the write point,
// and sliding until the position is below it again, no match can run off the buffer.
constexpr int32_t MaxMatch64 = 65538;
} // namespace

TAbDfOutputWindow::TAbDfOutputWindow(TStream* stream, TStream* /*log*/, bool testOnly,
                                     int32_t partSize, bool useCRC32, bool useDeflate64)
    : FStream(stream), FTestOnly(testOnly), FUseCRC32(useCRC32) {
    FWritePoint = WritePointFor(useDeflate64);
    FBufSize = FWritePoint + (useDeflate64 ? MaxMatch64 : 258);
    FPartSize = partSize <= 0 ? 0 : partSize > FWritePoint ? FWritePoint : partSize;
    FBuffer.reset(new uint8_t[FBufSize + CopySlack]);
    FChecksum = useCRC32 ? 0xFFFFFFFFu : 1u;
}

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
    uint8_t* to = FBuffer.get() + FCurrent;
    const uint8_t* from = to - distance;
    if (length > distance) {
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
        int32_t n = FWritePoint - FCurrent;
        if (n > count) n = count;
        std::memcpy(FBuffer.get() + FCurrent, p, static_cast<size_t>(n));
        FCurrent += n;
        p += n;
        count -= n;
        if (count > 0)
            while (FCurrent >= FWritePoint) swWriteToStream(false);
    }
}

int64_t TAbDfOutputWindow::Position() {
    return (FTestOnly ? FPassedOut : FStream->Position()) + FCurrent;
}

uint32_t TAbDfOutputWindow::swGetChecksum() {
    swWriteToStream(true);
    return FUseCRC32 ? ~FChecksum : FChecksum;
}

void TAbDfOutputWindow::swWriteToStream(bool all) {
    int32_t n = all ? FCurrent : SlideSize;
    if (n <= 0) return;
    if (FUseCRC32)
        AbUpdateCRCBuffer(FChecksum, FBuffer.get(), n);
    else
        AbUpdateAdlerBuffer(FChecksum, FBuffer.get(), n);
    if (!FTestOnly) FStream->WriteBuffer(FBuffer.get(), n);
    FPassedOut += n;
    if (all) {
        FCurrent = 0;
    } else {
        std::memmove(FBuffer.get(), FBuffer.get() + n, static_cast<size_t>(FCurrent - n));
        FCurrent -= n;
    }
}
