#pragma once

namespace commands {

// Save a Gene: writes one slot to a file in its layout.
void saveGene();

// Load a Gene: clears one slot and reads it back from a gene file.
void loadGene();

} // namespace commands
