#pragma once

#include <optional>
#include <string_view>

#include "analysis/RichScan.h"
#include "analysis/RichScanKind.h"
#include "commands/CommandContext.h"

namespace commands {

// The menu commands of the analyses: dialogs, then the core analysis, then the
// result file. Each reads the workspace and never changes a gene slot.
void searchSequence(Context& context);
void searchFlatFile(Context& context);
void scanRichRegions(Context& context, const analysis::RichScanKind& kind);
void mapRestrictionSites(Context& context);
// Digest...: asks which gene, which enzymes to list (all, unique cutters, at
// most N sites, by name) and checks them in a list; writes the fragments of
// the digest by position and by length and a text gel (analysis::writeDigest).
void digestGene(Context& context);

// Rest. Enz., Unique Cutters: the gene, then the result file, which lists the
// enzymes that cut it once, twice and three times with their cut positions
// (over the origin of a circular gene too), as helixbench-batch cutters does.
void listCutters(Context& context);
void translateToProtein(Context& context);

// The two limits a rich-region scan of `kind` was last answered with (both
// prompts confirmed with usable numbers), or nothing before the first such scan.
std::optional<RichScanAnswers> lastRichScanAnswers(const CommandState& state, const analysis::RichScanKind& kind);

// The number prompt: runs the text prompt with `title` and `label` and reads
// the confirmed text by readPromptNumber. Returns nothing on Cancel; otherwise
// the 16-bit value, whose inRange is false for a number beyond -32768..32767.
std::optional<analysis::PromptNumber> promptNumber(tui::Program& program, std::string_view title,
                                                   std::string_view label);

} // namespace commands
