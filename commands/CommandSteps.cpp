/*
 * Wraps the shared dialogs so that a command's choice or result path also lands in
 * `context.state`. chooseFilledGene builds on chooseGeneKind and gives an empty slot the same
 * empty optional as a Cancel, so a caller has one case to test. Both note functions store the path
 * before they show their message. mayLoseGene joins the slot history to a yes/no question and
 * leaves the gene itself to its caller.
 */
#include "commands/CommandSteps.h"

#include <string>

#include "dialogs/SharedDialogs.h"
#include "tui/MessageBox.h"
#include "workspace/SlotHistory.h"

namespace commands {

std::optional<workspace::GeneKind> chooseGeneKind(Context& context, std::string_view title, std::string_view label)
{
    context.state.geneKindChoice = 0;
    const std::optional<workspace::GeneKind> kind = dialogs::chooseGeneKind(context.program, title, label);
    if (kind) {
        context.state.geneKindChoice = static_cast<std::uint16_t>(*kind);
    }
    return kind;
}

std::optional<workspace::GeneKind> chooseFilledGene(Context& context, std::string_view title, std::string_view label)
{
    const std::optional<workspace::GeneKind> kind = chooseGeneKind(context, title, label);
    // `kind` is tested first because it holds nothing to read after a Cancel. For an empty slot
    // geneKindChoice keeps the kind just chosen, although the caller gets nothing.
    if (kind && context.genes.sequence(*kind).length() == 0) {
        dialogs::showError(context.program, "The " + std::string(workspace::geneKindName(*kind)) + " slot is empty.");
        return std::nullopt;
    }
    return kind;
}

void noteWritten(Context& context, std::string_view path, std::string_view summary)
{
    context.state.lastWrittenFile = path;
    dialogs::noteWritten(context.program, path, summary);
}

void noteWrittenEmpty(Context& context, std::string_view path, std::string_view text)
{
    context.state.lastWrittenFile = path;
    dialogs::noteWrittenEmpty(context.program, text);
}

namespace {

// The name the user knows the gene by: the FASTA name's first word, the
// LOCUS name, else "The Raw Data gene" and the like.
std::string knownName(const workspace::GeneWorkspace& genes, workspace::GeneKind kind)
{
    std::string name;
    if (kind == workspace::GeneKind::Fasta) {
        name = std::string(genes.fastaName.trimmed());
    } else if (kind == workspace::GeneKind::GenBank) {
        name = std::string(genes.genBankHeader.field(1).trimmed());
    }
    // Without a space, find gives npos and the whole name stays. An empty name stays empty and
    // takes the fallback below.
    name = name.substr(0, name.find(' '));
    // A name of 24 characters is kept whole; one of 25 becomes its first 23 and "~", again 24.
    if (name.size() > 24) {
        name = name.substr(0, 23) + "~";
    }
    return name.empty() ? "The " + std::string(workspace::geneKindName(kind)) + " gene" : name;
}

} // namespace

bool mayLoseGene(Context& context, workspace::GeneKind kind, std::string_view question)
{
    if (!workspace::slotHoldsGene(kind) || !workspace::slotChanged(kind)) {
        return true;
    }
    return tui::askYesNo(context.program, knownName(context.genes, kind) + " is not saved. " + std::string(question));
}

} // namespace commands
