// The LZMA decoder (zip method 14): the zip header (version, properties size, the five
// property bytes), then the range-coded stream.
#pragma once

#include "archive/codec/codecinput.h"
#include "classlib/streams.h"

#include <cstdint>

// The largest window this reader gives an entry: the smaller of the dictionary size and the
// entry's size may not pass it. It keeps a 32-bit process well inside its address space.
constexpr uint32_t AbLzmaMaxWindow = 64u << 20;

// Decodes one entry of size bytes from in into out and returns the CRC-32 (zip's,
// complemented) of what it wrote. With endMarker the stream ends at its end marker, otherwise
// after size bytes.
uint32_t AbUnLzma(TAbCodecInput& in, TStream& out, int64_t size, bool endMarker);
