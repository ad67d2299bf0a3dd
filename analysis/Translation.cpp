/*
 * Translates RNA from every occurrence of a start codon, in whichever frame it falls, and writes
 * the proteins as a listing. The linear and circular readers take a whole sequence and call a
 * visitor per protein; the other strand is handled by building its reverse complement, running the
 * same readers and converting the positions back. ProteinStream yields the linear result from
 * successive stretches, which must be added in sequence order and closed with finish().
 * writeTranslation ties the whole-sequence readers to the writers, working on an RNA copy so that
 * the gene stays as it is.
 */
#include "analysis/Translation.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ostream>
#include <string>

#include "util/NucleotideLetters.h"

namespace analysis {

namespace {

constexpr std::string_view lineEnd = "\r\n";

} // namespace

workspace::SequenceBuffer rnaCopyOf(const workspace::SequenceBuffer& gene)
{
    workspace::SequenceBuffer rna = gene;
    std::replace(rna.data(), rna.data() + workspace::SequenceBuffer::capacity, 't', 'u');
    return rna;
}

// The rule for unreadable codons is passed explicitly, because the default of the overload called
// here would end the protein instead.
void forEachProtein(const workspace::SequenceBuffer& rna, std::string_view startCodon, std::string_view codeTable,
                    const ProteinVisitor& visit)
{
    // A gene keeps its record's ambiguity letters: a codon holding one reads
    // as the residue its readings share, else X, and the protein goes on.
    forEachProtein(rna.sequence(), startCodon, codeTable, visit, UnreadableCodons::ReadAsAmbiguous);
}

char ambiguousResidue(char b1, char b2, char b3, std::string_view codeTable)
{
    // The bases each letter stands for, t read as u (as the RNA copy has it).
    const std::string_view first = util::basesOf(b1);
    const std::string_view second = util::basesOf(b2);
    const std::string_view third = util::basesOf(b3);
    constexpr auto rna = [](char base) { return base == 't' ? 'u' : base; };
    if (first.empty() || second.empty() || third.empty() || codeTable.size() != 64) {
        return 'X';
    }
    // The null character means that no residue has been seen yet.
    char shared = '\0';
    for (const char x : first) {
        for (const char y : second) {
            for (const char z : third) {
                // codonIndex counts from 1 and keeps 0 for a codon it cannot read, hence the - 1
                // into the table.
                const char residue = codeTable[static_cast<std::size_t>(codonIndex(rna(x), rna(y), rna(z)) - 1)];
                if (shared != '\0' && residue != shared) {
                    return 'X';
                }
                shared = residue;
            }
        }
    }
    return shared;
}

void forEachProtein(std::string_view bases, std::string_view startCodon, std::string_view codeTable,
                    const ProteinVisitor& visit, UnreadableCodons unreadable)
{
    if (startCodon.size() != 3 || codeTable.size() != 64) {
        return;
    }
    const std::size_t length = bases.size();
    // One buffer for every protein; it only grows, to the longest protein met.
    std::string residues;
    std::size_t from = 0;
    while (from < length) {
        const std::size_t s = bases.find(startCodon, from);
        if (s == std::string_view::npos) {
            return;
        }
        residues.clear();
        // Written as p + 2 < length so that nothing is subtracted from an unsigned length. With 10
        // bases and s = 0 the codons start at 0, 3 and 6, and the tenth base is left over.
        for (std::size_t p = s; p + 2 < length; p += 3) {
            const int index = codonIndex(bases[p], bases[p + 1], bases[p + 2]);
            if (index == 0 && unreadable == UnreadableCodons::EndTheProtein) {
                break;
            }
            const char residue = index != 0 ? codeTable[static_cast<std::size_t>(index - 1)]
                                            : ambiguousResidue(bases[p], bases[p + 1], bases[p + 2], codeTable);
            residues.push_back(residue);
            if (residue == '*') {
                break;
            }
        }
        // Nothing is collected when the start codon itself is unreadable and ends the protein, and
        // the visitor is promised at least one residue. The view it gets is into the shared
        // buffer, so it holds only during the call.
        if (!residues.empty()) {
            visit(static_cast<int>(s) + 1, residues);
        }
        // Moves on by one base, not past the codon or the protein, so starts in other frames and
        // inside a protein count too: augaugaug gives MMM at 1, MM at 4 and M at 7.
        from = s + 1;
    }
}

std::string reverseComplementRna(std::string_view rna)
{
    std::string other(rna.rbegin(), rna.rend());
    for (char& c : other) {
        // The cast matters where char is signed: a byte above 127 would otherwise be a negative
        // index.
        c = util::rnaComplements[static_cast<unsigned char>(c)];
    }
    return other;
}

void forEachReverseProtein(std::string_view rna, std::string_view startCodon, std::string_view codeTable,
                           const ProteinVisitor& visit, UnreadableCodons unreadable, workspace::Topology topology)
{
    const std::string other = reverseComplementRna(rna);
    const auto length = static_cast<int>(rna.size());
    // Position 1 of the other strand is the last base of the given one: with 10 bases, start 3
    // there is 8 here. The residues keep their order.
    const auto onGivenStrand = [&](int start, std::string_view residues) { visit(length - start + 1, residues); };
    if (topology == workspace::Topology::Circular) {
        forEachCircularProtein(other, startCodon, codeTable, onGivenStrand, unreadable);
    } else {
        forEachProtein(other, startCodon, codeTable, onGivenStrand, unreadable);
    }
}

void forEachCircularProtein(std::string_view rna, std::string_view startCodon, std::string_view codeTable,
                            const ProteinVisitor& visit, UnreadableCodons unreadable)
{
    const std::size_t length = rna.size();
    if (startCodon.size() != 3 || codeTable.size() != 64 || length < 3) {
        return;
    }
    // Two turns: every start of the first reads its whole turn in one piece.
    std::string round(rna);
    round.append(rna);
    std::string residues;
    // Starts are taken from the first turn only, so each is reported once although the bases stand
    // twice in the text. In gaaaaaaau the codon aug lies over the origin and is reported at 8.
    for (std::size_t s = 0; s < length; ++s) {
        if (round.compare(s, 3, startCodon) != 0) {
            continue;
        }
        residues.clear();
        // Bounds the reading to one turn from s, not to the end of the doubled text; otherwise an
        // early start would read its bases twice. With 10 bases that is three codons, and the last
        // base is left out.
        for (std::size_t p = s; p + 3 <= s + length; p += 3) {
            const int index = codonIndex(round[p], round[p + 1], round[p + 2]);
            if (index == 0 && unreadable == UnreadableCodons::EndTheProtein) {
                break;
            }
            const char residue = index != 0 ? codeTable[static_cast<std::size_t>(index - 1)]
                                            : ambiguousResidue(round[p], round[p + 1], round[p + 2], codeTable);
            residues.push_back(residue);
            if (residue == '*') {
                break;
            }
        }
        if (!residues.empty()) {
            visit(static_cast<int>(s) + 1, residues);
        }
    }
}

namespace {

// The bases and IUPAC letters as 1 to 16 (t as u), any other character as 0.
constexpr std::string_view classLetters = "ucagrymkswbdhvn";

// Gives each letter its place in classLetters plus one, so u is 1 and r is 5. Because t shares the
// class of u, the stream needs no RNA copy.
constexpr std::array<char, 256> makeByteClasses()
{
    std::array<char, 256> classes{};
    for (std::size_t i = 0; i < classLetters.size(); ++i) {
        classes[static_cast<unsigned char>(classLetters[i])] = static_cast<char>(i + 1);
    }
    classes[static_cast<unsigned char>('t')] = classes[static_cast<unsigned char>('u')];
    return classes;
}

constexpr std::array<char, 256> byteClasses = makeByteClasses();

// Reads three classes as the digits of a number in base 17, so different codons get different
// cells: u, c, a (1, 2, 3) is (1 * 17 + 2) * 17 + 3 = 326.
inline std::size_t codonCell(char c1, char c2, char c3)
{
    return (static_cast<std::size_t>(c1) * 17 + static_cast<std::size_t>(c2)) * 17 + static_cast<std::size_t>(c3);
}

} // namespace

ProteinStream::ProteinStream(std::string_view startCodon, std::string_view codeTable)
    : off_(startCodon.size() != 3 || codeTable.size() != 64)
{
    if (off_) {
        return;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // The test for t below looks at the letter and not the class, since by class atg would
        // match aug, which a search of RNA text for atg does not.
        start_[i] = byteClasses[static_cast<unsigned char>(startCodon[i])];
        // A start codon that holds no base letter is never found in the bases, as find() would not find it.
        off_ = off_ || start_[i] == 0 || startCodon[i] == 't';
    }
    // Works out the residues once, ambiguous codons included, so that add() needs only one table
    // lookup per codon.
    for (char c1 = 0; c1 < 17; ++c1) {
        for (char c2 = 0; c2 < 17; ++c2) {
            for (char c3 = 0; c3 < 17; ++c3) {
                const auto letter = [](char c) { return c == 0 ? '-' : classLetters[static_cast<std::size_t>(c - 1)]; };
                const char b1 = letter(c1);
                const char b2 = letter(c2);
                const char b3 = letter(c3);
                const int index = codonIndex(b1, b2, b3);
                residueOf_[codonCell(c1, c2, c3)] =
                    index != 0 ? codeTable[static_cast<std::size_t>(index - 1)] : ambiguousResidue(b1, b2, b3, codeTable);
            }
        }
    }
}

void ProteinStream::add(std::string_view bases, const Visitor& visit)
{
    if (off_) {
        return;
    }
    for (const char base : bases) {
        const char c = byteClasses[static_cast<unsigned char>(base)];
        // The count and the two remembered classes live in the object, so a codon split between
        // two calls of add() is read like any other.
        const std::uint64_t position = seen_++;
        const char c1 = before2_;
        const char c2 = before1_;
        before2_ = before1_;
        before1_ = c;
        if (position < 2) {
            continue;
        }
        // Each base from the third on completes one codon, and successive codons fall to the three
        // frames in turn.
        const std::uint64_t codonStart = position - 2;
        Frame& frame = frames_[codonStart % 3];
        const bool isStart = c1 == start_[0] && c2 == start_[1] && c == start_[2];
        // Outside a protein a frame stores nothing, which keeps long stretches without a start
        // codon from using memory.
        if (frame.open.empty() && !isStart) {
            continue;
        }
        if (frame.open.empty()) {
            frame.residues.clear();
        }
        const char residue = residueOf_[codonCell(c1, c2, c)];
        frame.residues.push_back(residue);
        if (isStart) {
            // The residue was pushed just before, so its index is size() - 1. A start codon inside
            // an open protein only adds an entry here; both proteins share the one residue string.
            frame.open.push_back({codonStart, frame.residues.size() - 1});
        }
        // A stop ends every open protein of its frame at once. Only an ending can make proteins
        // ready to hand over, so handOver() is not needed after other codons.
        if (residue == '*') {
            endFrame(frame);
            handOver(visit);
        }
    }
}

// Proteins still open end here without a "*". The position count and the remembered bases are not
// reset, so one object serves one sequence.
void ProteinStream::finish(const Visitor& visit)
{
    for (Frame& frame : frames_) {
        endFrame(frame);
    }
    handOver(visit);
}

// Cuts each open protein out of the shared residues as the tail from its own start: MKM* with
// starts at residues 0 and 2 gives MKM* and M*. Open entries are in order of start, and later ones
// begin after this stop, so the ended queue stays in order as well.
void ProteinStream::endFrame(Frame& frame)
{
    for (const Open& open : frame.open) {
        frame.ended.push_back({open.start, frame.residues.substr(open.from)});
    }
    frame.open.clear();
    frame.residues.clear();
}

// Hands over the ended proteins that no open one starts before, in order of start.
void ProteinStream::handOver(const Visitor& visit)
{
    for (;;) {
        Frame* first = nullptr;
        std::uint64_t firstStart = 0;
        bool ended = false;
        for (Frame& frame : frames_) {
            const bool hasEnded = !frame.ended.empty();
            if (!hasEnded && frame.open.empty()) {
                continue;
            }
            // Within a frame the ended proteins start before the open ones, so the front of one
            // queue is the frame's earliest start.
            const std::uint64_t start = hasEnded ? frame.ended.front().start : frame.open.front().start;
            if (first == nullptr || start < firstStart) {
                first = &frame;
                firstStart = start;
                ended = hasEnded;
            }
        }
        // The earliest protein is still open, so the ended ones behind it must wait: one that
        // began at 4 is held until the one that began at 0 has ended.
        if (first == nullptr || !ended) {
            return;
        }
        // The visitor gets a view of the queued string, so the entry may be removed only after the
        // call.
        visit(firstStart + 1, first->ended.front().residues);
        first->ended.pop_front();
    }
}

void writeTranslationHeader(const GeneticCode& code, std::ostream& out)
{
    out << "This file contains a listing of possible proteins.  Helixbench" << lineEnd
        << "goes through the entire gene and looks for all possible open" << lineEnd << "reading frames."
        << lineEnd << ' ' << lineEnd << code.resultLine << lineEnd;
    if (!code.secondLine.empty()) {
        out << code.secondLine << lineEnd;
    }
    out << ' ' << lineEnd;
}

namespace {

void writeListing(int start, std::string_view strandNote, std::string_view residues, std::ostream& out)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, start).ptr;
    out << "Translation started at base ";
    out.write(digits, end - digits);
    out << strandNote << lineEnd;
    constexpr auto perLine = static_cast<std::size_t>(residuesPerLine);
    // 130 residues give lines of 60, 60 and 10, the last followed by 50 blanks; exactly 60 give
    // one line and no blanks.
    for (std::size_t i = 0; i < residues.size(); i += perLine) {
        const std::string_view line = residues.substr(i, perLine);
        static constexpr std::array<char, perLine> blanks = [] {
            std::array<char, perLine> filled{};
            filled.fill(' ');
            return filled;
        }();
        out << line;
        out.write(blanks.data(), static_cast<std::streamsize>(perLine - line.size()));
        out << lineEnd;
    }
    out << ' ' << lineEnd;
}

} // namespace

void writeProtein(int start, std::string_view residues, std::ostream& out)
{
    writeListing(start, {}, residues, out);
}

void writeReverseProtein(int start, std::string_view residues, std::ostream& out)
{
    writeListing(start, " on the complementary strand", residues, out);
}

std::size_t writeTranslation(const workspace::SequenceBuffer& gene, const GeneticCode& code,
                             std::string_view startCodon, std::ostream& out, const TranslationChoices& choices)
{
    writeTranslationHeader(code, out);
    const workspace::SequenceBuffer rna = rnaCopyOf(gene);
    std::size_t proteins = 0;
    // Lives outside the lambda because the view returned there may point into it; the next protein
    // overwrites it, so each must be written at once.
    std::string met;
    // The protein as written: its first residue M when asked for.
    const auto asWritten = [&](std::string_view residues) -> std::string_view {
        // front() relies on the readers never passing an empty protein. A protein read from gug as
        // VKL is written as MKL; one that already begins with M is passed on without a copy.
        if (!choices.startAsMet || residues.front() == 'M') {
            return residues;
        }
        met.assign(residues);
        met.front() = 'M';
        return met;
    };
    const auto forward = [&](int start, std::string_view residues) {
        writeProtein(start, asWritten(residues), out);
        ++proteins;
    };
    if (choices.strands != TranslationStrands::Reverse) {
        if (choices.topology == workspace::Topology::Circular) {
            forEachCircularProtein(rna.sequence(), startCodon, code.table, forward,
                                   UnreadableCodons::ReadAsAmbiguous);
        } else {
            forEachProtein(rna, startCodon, code.table, forward);
        }
    }
    // These follow all the given strand's proteins and are not merged with them by position. They
    // come in order along the other strand, so the start positions written go down.
    if (choices.strands != TranslationStrands::Forward) {
        forEachReverseProtein(
            rna.sequence(), startCodon, code.table,
            [&](int start, std::string_view residues) {
                writeReverseProtein(start, asWritten(residues), out);
                ++proteins;
            },
            UnreadableCodons::ReadAsAmbiguous, choices.topology);
    }
    return proteins;
}

} // namespace analysis
