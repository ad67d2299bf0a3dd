#pragma once

#include "commands/CommandContext.h"

namespace commands {

// Delete a Gene: asks which slot to empty ("All Genes" empties all three,
// after asking whether to discard genes not saved).
void deleteGene(Context& context);

// New: empties the three slots, after asking whether to discard genes not saved.
void newWorkspace(Context& context);

// Add a Gene: asks for the kind, the header text and a text file whose
// sequence letters become the slot's bases.
void addGene(Context& context);

// Topology...: asks which gene and whether it is linear or circular (its
// present topology chosen first); a circular gene's analyses find what runs
// over its origin, and its GenBank layouts say "circular".
void chooseTopology(Context& context);

} // namespace commands
