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

inline constexpr RichScanKind gcRichKind{"Search for a GC Rich Region", "G-C Rich region", 'g', 'c'};
inline constexpr RichScanKind atRichKind{"Search for an AT Rich Region", "A-T Rich region", 'a', 't'};
inline constexpr RichScanKind purineRichKind{"Search for a Purine Rich Region", "Purine Rich region", 'a', 'g'};
inline constexpr RichScanKind pyrimidineRichKind{"Search for a Py Rich Region", "Pyrimidine Rich region", 'c', 't'};

} // namespace analysis
