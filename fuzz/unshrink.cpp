// Fuzzes the shrink decoder.
#include "fuzz/legacyfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    legacyfuzz::Run(data, size, 1);
    return 0;
}
