#pragma once

#include "analysis/RichScanKind.h"

namespace analysis {

// The menu commands of the analyses: dialogs, then the core analysis, then the
// result file. Each reads the workspace and never changes a gene slot.
void searchSequence();
void searchFlatFile();
void scanRichRegions(const RichScanKind& kind);
void mapRestrictionSites();
void translateToProtein();

} // namespace analysis
