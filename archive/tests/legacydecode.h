// Test-only: decodes one legacy entry of a zip file into memory through TAbUnzipHelper.
#pragma once

#include "archive/codec/crc32.h"
#include "archive/codec/legacy/legacydecoder.h"
#include "archive/tests/zipwalk.h"
#include "classlib/streams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace legacytest {

struct Decoded {
    uint32_t crc = 0;          // what Execute returned
    std::vector<uint8_t> data; // what reached the destination
};

inline void SetEntry(TAbUnzipHelper& helper, const zipwalk::Entry& e) {
    helper.CompressionMethod = static_cast<uint8_t>(e.method);
    helper.CompressedSize = e.compressedSize;
    helper.UnCompressedSize = static_cast<int32_t>(e.uncompressedSize);
    helper.DictionarySize = e.method != 6 ? dsInvalid : (e.flags & 2) ? ds8K : ds4K;
    helper.ShannonFanoTreeCount = e.method != 6 ? 0 : (e.flags & 4) ? 3 : 2;
}

inline Decoded DecodeFileEntry(const std::string& zipPath, const zipwalk::Entry& e) {
    TFileStream file(zipPath, fmOpenRead | fmShareDenyWrite);
    file.Seek(static_cast<int64_t>(e.dataOffset), soBeginning);
    TStream* source = &file;
    TMemoryStream out;
    TAbUnzipHelper helper(source, nullptr, &out);
    SetEntry(helper, e);
    Decoded d;
    d.crc = helper.Execute();
    d.data = out.Bytes();
    return d;
}

// Decodes compressed bytes held in memory, as an entry with the given method and flags.
inline Decoded DecodeBytes(const std::vector<uint8_t>& packed, uint16_t method, uint16_t flags,
                           uint32_t size) {
    TMemoryStream in;
    if (!packed.empty()) in.Write(packed.data(), static_cast<int32_t>(packed.size()));
    in.Seek(0, soBeginning);
    TStream* source = &in;
    TMemoryStream out;
    TAbUnzipHelper helper(source, nullptr, &out);
    zipwalk::Entry e;
    e.method = method;
    e.flags = flags;
    e.compressedSize = static_cast<uint32_t>(packed.size());
    e.uncompressedSize = size;
    SetEntry(helper, e);
    Decoded d;
    d.crc = helper.Execute();
    d.data = out.Bytes();
    return d;
}

inline uint32_t Crc(const std::vector<uint8_t>& data) {
    uint32_t crc = 0xFFFFFFFF;
    AbUpdateCRCBuffer(crc, data.data(), static_cast<int32_t>(data.size()));
    return ~crc;
}

} // namespace legacytest
