#pragma once

#include <string_view>

namespace analysis {

// What one of the four rich-region scans counts and how it names itself.
struct RichScanKind {
    std::string_view title;    // title of the chooser and both number prompts
    std::string_view heading;  // first line of every region written
    char first;                // the two counted letters
    char second;
};

// Whether a scan of `kind` counts the letter `c`: its two letters, and u
// wherever t is counted (the same base in RNA).
constexpr bool countsLetter(const RichScanKind& kind, char c)
{
    return c == kind.first || c == kind.second || (c == 'u' && (kind.first == 't' || kind.second == 't'));
}

inline constexpr RichScanKind gcRichKind{"Search for a GC Rich Region", "G-C Rich region", 'g', 'c'};
inline constexpr RichScanKind atRichKind{"Search for an AT Rich Region", "A-T Rich region", 'a', 't'};
inline constexpr RichScanKind purineRichKind{"Search for a Purine Rich Region", "Purine Rich region", 'a', 'g'};
inline constexpr RichScanKind pyrimidineRichKind{"Search for a Py Rich Region", "Pyrimidine Rich region", 'c', 't'};

static_assert(countsLetter(atRichKind, 'u') && countsLetter(pyrimidineRichKind, 'u') && countsLetter(atRichKind, 't'));
static_assert(!countsLetter(gcRichKind, 'u') && !countsLetter(purineRichKind, 'u') && !countsLetter(atRichKind, 'n'));

} // namespace analysis
