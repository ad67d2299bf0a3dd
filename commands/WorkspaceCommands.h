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

} // namespace commands
