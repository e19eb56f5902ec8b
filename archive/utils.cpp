#include "utils.h"

uint8_t AbPercentage(int32_t Portion, int32_t Total) {
    // Above this total, Portion * 100 could leave 32 signed bits: divide both by 256, rounded.
    if (Total > 0xFA0000) {
        Total = static_cast<int32_t>((static_cast<uint32_t>(Total) + 128) >> 8);
        Portion = static_cast<int32_t>((static_cast<uint32_t>(Portion) + 128) >> 8);
    }
    if (Total <= 0) return 0;
    if (Portion >= Total) return 100;
    if (Portion <= 0) return 0; // a negative portion would wrap the byte
    return static_cast<uint8_t>(Portion * 100 / Total);
}
