#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "workspace/FixedText.h"
#include "workspace/SequenceBuffer.h"

namespace workspace {

// The three gene slots, in the order the user always sees them.
enum class GeneKind : std::uint16_t { Fasta = 0, RawData = 1, GenBank = 2 };

inline constexpr int genBankFieldCount = 18;

// The molecule's shape as a LOCUS line gives it.
enum class Topology : std::uint8_t { Unknown, Linear, Circular };

// What a GenBank gene read from a record of today's layout keeps beyond its 18
// fields: the record's header lines as they stood (LOCUS up to the line
// before ORIGIN, whole, without line ends), so that VERSION, DBLINK, every
// REFERENCE, the FEATURES table, CONTIG and the rest are written back as they
// were. Empty for a gene typed in Add a Gene or read from a file of the
// program's own GenBank layout, which its 18 fields say in full.
struct GenBankRecord {
    std::vector<std::string> headerLines;
    Topology topology = Topology::Unknown; // from the LOCUS line, whatever the layout

    bool kept() const { return !headerLines.empty(); }
    void clear() { *this = GenBankRecord{}; }

    friend bool operator==(const GenBankRecord&, const GenBankRecord&) = default;
};

// The 18 GenBank header fields, numbered 1 to 18, and the record they were read from.
struct GenBankHeader {
    std::array<TextField, genBankFieldCount> fields;
    GenBankRecord record;

    TextField& field(int number) { return fields[static_cast<std::size_t>(number - 1)]; }
    const TextField& field(int number) const { return fields[static_cast<std::size_t>(number - 1)]; }

    // Every field becomes 80 blanks; nothing of a record is kept.
    void clear();

    friend bool operator==(const GenBankHeader& a, const GenBankHeader& b)
    {
        return a.fields == b.fields && a.record == b.record;
    }
};

// The program's whole memory of genes: one slot per GeneKind.
struct GeneWorkspace {
    TextField fastaName;
    SequenceBuffer fastaSequence;
    SequenceBuffer rawDataSequence;
    GenBankHeader genBankHeader;
    SequenceBuffer genBankSequence;
    // The shape of the FASTA and Raw Data genes, as Topology... chose it (the
    // GenBank gene's is its record's).
    Topology fastaTopology = Topology::Unknown;
    Topology rawDataTopology = Topology::Unknown;

    GeneWorkspace() { clear(); }

    // The state after New: all bases blank, the name and every header field 80 blanks.
    void clear();

    // Empties one slot: its text fields become 80 blanks and its bases blanks.
    void clearSlot(GeneKind kind);

    SequenceBuffer& sequence(GeneKind kind);
    const SequenceBuffer& sequence(GeneKind kind) const;

    // A slot's topology: Unknown (read as linear) until a LOCUS line or the
    // user says otherwise; an emptied slot's is Unknown again.
    Topology topology(GeneKind kind) const;
    void setTopology(GeneKind kind, Topology topology);
    bool circular(GeneKind kind) const { return topology(kind) == Topology::Circular; }

    friend bool operator==(const GeneWorkspace& a, const GeneWorkspace& b) = default;
};

// The genes of the program's run: the store that the commands are handed and
// the panel shows. It lives for the whole run.
extern GeneWorkspace geneWorkspace;

// Puts the genes and the slots' history back to the start state (for tests).
void resetProgramState();

} // namespace workspace
