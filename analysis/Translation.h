#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "analysis/GeneticCodes.h"
#include "workspace/SequenceBuffer.h"
#include "workspace/GeneWorkspace.h"

namespace analysis {

// Residues per line of a protein listing.
inline constexpr int residuesPerLine = 60;

// A copy of all 14000 positions of `gene` in which every "t" has become "u";
// every other character stays. The gene itself is not changed.
workspace::SequenceBuffer rnaCopyOf(const workspace::SequenceBuffer& gene);

// Called once per protein with the 1-based position of the first base of its
// start codon and its residues (at least one; a stop codon stays as a final "*").
using ProteinVisitor = std::function<void(int start, std::string_view residues)>;

// Reads `rna` (an RNA copy) from every occurrence of `startCodon`, in increasing
// order of position and in any reading frame, codon by codon under `codeTable`
// (64 residues, codonIndex order) until a stop codon, the end of the sequence,
// or a codon holding a letter other than u, c, a, g; one or two bases left at
// the end add nothing. Proteins of any length are passed whole. A start codon
// that is not three characters long finds nothing.
void forEachProtein(const workspace::SequenceBuffer& rna, std::string_view startCodon, std::string_view codeTable,
                    const ProteinVisitor& visit);

// What a codon holding a character other than u, c, a, g does: it ends the
// protein (the gene's rule), or, in a table of whole records where n, the
// other IUPAC letters and gaps are positions too, it is read as ambiguous
// (ambiguousResidue) and the protein goes on.
enum class UnreadableCodons : std::uint8_t { EndTheProtein, ReadAsAmbiguous };

// The same over RNA bases of any length (t already read as u).
void forEachProtein(std::string_view rna, std::string_view startCodon, std::string_view codeTable,
                    const ProteinVisitor& visit, UnreadableCodons unreadable = UnreadableCodons::EndTheProtein);

// The residue of a codon of RNA letters and IUPAC letters (t as u): the one that
// every codon it stands for gives under `codeTable` (gcn: A; uar: *), else X;
// X also when a character stands for no base (a gap).
char ambiguousResidue(char b1, char b2, char b3, std::string_view codeTable);

// Which strands a translation reads: the three frames of the given strand,
// the three of the other one, or all six.
enum class TranslationStrands : std::uint8_t { Forward, Reverse, Both };

// The choices of a translation beside the code and the start codon; the
// defaults translate as the given strand's three frames with the code's own
// residue for the start codon.
struct TranslationChoices {
    TranslationStrands strands = TranslationStrands::Forward;
    // The first residue of every protein is M, as a CDS that begins at an
    // alternative start codon (GUG, UUG, ...) is translated.
    bool startAsMet = false;
    // A circular gene is read round the origin (forEachProtein with its topology).
    workspace::Topology topology = workspace::Topology::Linear;
};

// The other strand of RNA letters, read 5' to 3': reversed, a-u, c-g and the
// IUPAC letters paired (r-y, k-m, b-v, d-h; s, w, n stay); t pairs with a as
// u does, and any other character stays.
std::string reverseComplementRna(std::string_view rna);

// As forEachProtein, over the other strand of `rna`: the proteins come in
// increasing order of their start codon's position on that strand, and
// `start` is the position on the given strand (1-based) of the start codon's
// first base, the highest base of the protein's codons.
void forEachReverseProtein(std::string_view rna, std::string_view startCodon, std::string_view codeTable,
                           const ProteinVisitor& visit,
                           UnreadableCodons unreadable = UnreadableCodons::EndTheProtein,
                           workspace::Topology topology = workspace::Topology::Linear);

// As forEachProtein over a circular gene of length L: a start codon may stand
// at any position from 1 to L (also over the origin), and codons are read on
// round the circle, at most one turn (the whole codons of L bases from the
// start); a protein that meets no stop codon in a turn ends there, without
// "*". A start codon or a gene shorter than three bases finds nothing.
void forEachCircularProtein(std::string_view rna, std::string_view startCodon, std::string_view codeTable,
                            const ProteinVisitor& visit,
                            UnreadableCodons unreadable = UnreadableCodons::EndTheProtein);


// The translation of forEachProtein with UnreadableCodons::ReadAsAmbiguous
// over bases given a stretch at a time (t read as u here), for sequences of
// any length: each protein is handed to the visitor, with the 1-based position
// of its start codon, once it has ended and every protein that starts before
// it has been handed over, so in the same order as forEachProtein gives them.
// It holds the residues of the proteins still open in each reading frame,
// and those that have ended while one that starts before them is still open.
class ProteinStream {
public:
    using Visitor = std::function<void(std::uint64_t start, std::string_view residues)>;

    ProteinStream(std::string_view startCodon, std::string_view codeTable);

    void add(std::string_view bases, const Visitor& visit);
    // The sequence has ended: every protein still open ends with it.
    void finish(const Visitor& visit);

private:
    struct Open {
        std::uint64_t start;  // 0-based
        std::size_t from;     // its first residue in the frame's residues
    };
    struct Ended {
        std::uint64_t start;
        std::string residues;
    };
    struct Frame {
        std::string residues;  // from the first open start on
        std::deque<Open> open;
        std::deque<Ended> ended;
    };
    void endFrame(Frame& frame);
    void handOver(const Visitor& visit);

    bool off_;                       // a start codon that is not three characters finds nothing
    std::array<char, 3> start_{};    // the start codon as byte classes
    std::array<char, 17 * 17 * 17> residueOf_{};
    std::array<Frame, 3> frames_;
    std::uint64_t seen_ = 0;
    char before2_ = 0;               // the classes of the two bases before the next
    char before1_ = 0;
};

// The opening of a translation result file in CR LF lines: the three lines
// about the listing, a one-blank line, the code's line or lines, a one-blank line.
void writeTranslationHeader(const GeneticCode& code, std::ostream& out);

// One protein listing: "Translation started at base " and `start`, the residues
// in lines of exactly 60 characters (the last one filled up with blanks), and a
// one-blank line.
void writeProtein(int start, std::string_view residues, std::ostream& out);

// A protein of the other strand: as writeProtein, its first line
// "Translation started at base START on the complementary strand", START the
// position on the given strand of the start codon's first base.
void writeReverseProtein(int start, std::string_view residues, std::ostream& out);

// The whole result file of a translation of `gene` (read through rnaCopyOf)
// under `code` from every occurrence of `startCodon` (three lower-case RNA
// letters, as in startCodons()): the given strand's proteins, then, when
// `choices` asks for them, the other strand's (writeReverseProtein). With the
// default choices it is the three-frame file. Stream errors are left in the
// stream's state for the caller to check. Returns the number of proteins written.
std::size_t writeTranslation(const workspace::SequenceBuffer& gene, const GeneticCode& code,
                             std::string_view startCodon, std::ostream& out,
                             const TranslationChoices& choices = {});

} // namespace analysis
