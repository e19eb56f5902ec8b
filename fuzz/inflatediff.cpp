// libFuzzer target: fuzz_inflate's differential run (fast path against the symbol-wise path)
// for every input, so that none of the fuzzing time goes to the other modes.
#define TARNWICK_FUZZ_DIFFERENTIAL_ONLY
#include "fuzz/inflate.cpp"
