// The inflater's output: the history that matches copy from, the running checksum, and
// writes to the destination in 32 KB pieces.
#pragma once

#include "classlib/streams.h"

#include <cstdint>
#include <memory>

class TAbDfOutputWindow {
public:
    TAbDfOutputWindow(TStream* stream, TStream* log, bool testOnly, int32_t partSize, bool useCRC32,
                      bool useDeflate64);
    // Writes out what is still buffered; a failing write is dropped here, so callers that
    // want it reported flush first.
    ~TAbDfOutputWindow();
    TAbDfOutputWindow(const TAbDfOutputWindow&) = delete;
    TAbDfOutputWindow& operator=(const TAbDfOutputWindow&) = delete;

    void AddLiteral(uint8_t b) {
        FBuffer[FCurrent++] = b;
        AfterAdd();
    }
    void AddLenDist(int32_t length, int32_t distance);
    void AddBuffer(const void* buffer, int32_t count);
    int64_t Position();
    uint32_t swGetChecksum();
    void swWriteToStream(bool all);

    // For the decoder's fast loop, which stores into the buffer directly while no
    // partial-output limit is set; it slides whenever the write point is reached.
    uint8_t* Buffer() { return FBuffer.get(); }
    int32_t& Current() { return FCurrent; }
    int32_t WritePoint() const { return FWritePoint; }
    int32_t PartSize() const { return FPartSize; }
    // A match back further than the output so far ends decoding.
    [[noreturn]] static void RaiseBadDistance();

    static constexpr int32_t SlideSize = 32768;
    // Bytes past the buffer that the decoder's fast loop may overwrite; its bounds in
    // inflate.cpp (namespace fast) check that this covers them.
    static constexpr int32_t CopySlack = 64;

private:
    void AfterAdd() {
        if (FPartSize > 0 && FCurrent >= FPartSize) RaisePartSized();
        while (FCurrent >= FWritePoint) swWriteToStream(false);
    }
    [[noreturn]] static void RaisePartSized();

    TStream* FStream;
    bool FTestOnly;
    bool FUseCRC32;
    int32_t FPartSize;
    int32_t FWritePoint;
    int32_t FBufSize;
    std::unique_ptr<uint8_t[]> FBuffer;
    int32_t FCurrent = 0;
    uint32_t FChecksum;
    int64_t FPassedOut = 0;
};
