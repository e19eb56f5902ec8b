// CRC-32 by carry-less multiplication (PCLMULQDQ), for x86 processors that have it. The
// code is compiled for it with target attributes, so a build for any x86 holds it; call it
// only when AbCrc32HasClmul() says so.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#define AB_CRC32_CLMUL 1
bool AbCrc32HasClmul();
// Advances crc over the whole 16-byte blocks of p[0..n) when n is at least 64, and returns
// the count of bytes it took (0 when n is below 64): the rest is the caller's.
size_t AbCrc32ClmulBlocks(uint32_t& crc, const uint8_t* p, size_t n);
// The same with 256-bit registers (AVX2 and VPCLMULQDQ, and a system that saves them), twice
// the bytes per multiply; below 256 bytes it is AbCrc32ClmulBlocks.
bool AbCrc32HasWideClmul();
size_t AbCrc32WideClmulBlocks(uint32_t& crc, const uint8_t* p, size_t n);
#else
#define AB_CRC32_CLMUL 0
#endif
