/*
 * Defines two free functions that take no arguments and do nothing.
 */
#include "genefiles/GeneFileCommands.h"

namespace genefiles {

void saveGene() {}
void loadGene() {}

} // namespace genefiles
