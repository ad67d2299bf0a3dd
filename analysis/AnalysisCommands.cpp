/*
 * The five commands here have empty bodies, so calling one does nothing.
 */
#include "analysis/AnalysisCommands.h"

namespace analysis {

void searchSequence() {}
void searchFlatFile() {}
void scanRichRegions(const RichScanKind&) {}
void mapRestrictionSites() {}
void translateToProtein() {}

} // namespace analysis
