#pragma once

namespace workspace {

// Delete a Gene: asks which slot to empty ("All Genes" empties all three).
void deleteGene();

// Add a Gene: asks for the kind, the header text and a text file whose
// sequence letters become the slot's bases.
void addGene();

} // namespace workspace
