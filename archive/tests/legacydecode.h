// Test-only: decodes one legacy entry of a zip file into memory through TAbUnzipHelper.
#pragma once

#include "archive/codec/crc32.h"
#include "archive/codec/legacy/legacydecoder.h"
#include "archive/tests/zipwalk.h"
#include "archive/zip/zipformat.h"
#include "classlib/streams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace legacytest {

struct Decoded {
    uint32_t crc = 0;          // what Execute returned
    std::vector<uint8_t> data; // what reached the destination
};

// The bytes as a source to decode from, read from the start.
inline void Fill(TMemoryStream& in, const std::vector<uint8_t>& bytes) {
    if (!bytes.empty()) in.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    in.Seek(0, soBeginning);
}

// The helper set as the unzip procedure sets it, implode's settings derived from the flags by
// the zip header.
inline void SetEntry(TAbUnzipHelper& helper, uint16_t method, uint16_t flags,
                     int64_t compressedSize, uint32_t uncompressedSize) {
    TAbZipLocalFileHeader header;
    header.CompressionMethodField = method;
    header.GeneralPurposeBitFlag = flags;
    helper.SetEntry(static_cast<uint8_t>(method), compressedSize, uncompressedSize,
                    header.DictionarySize(), header.ShannonFanoTreeCount());
}

inline void SetEntry(TAbUnzipHelper& helper, const zipwalk::Entry& e) {
    SetEntry(helper, e.method, e.flags, e.compressedSize, e.uncompressedSize);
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
    Fill(in, packed);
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
