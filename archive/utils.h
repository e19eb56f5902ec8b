// Small services of the archive reader: names and paths, folders, matching,
// progress, file attributes and times, temporary files, the archive lock.
#pragma once

#include "types.h"

#include <cstdint>
#include <string>

// Progress from 0 to 100; stays in 32-bit arithmetic by scaling large totals down.
uint8_t AbPercentage(int32_t Portion, int32_t Total);
