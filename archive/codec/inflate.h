// The inflate decoder: raw deflate and its 64 KB-window variant deflate64.
#pragma once

#include "archive/codec/deflatehelper.h"
#include "classlib/streams.h"

#include <cstdint>

// Decodes from Source's position, appending at Dest's position; returns the output's CRC-32
// (complemented), or its Adler-32 with option dfc_UseAdler32. Settings may be null.
uint32_t Inflate(TStream* Source, TStream* Dest, TAbDeflateHelper* Settings);

// Inflate with the default settings.
void InflateStream(TStream* Source, TStream* Dest);

// The fast loop has a copy for processors with BMI2, chosen at run time. Tests also run the plain
// copy, which otherwise only processors without BMI2 run.
enum TAbInflateLoop { ilBest, ilPlain };
void AbSetInflateLoop(TAbInflateLoop loop);
