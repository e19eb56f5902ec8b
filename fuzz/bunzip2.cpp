// libFuzzer target for the bzip2 decoder: the input is the compressed stream; the output goes
// to a sink that checks it arrives once, in order, with the CRC-32 the decoder returns.
#include "archive/codec/bzip2/bzip2.h"
#include "fuzz/legacyfuzz.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream source;
    source.Write(data, static_cast<int32_t>(size));
    source.SetPosition(0);
    legacyfuzz::TCheckingSink sink;
    try {
        TAbCodecInput in(&source, static_cast<int64_t>(size), nullptr, "bzip2");
        if (AbBunzip2(in, sink) != sink.Crc()) std::abort();
    } catch (const Exception&) {
    }
    return 0;
}
