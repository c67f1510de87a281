#pragma once

// Marks a hot element-wise loop to be built twice, for AVX2 and for the
// baseline, with the better one picked when the program loads. The FFT library
// already does this for itself; without it the loops around the transforms
// stay at the baseline's four floats per instruction. Sanitizer builds keep
// one version: the loader runs the picker before the sanitizer is up, and the
// thread sanitizer's instrumentation of it crashes there.
#if defined(__GNUC__) && defined(__x86_64__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__) &&    \
    ! defined(__SANITIZE_ADDRESS__)
#define KOVRA_VECTOR_LOOP __attribute__ ((target_clones ("avx2", "default")))
#else
#define KOVRA_VECTOR_LOOP
#endif
