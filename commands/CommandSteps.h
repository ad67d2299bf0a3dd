#pragma once

#include <optional>
#include <string_view>

#include "commands/CommandContext.h"

namespace commands {

// The steps every command shares, over the dialogs, keeping the commands'
// values in `context.state`.

// The gene-kind chooser: the choice is 0 while it runs and the chosen kind
// once it is confirmed; nothing on Cancel.
std::optional<workspace::GeneKind> chooseGeneKind(Context& context, std::string_view title, std::string_view label);

// The gene-kind chooser, then a look at the chosen slot: an analysis of an
// empty slot would only write an empty result, so that is said instead ("The
// FASTA slot is empty.") and nothing is returned, as for Cancel.
std::optional<workspace::GeneKind> chooseFilledGene(Context& context, std::string_view title, std::string_view label);

// The note of what a command wrote to `path` (dialogs::noteWritten), which F3
// then shows.
void noteWritten(Context& context, std::string_view path, std::string_view summary);
// The same for an empty result, `text` saying so.
void noteWrittenEmpty(Context& context, std::string_view path, std::string_view text);

// Before a command replaces or deletes the gene of `kind`: when the slot holds
// a gene that changed since it was last saved or loaded, asks "NAME is not
// saved. Replace it?" (`question` "Delete it?" for a delete), No the default.
// True when nothing unsaved would be lost or the answer was Yes.
bool mayLoseGene(Context& context, workspace::GeneKind kind, std::string_view question = "Replace it?");

} // namespace commands
