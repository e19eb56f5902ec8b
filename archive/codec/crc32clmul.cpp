#include "archive/codec/crc32clmul.h"

#if AB_CRC32_CLMUL

#include <cpuid.h>
#include <emmintrin.h>
#include <wmmintrin.h>

// Folding by carry-less multiplication: four 128-bit lanes each stand for the CRC state of
// their part of the input; a lane moves forward by D bits when multiplied by x^(D+32) and
// x^(D-32) mod P (both halves of the lane, bit-reflected, shifted left by one). The lanes are
// folded into one, the 128 bits into 64 and then 32, and the last step is a Barrett reduction
// by P. The constants below are those powers of x, computed from P = 0x104C11DB7.

namespace {

// x^(4*128+32), x^(4*128-32): a lane forward by 64 bytes.
constexpr uint64_t kFold4Lo = 0x154442BD4, kFold4Hi = 0x1C6E41596;
// x^(128+32), x^(128-32): a lane forward by 16 bytes.
constexpr uint64_t kFold1Lo = 0x1751997D0, kFold1Hi = 0x0CCAA009E;
// x^64: 96 bits down to 64.
constexpr uint64_t kFold64 = 0x163CD6124;
// P reflected (33 bits) and mu = x^64 / P reflected, for the Barrett step.
constexpr uint64_t kPoly = 0x1DB710641, kMu = 0x1F7011641;

#if defined(__i386__)
// 32-bit Windows aligns the stack to 4 bytes only; the vector spills need 16.
#define AB_CLMUL_ATTRIBUTES __attribute__((target("sse2,pclmul"), force_align_arg_pointer))
#else
#define AB_CLMUL_ATTRIBUTES __attribute__((target("sse2,pclmul")))
#endif

AB_CLMUL_ATTRIBUTES inline __m128i Constants(uint64_t lo, uint64_t hi) {
    return _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
}

// The lane x moved forward by the distance the constants k stand for.
AB_CLMUL_ATTRIBUTES inline __m128i Fold(__m128i x, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

AB_CLMUL_ATTRIBUTES inline __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

} // namespace

bool AbCrc32HasClmul() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    return (c & bit_PCLMUL) != 0 && (d & bit_SSE2) != 0;
}

AB_CLMUL_ATTRIBUTES size_t AbCrc32ClmulBlocks(uint32_t& crc, const uint8_t* p, size_t n) {
    if (n < 64) return 0;
    const uint8_t* const start = p;
    __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = Load(p + 16), x2 = Load(p + 32), x3 = Load(p + 48);
    p += 64;
    n -= 64;
    const __m128i k4 = Constants(kFold4Lo, kFold4Hi);
    while (n >= 64) {
        x0 = _mm_xor_si128(Fold(x0, k4), Load(p));
        x1 = _mm_xor_si128(Fold(x1, k4), Load(p + 16));
        x2 = _mm_xor_si128(Fold(x2, k4), Load(p + 32));
        x3 = _mm_xor_si128(Fold(x3, k4), Load(p + 48));
        p += 64;
        n -= 64;
    }
    const __m128i k1 = Constants(kFold1Lo, kFold1Hi);
    __m128i x = _mm_xor_si128(Fold(x0, k1), x1);
    x = _mm_xor_si128(Fold(x, k1), x2);
    x = _mm_xor_si128(Fold(x, k1), x3);
    while (n >= 16) {
        x = _mm_xor_si128(Fold(x, k1), Load(p));
        p += 16;
        n -= 16;
    }
    // 128 bits to 96: the low half times x^(128-32), added to the high half.
    const __m128i low32 = _mm_set_epi32(0, -1, 0, -1);
    x = _mm_xor_si128(_mm_clmulepi64_si128(x, k1, 0x10), _mm_srli_si128(x, 8));
    // 96 bits to 64: the low 32 times x^64, added to the rest.
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), Constants(kFold64, 0), 0x00),
                      _mm_srli_si128(x, 4));
    // Barrett: q = (low 32 * mu) low 32, then x + q * P leaves the CRC in bits 32-63.
    const __m128i pm = Constants(kPoly, kMu);
    __m128i q = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), pm, 0x10), low32);
    x = _mm_xor_si128(x, _mm_clmulepi64_si128(q, pm, 0x00));
    crc = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x, 4)));
    return static_cast<size_t>(p - start);
}

#endif
