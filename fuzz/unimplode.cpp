// Fuzzes the implode decoder; the first byte picks the dictionary size and tree count.
#include "fuzz/legacyfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    legacyfuzz::Run(data + 1, size - 1, 6, (data[0] & 1) ? ds8K : ds4K, (data[0] & 2) ? 3 : 2);
    return 0;
}
