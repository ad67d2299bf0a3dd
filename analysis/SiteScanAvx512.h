#pragma once

// The AVX-512 loop of the restriction-site search, built in a file of its own
// with AVX512F code generation. Call it only when util::avx512Available() says
// the processor has it.

#include "analysis/SiteScanAvx2.h"

namespace analysis::avx512 {

// As avx2::collectSiteEnds, eight words at a time: sites.words is a multiple
// of 8 here.
std::size_t collectSiteEnds(const avx2::SiteWords& sites, const char* bases, std::size_t from, std::size_t to,
                            std::uint64_t* state, avx2::SiteEnd* out, std::size_t room, std::size_t& stoppedAt);

} // namespace analysis::avx512
