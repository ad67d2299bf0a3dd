/*
 * Remembers for each gene slot a copy of its contents at the last save or load, the path noted and
 * whether the file held more. A change is found by comparing geneWorkspace with that copy, not by
 * a flag, so undoing an edit makes the slot unchanged again. The slot must therefore be filled
 * before it is noted as stored.
 */
#include "workspace/SlotHistory.h"

#include <array>

namespace workspace {

namespace {

constexpr std::array<GeneKind, 3> allKinds{GeneKind::Fasta, GeneKind::RawData, GeneKind::GenBank};

// The slots as last saved or loaded (empty at first), and the files noted.
struct History {
    GeneWorkspace stored;
    std::array<PathText, 3> files;
    std::array<bool, 3> cut{}; // the file holds more than the slot as stored
};

History& history()
{
    // Built on the first call, so its use does not depend on the order in which globals are
    // initialised.
    static History h;
    return h;
}

std::size_t index(GeneKind kind)
{
    // The enum values 0 to 2 serve as subscripts, so a fourth kind needs longer arrays in History.
    return static_cast<std::size_t>(kind);
}

bool sameSlot(const GeneWorkspace& a, const GeneWorkspace& b, GeneKind kind)
{
    switch (kind) {
    case GeneKind::Fasta:
        // Sequences compare over all 14000 cells, so a base behind the first blank also counts as
        // a difference.
        return a.fastaName == b.fastaName && a.fastaSequence == b.fastaSequence && a.fastaTopology == b.fastaTopology;
    case GeneKind::RawData: return a.rawDataSequence == b.rawDataSequence && a.rawDataTopology == b.rawDataTopology;
    case GeneKind::GenBank: break;
    }
    return a.genBankHeader == b.genBankHeader && a.genBankSequence == b.genBankSequence;
}

void copySlot(const GeneWorkspace& from, GeneWorkspace& to, GeneKind kind)
{
    switch (kind) {
    case GeneKind::Fasta:
        to.fastaName = from.fastaName;
        to.fastaSequence = from.fastaSequence;
        to.fastaTopology = from.fastaTopology;
        return;
    case GeneKind::RawData:
        to.rawDataSequence = from.rawDataSequence;
        to.rawDataTopology = from.rawDataTopology;
        return;
    case GeneKind::GenBank: break;
    }
    to.genBankHeader = from.genBankHeader;
    to.genBankSequence = from.genBankSequence;
}

bool blank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

} // namespace

void noteSlotStored(GeneKind kind, std::string_view path, bool cut)
{
    copySlot(geneWorkspace, history().stored, kind);
    history().files[index(kind)].assign(path);
    history().cut[index(kind)] = cut;
}

void noteSlotSource(GeneKind kind, std::string_view path)
{
    history().files[index(kind)].assign(path);
    history().cut[index(kind)] = false;
}

void forgetSlot(GeneKind kind)
{
    // Blanks only the stored copy; a gene still in geneWorkspace would then count as changed.
    history().stored.clearSlot(kind);
    history().files[index(kind)].assign("");
    history().cut[index(kind)] = false;
}

bool slotCut(GeneKind kind)
{
    // The flag outlives an edit: after a cut load, altering base 5 gives false here, and putting
    // it back gives true again.
    return history().cut[index(kind)] && !slotChanged(kind);
}

void forgetAllSlots()
{
    for (GeneKind kind : allKinds) {
        forgetSlot(kind);
    }
}

std::string_view slotFile(GeneKind kind)
{
    return history().files[index(kind)].view();
}

bool slotHoldsGene(GeneKind kind)
{
    if (geneWorkspace.sequence(kind).length() > 0) {
        return true;
    }
    switch (kind) {
    case GeneKind::Fasta: return !blank(geneWorkspace.fastaName.view());
    case GeneKind::RawData: return false;
    case GeneKind::GenBank: break;
    }
    for (const TextField& field : geneWorkspace.genBankHeader.fields) {
        if (!blank(field.view())) {
            return true;
        }
    }
    return false;
}

bool slotChanged(GeneKind kind)
{
    return !sameSlot(geneWorkspace, history().stored, kind);
}

std::vector<GeneKind> unsavedSlots()
{
    std::vector<GeneKind> kinds;
    for (GeneKind kind : allKinds) {
        // An emptied slot with a stored gene is changed but holds nothing to lose, so both tests
        // are needed.
        if (slotHoldsGene(kind) && slotChanged(kind)) {
            kinds.push_back(kind);
        }
    }
    return kinds;
}

std::string_view geneKindName(GeneKind kind)
{
    switch (kind) {
    case GeneKind::Fasta: return "FASTA";
    case GeneKind::RawData: return "Raw Data";
    case GeneKind::GenBank: break;
    }
    return "GenBank";
}

} // namespace workspace
