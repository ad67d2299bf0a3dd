#pragma once

// The AVX2 loop of the restriction-site search, built in a file of its own with
// AVX2 code generation. Call it only when util::avx2Available() says the
// processor has AVX2. This header includes nothing that the AVX2 file could
// compile into shared inline code.

#include <cstddef>
#include <cstdint>

namespace analysis::avx2 {

// All sites packed side by side into `words` 64-bit words (a multiple of 4, at
// most 16; the words past the last site's are 0). The shift-and step for a
// byte b of class c = classOf[b] is, word by word,
//   state = ((state << 1) | firstBits) & passing[c * stride ...]
// and a site ends where a bit of state & lastBits is set.
struct SiteWords {
    const std::uint64_t* firstBits = nullptr;
    const std::uint64_t* lastBits = nullptr;
    const std::uint64_t* passing = nullptr;
    std::size_t stride = 0;
    std::size_t words = 0;
    const std::uint8_t* classOf = nullptr;
};

// A position at which some site ends: the index of its byte and, word by
// word, state & lastBits there (only the first SiteWords::words are set);
// bit w of wordsWithEnds is set when ends[w] is not 0.
struct SiteEnd {
    std::uint32_t at = 0;
    std::uint32_t wordsWithEnds = 0;
    std::uint64_t ends[16];
};

// Steps `state` (words of it) over bases[from], bases[from + 1], ... up to
// `to`, four words at a time, writing each position at which some site ends to
// `out`, until `room` of them are written. Returns how many were written, with
// `stoppedAt` the index of the first byte not yet stepped over (`to` when all
// were); `state` holds the steps so far.
std::size_t collectSiteEnds(const SiteWords& sites, const char* bases, std::size_t from, std::size_t to,
                            std::uint64_t* state, SiteEnd* out, std::size_t room, std::size_t& stoppedAt);

} // namespace analysis::avx2
