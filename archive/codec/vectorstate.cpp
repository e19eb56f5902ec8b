#include "archive/codec/vectorstate.h"

#if defined(__i386__) || defined(__x86_64__)

#include <cpuid.h>
#include <immintrin.h>

namespace {

// AVX in the processor, and its registers saved by the system (XCR0: SSE and AVX state).
bool HasAvx() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (lo & 6) == 6;
}

__attribute__((target("avx"))) void ZeroUpper() {
    _mm256_zeroupper();
}

} // namespace

void AbClearUpperVectorState() {
    static const bool avx = HasAvx();
    if (avx) ZeroUpper();
}

#else

void AbClearUpperVectorState() {}

#endif
