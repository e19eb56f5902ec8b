// libFuzzer target for Inflate. The first byte chooses the mode: bit 0 deflate64, bit 1 a
// passphrase (the next byte is the check value's top byte), bit 2 test only, bit 3 Adler-32,
// bit 4 a partial-output limit, bit 5 a source read in small pieces, bit 6 a differential run.
// The rest is the compressed stream. The differential run decodes twice, once as usual and
// once with a partial-output limit just below the window's write point, which keeps decoding
// out of the fast loop: below that limit both must give the same bytes and the same error.
// It then decodes in place, declaring the size the usual run gave and half of it (which
// leaves in-place decoding part way), and from a source read in small pieces instead of in
// place: again the same bytes and the same error; likewise when bytes that are not the
// stream's follow it and its size is declared as the input's limit.
#include "archive/codec/inflate.h"
#include "archive/codec/deflatehelper.h"
#include "archive/codec/outwindow.h"
#include "classlib/exceptions.h"
#include "classlib/streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Counts what is written and keeps nothing, so large outputs cost no memory.
class TNullStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override {
        position_ += count;
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        if (origin == soBeginning) position_ = offset;
        if (origin == soCurrent) position_ += offset;
        return position_;
    }

private:
    int64_t position_ = 0;
};

// A source that hands out its bytes in small pieces, as a slow device would, and never lends
// them.
class TDribbleStream : public TMemoryStream {
public:
    int32_t Read(void* buffer, int32_t count) override {
        return TMemoryStream::Read(buffer, count > 7 ? 7 : count);
    }
    const uint8_t* DirectRead(int64_t& count) override {
        count = 0;
        return nullptr;
    }
};

// Output and error text of one decoding of stream.
struct Outcome {
    std::vector<uint8_t> output;
    std::string error;
};

// bounded: the stream is followed by bytes that are not its own, and its size is declared as
// the input's limit.
Outcome Decode(const uint8_t* stream, size_t size, uint32_t options, int32_t stopAfter,
               int64_t expectedSize = -1, bool dribble = false, bool bounded = false) {
    TMemoryStream plain, dest;
    TDribbleStream dribbling;
    TMemoryStream& source = dribble ? dribbling : plain;
    source.Write(stream, static_cast<int32_t>(size));
    if (bounded) {
        const uint8_t beyond[64] = {0xFF, 0x00, 0xFF, 0x00};
        source.Write(beyond, sizeof beyond);
    }
    source.SetPosition(0);
    TAbDeflateHelper h;
    if (bounded) h.InputLimit = static_cast<int64_t>(size);
    h.dhSetOptions(options);
    h.StopAfter = stopAfter;
    h.ExpectedSize = expectedSize;
    Outcome o;
    try {
        Inflate(&source, &dest, &h);
    } catch (const Exception& e) {
        o.error = e.Message();
    }
    o.output = dest.Bytes();
    return o;
}

void Differential(const uint8_t* stream, size_t size, uint32_t options) {
    const int32_t limit = TAbDfOutputWindow::WritePointFor((options & dfc_UseDeflate64) != 0) - 1;
    Outcome fast = Decode(stream, size, options, 0);
    Outcome slow = Decode(stream, size, options, limit);
    if (slow.output.size() >= size_t(limit) || fast.output.size() >= size_t(limit)) return;
    if (fast.output != slow.output || fast.error != slow.error) std::abort();
    const int64_t produced = static_cast<int64_t>(fast.output.size());
    for (int64_t declared : {produced, produced / 2}) {
        Outcome direct = Decode(stream, size, options, 0, declared);
        if (direct.output != fast.output || direct.error != fast.error) std::abort();
    }
    for (bool bounded : {false, true}) {
        Outcome pieces = Decode(stream, size, options, 0, -1, true, bounded);
        if (pieces.output != fast.output || pieces.error != fast.error) std::abort();
    }
    Outcome bounded = Decode(stream, size, options, 0, -1, false, true);
    if (bounded.output != fast.output || bounded.error != fast.error) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint8_t mode = data[0];
#ifdef TARNWICK_FUZZ_DIFFERENTIAL_ONLY
    mode |= 64;
#endif
    TAbDeflateHelper h;
    uint32_t options = 0;
    if (mode & 1) options |= dfc_UseDeflate64;
    if (mode & 4) options |= dfc_TestOnly;
    if (mode & 8) options |= dfc_UseAdler32;
    h.dhSetOptions(options);
    if (mode & 16) h.StopAfter = 1000;
    if (mode & 64) {
        Differential(data + 1, size - 1, options & dfc_UseDeflate64);
        return 0;
    }
    size_t skip = 1;
    if (mode & 2) {
        h.dhSetPassphrase("fuzz");
        h.dhSetCheckValue(uint32_t(data[1]) << 24);
        skip = 2;
    }
    TMemoryStream plain;
    TDribbleStream dribble;
    TMemoryStream& source = (mode & 32) ? dribble : plain;
    source.Write(data + skip, static_cast<int32_t>(size - skip));
    source.SetPosition(0);
    TNullStream dest;
    try {
        Inflate(&source, &dest, &h);
    } catch (const Exception&) {
    }
    return 0;
}
