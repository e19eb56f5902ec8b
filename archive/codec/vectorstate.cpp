/*
 * Finds out once, from CPUID and XCR0, whether AVX can be used, and clears the upper register
 * halves only then; on processors other than x86 both functions are stubs.
 */
#include "archive/codec/vectorstate.h"

#if defined(__i386__) || defined(__x86_64__)

#include <cpuid.h>
#include <immintrin.h>

namespace {

// XCR0 must show the SSE and the AVX state saved.
bool HasAvx() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    // Tested first because xgetbv is an illegal instruction unless the system has set OSXSAVE.
    if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (lo & 6) == 6;
}

__attribute__((target("avx"))) void ZeroUpper() {
    _mm256_zeroupper();
}

} // namespace

bool AbAvxUsable() {
    static const bool avx = HasAvx();
    return avx;
}

void AbClearUpperVectorState() {
    if (AbAvxUsable()) ZeroUpper();
}

#else

bool AbAvxUsable() {
    return false;
}

void AbClearUpperVectorState() {}

#endif
