// The bzip2 decoder (zip method 12): one stream or several concatenated.
#pragma once

#include "archive/codec/codecinput.h"
#include "classlib/streams.h"

#include <cstdint>

// Decodes every stream of in into out and returns the CRC-32 (zip's, complemented) of what it
// wrote. Each block and each stream CRC is checked. Memory: one block of at most 900,000
// bytes, held as 4-byte entries for the inverse transform (3.6 MB, grown as blocks need it),
// and 64 KB of output.
uint32_t AbBunzip2(TAbCodecInput& in, TStream& out);
