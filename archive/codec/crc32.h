// CRC-32 of zip (reflected 0xEDB88320) and Adler-32. None of the routines inverts:
// a zip CRC starts at 0xFFFFFFFF and is complemented at the end.
#pragma once

#include <cstdint>

// The byte-at-a-time table (computed at compile time).
extern const uint32_t (&AbCrc32Table)[256];

void AbUpdateCRCBuffer(uint32_t& CRC, const void* Buffer, int32_t Count);
void AbUpdateCRC(uint32_t& CRC, const void* Buffer, uint16_t Length);

// The ways AbUpdateCRCBuffer can go: slicing by 16 tables, carry-less multiplication in 128-bit
// and in 256-bit registers. It takes the fastest the processor has, chosen once at run time,
// so every build runs on any processor. All give the same values.
enum class TAbCrcPath { Slicing, Clmul, WideClmul };
bool AbCrcPathAvailable(TAbCrcPath path);
// AbUpdateCRCBuffer by the given path, for tests and benchmarks; does nothing when the path
// is not available here.
void AbUpdateCRCBufferBy(TAbCrcPath path, uint32_t& CRC, const void* Buffer, int32_t Count);
inline uint32_t AbUpdateCRC32(uint8_t b, uint32_t CRC) {
    return AbCrc32Table[(CRC ^ b) & 0xFF] ^ (CRC >> 8);
}
void AbUpdateAdlerBuffer(uint32_t& Adler, const void* Buffer, int32_t Count);
