#pragma once

// Which vector paths the searches may take. Built with HELIX_PORTABLE_SIMD
// (the CMake option of that name), only the portable code is left, so that it
// is compiled and tested on x86-64 too, where it would otherwise never run.
//   HELIX_SIMD_SSE2            SSE2 code may be used (always there on x86-64)
//   HELIX_SIMD_AVX2_DISPATCH   AVX2 (and AVX-512) functions may be built beside it, chosen at run time
#if defined(__SSE2__) && !defined(HELIX_PORTABLE_SIMD)
#define HELIX_SIMD_SSE2 1
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(HELIX_PORTABLE_SIMD)
#define HELIX_SIMD_AVX2_DISPATCH 1
#endif

namespace util {

// True when the AVX2 paths are built in and the processor has AVX2; asked once.
// The AVX2 code itself lives in files of its own built with -mavx2, which must
// not call this (nor any other inline function shared with the other files).
inline bool avx2Available()
{
#if defined(HELIX_SIMD_AVX2_DISPATCH)
    static const bool available = __builtin_cpu_supports("avx2") != 0;
    return available;
#else
    return false;
#endif
}

// The same for AVX-512 (its foundation, AVX512F: the processor's and the
// system's support of its registers, as the compiler's run-time check has it).
inline bool avx512Available()
{
#if defined(HELIX_SIMD_AVX2_DISPATCH)
    static const bool available = __builtin_cpu_supports("avx512f") != 0;
    return available;
#else
    return false;
#endif
}

} // namespace util
