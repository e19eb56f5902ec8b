// Shared driver of the legacy decoder fuzz targets: decodes the input as one entry into a
// sink that checks that every byte reaches the destination once, in order, and that the
// returned CRC-32 is the CRC of those bytes.
#pragma once

#include "archive/codec/crc32.h"
#include "archive/codec/legacy/legacydecoder.h"
#include "classlib/exceptions.h"
#include "classlib/streams.h"

#include <cstdint>
#include <cstdlib>

namespace legacyfuzz {

class TCheckingSink : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override {
        if (pos_ != size_) std::abort(); // written out of order or twice
        AbUpdateCRCBuffer(crc_, buffer, count);
        size_ += count;
        pos_ += count;
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        pos_ = origin == soBeginning ? offset
               : origin == soCurrent ? pos_ + offset
                                     : size_ + offset;
        return pos_;
    }
    uint32_t Crc() const { return ~crc_; }

private:
    int64_t pos_ = 0, size_ = 0;
    uint32_t crc_ = 0xFFFFFFFF;
};

// data: two bytes of uncompressed size (in units of 16 bytes), then the compressed bytes.
// dictionarySize, treeCount: implode's settings (dsInvalid and 0 for the other methods).
inline void Run(const uint8_t* data, size_t size, uint8_t method,
                TAbZipDictionarySize dictionarySize = dsInvalid, uint8_t treeCount = 0) {
    if (size < 2) return;
    TMemoryStream in;
    in.Write(data + 2, static_cast<int32_t>(size - 2));
    in.Seek(0, soBeginning);
    TStream* source = &in;
    TCheckingSink sink;
    TAbUnzipHelper helper(source, nullptr, &sink);
    helper.SetEntry(method, static_cast<int64_t>(size - 2),
                    static_cast<uint32_t>((data[0] | data[1] << 8) * 16), dictionarySize,
                    treeCount);
    try {
        uint32_t crc = helper.Execute();
        if (crc != sink.Crc()) std::abort();
    } catch (const Exception&) {
        // Damaged data is rejected with an exception: that is the expected way out.
    }
}

} // namespace legacyfuzz
