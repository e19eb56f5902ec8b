// Fuzzes the reduce decoder; the first byte picks the factor.
#include "fuzz/legacyfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    legacyfuzz::Run(data + 1, size - 1, uint8_t(2 + data[0] % 4));
    return 0;
}
