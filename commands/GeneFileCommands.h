#pragma once

#include "commands/CommandContext.h"

namespace commands {

// Save a Gene: writes one slot to a file in its layout.
void saveGene(Context& context);

// Load a Gene: clears one slot and reads it back from a gene file.
void loadGene(Context& context);

} // namespace commands
