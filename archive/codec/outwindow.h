// The inflater's output: the history that matches copy from, the running checksum, and
// writes to the destination in SlideSize pieces; in direct mode (see inflate.cpp) the
// destination's own memory.
#pragma once

#include "classlib/streams.h"

#include <cstdint>
#include <memory>

class TAbDfOutputWindow {
public:
    // expectedSize: the declared size of the output, or -1.
    TAbDfOutputWindow(TStream* stream, TStream* log, bool testOnly, int32_t partSize, bool useCRC32,
                      bool useDeflate64, int64_t expectedSize = -1);
    // Writes out what is still buffered; a failing write is dropped here, so callers that
    // want it reported flush first.
    ~TAbDfOutputWindow();
    TAbDfOutputWindow(const TAbDfOutputWindow&) = delete;
    TAbDfOutputWindow& operator=(const TAbDfOutputWindow&) = delete;

    void AddLiteral(uint8_t b) {
        FBuf[FCurrent++] = b;
        AfterAdd();
    }
    void AddLenDist(int32_t length, int32_t distance);
    void AddBuffer(const void* buffer, int32_t count);
    int64_t Position();
    // Bytes produced so far, written out or not.
    int64_t Produced() const { return FPassedOut + FCurrent; }
    uint32_t swGetChecksum();
    void swWriteToStream(bool all);

    // For the fast loop, which stores into the buffer directly: it slides whenever the write
    // point is reached, and the buffer may then have moved.
    uint8_t* Buffer() { return FBuf; }
    int32_t& Current() { return FCurrent; }
    int32_t WritePoint() const { return FWritePoint; }
    int32_t PartSize() const { return FPartSize; }
    // A match back further than the output so far ends decoding.
    [[noreturn]] static void RaiseBadDistance();

    // Output is written (and checksummed) in pieces this large, keeping the history behind
    // them: each slide moves only the history, so large pieces copy little.
    static constexpr int32_t SlideSize = 262144;
    static constexpr int32_t HistorySize(bool deflate64) { return deflate64 ? 65536 : 32768; }
    static constexpr int32_t WritePointFor(bool deflate64) {
        return HistorySize(deflate64) + SlideSize;
    }
    // Bytes past the buffer that the decoder's fast loop may overwrite; its bounds in
    // inflate.cpp (namespace fast) check that this covers them.
    static constexpr int32_t CopySlack = 80;
    // Direct mode takes the whole output in memory at once, so only outputs up to this size.
    static constexpr int64_t DirectLimit = 64 << 20;

private:
    void AfterAdd() {
        if (FPartSize > 0 && FCurrent >= FPartSize) RaisePartSized();
        while (FCurrent >= FWritePoint) swWriteToStream(false);
    }
    [[noreturn]] static void RaisePartSized();
    void Checksum(const uint8_t* data, int32_t count);
    void LeaveDirect();

    TStream* FStream;
    bool FTestOnly;
    bool FUseCRC32;
    bool FUseDeflate64;
    bool FDirect = false;
    int32_t FPartSize;
    int32_t FWritePoint;
    // The window: FOwned, or in direct mode the destination's memory.
    uint8_t* FBuf = nullptr;
    std::unique_ptr<uint8_t[]> FOwned;
    int32_t FCurrent = 0;
    // Direct mode: the write point past the declared size, and the bytes checksummed so far.
    // The write point stops every SlideSize bytes short of it, to checksum the output while it
    // is still in the cache, all but the history, which LeaveDirect may move.
    int32_t FDirectEnd = 0;
    int32_t FChecked = 0;
    uint32_t FChecksum;
    int64_t FPassedOut = 0;
};
