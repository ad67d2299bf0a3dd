#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "analysis/RichScan.h"
#include "analysis/RichScanKind.h"

namespace commands {

// The menu commands of the analyses: dialogs, then the core analysis, then the
// result file. Each reads the workspace and never changes a gene slot.
void searchSequence();
void searchFlatFile();
void scanRichRegions(const analysis::RichScanKind& kind);
void mapRestrictionSites();
void translateToProtein();

// The two limits a rich-region scan of one kind was last answered with (both
// prompts confirmed with usable numbers), or nothing before the first such scan.
struct RichScanAnswers {
    int minLength = 0;
    int minPercentage = 0;
};
std::optional<RichScanAnswers> lastRichScanAnswers(const analysis::RichScanKind& kind);
// Forgets every kind's answers (for tests).
void forgetRichScanAnswers();

// The number prompt: runs the text prompt with `title` and `label` and reads
// the confirmed text by readPromptNumber. Returns nothing on Cancel; otherwise
// the 16-bit value, whose inRange is false for a number beyond -32768..32767.
std::optional<analysis::PromptNumber> promptNumber(std::string_view title, std::string_view label);

// How the flat-file search shows its progress: a box appears once the search
// has run for `showAfter`, and the search reports (and looks for Esc) every
// `updateEvery` and once at its end. Tests shorten both.
struct FlatFileProgressTiming {
    std::chrono::milliseconds showAfter{500};
    std::chrono::milliseconds updateEvery{100};
};
void setFlatFileProgressTiming(const FlatFileProgressTiming& timing);

} // namespace commands
