#pragma once

#include <string_view>
#include <vector>

#include "workspace/GeneWorkspace.h"

namespace workspace {

// What the program knows of each slot of geneWorkspace beyond its contents:
// the file it came from or was last saved to, and the slot as it stood when it
// was last saved or loaded, so that a change since then can be told. At the
// start, and after New or a delete, a slot is empty, unchanged and has no file.

// Save or Load: the slot as it stands now is what `path` holds; with `cut`
// (a Load that kept the first 14000 bases, or the first of several records)
// the file holds more than the slot.
void noteSlotStored(GeneKind kind, std::string_view path, bool cut = false);

// Add a Gene: the slot's bases came from the text file `path`; that file is no
// gene file, so the slot stays changed until it is saved.
void noteSlotSource(GeneKind kind, std::string_view path);

// Delete a Gene or New: the slot has no file and counts as unchanged.
void forgetSlot(GeneKind kind);
void forgetAllSlots();

// The file noted last for the slot; empty when there is none.
std::string_view slotFile(GeneKind kind);

// Whether the slot holds anything: a base, a name or a header field that is not blank.
bool slotHoldsGene(GeneKind kind);

// Whether the slot differs from what it was when it was last saved or loaded
// (or forgotten). An emptied slot counts as changed only against a stored gene.
bool slotChanged(GeneKind kind);

// Whether the slot, unchanged since it was loaded, holds less than its file
// (cut at 14000 bases, or one record of several).
bool slotCut(GeneKind kind);

// The slots that hold a gene that would be lost: holding something and
// changed since last saved or loaded. In GeneKind order.
std::vector<GeneKind> unsavedSlots();

// "FASTA", "Raw Data" or "GenBank".
std::string_view geneKindName(GeneKind kind);

} // namespace workspace
