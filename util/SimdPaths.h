#pragma once

// Which vector paths the searches may take. Built with HELIX_PORTABLE_SIMD
// (the CMake option of that name), only the portable code is left, so that it
// is compiled and tested on x86-64 too, where it would otherwise never run.
//   HELIX_SIMD_SSE2            SSE2 code may be used (always there on x86-64)
//   HELIX_SIMD_AVX2_DISPATCH   AVX2 functions may be built beside it, chosen at run time
#if defined(__SSE2__) && !defined(HELIX_PORTABLE_SIMD)
#define HELIX_SIMD_SSE2 1
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(HELIX_PORTABLE_SIMD)
#define HELIX_SIMD_AVX2_DISPATCH 1
#endif
