#pragma once

// Marks a hot element-wise loop to be built twice, for AVX2 and for the
// baseline, with the better one picked when the program loads. The FFT library
// already does this for itself; without it the loops around the transforms
// stay at the baseline's four floats per instruction.
#if defined(__GNUC__) && defined(__x86_64__) && ! defined(__clang__)
#define KOVRA_VECTOR_LOOP __attribute__ ((target_clones ("avx2", "default")))
#else
#define KOVRA_VECTOR_LOOP
#endif
