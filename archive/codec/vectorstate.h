// The AVX registers: whether this processor and system have them, and their upper halves,
// which code before a decoder may have left in use.
#pragma once

// AVX in the processor, and its registers saved by the system on a switch of threads.
bool AbAvxUsable();

// Clears the upper halves (vzeroupper) where the processor and the system have AVX; does
// nothing elsewhere. Code that leaves them set, such as hand-written AVX without a vzeroupper at
// its end, makes every later SSE instruction of the thread wait to merge them: inflate with its
// CRC ran about 10 % slower in a thread where another library's inflate had run before. Cheap
// enough to call at the start of each stream.
void AbClearUpperVectorState();
