#include "archive/codec/crc32clmul.h"

#if AB_CRC32_CLMUL

#include "archive/codec/vectorstate.h"

#include <cpuid.h>
#include <immintrin.h>

// Folding by carry-less multiplication: four 128-bit lanes each stand for the CRC state of
// their part of the input; a lane moves forward by D bits when multiplied by x^(D+32) and
// x^(D-32) mod P (both halves of the lane, bit-reflected, shifted left by one). The lanes are
// folded into one, the 128 bits into 64 and then 32, and the last step is a Barrett reduction
// by P. The constants below are those powers of x, computed from P = 0x104C11DB7.

namespace {

// x^(8*128+32), x^(8*128-32): a lane forward by 128 bytes.
constexpr uint64_t kFold8Lo = 0x1E88EF372, kFold8Hi = 0x14A7FE880;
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
#define AB_WIDE_ATTRIBUTES                                                                         \
    __attribute__((target("avx2,pclmul,vpclmulqdq"), force_align_arg_pointer))
#else
#define AB_CLMUL_ATTRIBUTES __attribute__((target("sse2,pclmul")))
#define AB_WIDE_ATTRIBUTES __attribute__((target("avx2,pclmul,vpclmulqdq")))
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

// Four lanes over the 64-byte groups at p, one over the 16-byte blocks after them, and the
// reduction to the CRC; p and n move past the bytes taken.
AB_CLMUL_ATTRIBUTES __attribute__((always_inline)) inline uint32_t
FoldAndReduce(__m128i x0, __m128i x1, __m128i x2, __m128i x3, const uint8_t*& p, size_t& n) {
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
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x, 4)));
}

// Two lanes in each 256-bit register, moved forward by the distance the constants k stand for.
AB_WIDE_ATTRIBUTES inline __m256i Fold(__m256i x, __m256i k) {
    return _mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00),
                            _mm256_clmulepi64_epi128(x, k, 0x11));
}

AB_WIDE_ATTRIBUTES inline __m256i Load256(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

AB_WIDE_ATTRIBUTES inline __m256i Constants256(uint64_t lo, uint64_t hi) {
    const auto l = static_cast<long long>(lo), h = static_cast<long long>(hi);
    return _mm256_set_epi64x(h, l, h, l);
}

} // namespace

bool AbCrc32HasClmul() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    return (c & bit_PCLMUL) != 0 && (d & bit_SSE2) != 0;
}

bool AbCrc32HasWideClmul() {
    unsigned a, b, c, d;
    if (!AbCrc32HasClmul() || !AbAvxUsable() || !__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    return (b & bit_AVX2) != 0 && (c & bit_VPCLMULQDQ) != 0;
}

AB_CLMUL_ATTRIBUTES size_t AbCrc32ClmulBlocks(uint32_t& crc, const uint8_t* p, size_t n) {
    if (n < 64) return 0;
    const uint8_t* const start = p;
    __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = Load(p + 16), x2 = Load(p + 32), x3 = Load(p + 48);
    p += 64;
    n -= 64;
    crc = FoldAndReduce(x0, x1, x2, x3, p, n);
    return static_cast<size_t>(p - start);
}

AB_WIDE_ATTRIBUTES size_t AbCrc32WideClmulBlocks(uint32_t& crc, const uint8_t* p, size_t n) {
    if (n < 256) return AbCrc32ClmulBlocks(crc, p, n);
    const uint8_t* const start = p;
    // Eight 128-bit lanes, two to a register, over the 128-byte groups.
    __m256i y0 = _mm256_xor_si256(Load256(p),
                                  _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
    __m256i y1 = Load256(p + 32), y2 = Load256(p + 64), y3 = Load256(p + 96);
    p += 128;
    n -= 128;
    const __m256i k8 = Constants256(kFold8Lo, kFold8Hi);
    while (n >= 128) {
        y0 = _mm256_xor_si256(Fold(y0, k8), Load256(p));
        y1 = _mm256_xor_si256(Fold(y1, k8), Load256(p + 32));
        y2 = _mm256_xor_si256(Fold(y2, k8), Load256(p + 64));
        y3 = _mm256_xor_si256(Fold(y3, k8), Load256(p + 96));
        p += 128;
        n -= 128;
    }
    // The first four lanes moved forward onto the last four, 64 bytes on.
    const __m256i k4 = Constants256(kFold4Lo, kFold4Hi);
    const __m256i z0 = _mm256_xor_si256(Fold(y0, k4), y2);
    const __m256i z1 = _mm256_xor_si256(Fold(y1, k4), y3);
    crc = FoldAndReduce(_mm256_castsi256_si128(z0), _mm256_extracti128_si256(z0, 1),
                        _mm256_castsi256_si128(z1), _mm256_extracti128_si256(z1, 1), p, n);
    return static_cast<size_t>(p - start);
}

#endif
