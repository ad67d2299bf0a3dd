/*
 * Empties the three gene slots of one global store and picks the member that belongs to a slot's
 * kind. The sequence accessors return references into the store, so a write through them changes
 * the slot itself. The GenBank slot keeps its topology in its header's record, so clearing that
 * record also resets the shape.
 */
#include "workspace/GeneWorkspace.h"

#include "workspace/SlotHistory.h"

namespace workspace {

GeneWorkspace geneWorkspace;

void GenBankHeader::clear()
{
    for (auto& f : fields) {
        f.fillBlanks(textFieldCapacity);
    }
    record.clear();
}

void GeneWorkspace::clear()
{
    clearSlot(GeneKind::Fasta);
    clearSlot(GeneKind::RawData);
    clearSlot(GeneKind::GenBank);
}

void GeneWorkspace::clearSlot(GeneKind kind)
{
    switch (kind) {
    case GeneKind::Fasta:
        fastaName.fillBlanks(textFieldCapacity);
        fastaSequence.clear();
        fastaTopology = Topology::Unknown;
        break;
    case GeneKind::RawData:
        rawDataSequence.clear();
        rawDataTopology = Topology::Unknown;
        break;
    case GeneKind::GenBank:
        genBankHeader.clear();
        genBankSequence.clear();
        break;
    }
}

Topology GeneWorkspace::topology(GeneKind kind) const
{
    switch (kind) {
    case GeneKind::Fasta: return fastaTopology;
    case GeneKind::RawData: return rawDataTopology;
    case GeneKind::GenBank: break;
    }
    return genBankHeader.record.topology;
}

void GeneWorkspace::setTopology(GeneKind kind, Topology topology)
{
    switch (kind) {
    case GeneKind::Fasta: fastaTopology = topology; return;
    case GeneKind::RawData: rawDataTopology = topology; return;
    case GeneKind::GenBank: break;
    }
    // The record's header lines stay as read, and kept() is unaffected because it looks at those
    // lines alone.
    genBankHeader.record.topology = topology;
}

SequenceBuffer& GeneWorkspace::sequence(GeneKind kind)
{
    switch (kind) {
    case GeneKind::Fasta: return fastaSequence;
    case GeneKind::RawData: return rawDataSequence;
    case GeneKind::GenBank: break;
    }
    return genBankSequence;
}

const SequenceBuffer& GeneWorkspace::sequence(GeneKind kind) const
{
    // The non-const overload only selects a member and writes nothing, so the const object stays
    // untouched.
    return const_cast<GeneWorkspace*>(this)->sequence(kind);
}

void resetProgramState()
{
    // Clearing the genes alone would leave a slot with a stored gene counting as changed against
    // its old copy.
    geneWorkspace.clear();
    forgetAllSlots();
}

} // namespace workspace
