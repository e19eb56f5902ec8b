// libFuzzer target for the LZMA decoder. The first byte's bit 0 asks for the end marker; the
// next two give the declared size in units of 16 bytes; the rest is the zip form of the
// stream (version, properties size, properties, data). The output goes to a sink that checks
// it arrives once, in order, with the CRC-32 the decoder returns.
#include "archive/codec/lzma/lzma.h"
#include "fuzz/legacyfuzz.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const bool endMarker = (data[0] & 1) != 0;
    const int64_t declared = int64_t(data[1] | data[2] << 8) * 16;
    TMemoryStream source;
    source.Write(data + 3, static_cast<int32_t>(size - 3));
    source.SetPosition(0);
    legacyfuzz::TCheckingSink sink;
    try {
        TAbCodecInput in(&source, static_cast<int64_t>(size - 3), nullptr, "LZMA");
        if (AbUnLzma(in, sink, declared, endMarker) != sink.Crc()) std::abort();
        // Without the end marker the output stops at the declared size.
        if (!endMarker && sink.Position() != declared) std::abort();
    } catch (const Exception&) {
    }
    return 0;
}
