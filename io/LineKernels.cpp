/*
 * Asks the processor for AVX2 once; builds without the dispatch answer false.
 */
#include "io/LineKernels.h"

namespace genefiles {

bool avx2LinesAvailable()
{
#if defined(HELIX_SIMD_AVX2_DISPATCH)
    static const bool available = __builtin_cpu_supports("avx2") != 0;
    return available;
#else
    return false;
#endif
}

} // namespace genefiles
