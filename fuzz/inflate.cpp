// libFuzzer target for Inflate. The first byte chooses the mode: bit 0 deflate64, bit 1 a
// passphrase (the next byte is the check value's top byte), bit 2 test only, bit 3 Adler-32,
// bit 4 a partial-output limit. The rest is the compressed stream.
#include "archive/codec/inflate.h"
#include "archive/codec/deflatehelper.h"
#include "classlib/exceptions.h"
#include "classlib/streams.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// A source that hands out its bytes in small pieces, as a slow device would.
class TDribbleStream : public TMemoryStream {
public:
    int32_t Read(void* buffer, int32_t count) override {
        return TMemoryStream::Read(buffer, count > 7 ? 7 : count);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint8_t mode = data[0];
    TAbDeflateHelper h;
    uint32_t options = 0;
    if (mode & 1) options |= dfc_UseDeflate64;
    if (mode & 4) options |= dfc_TestOnly;
    if (mode & 8) options |= dfc_UseAdler32;
    h.dhSetOptions(options);
    if (mode & 16) h.StopAfter = 1000;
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
