/*
 * Checks the genetic code tables and the translation of a gene into the proteins that begin at a
 * chosen start codon. Whole result files are compared as text, while the callback functions are
 * compared by start position and residues. Genes pass through an RNA copy before they are read, so
 * t and u give the same proteins. Further tests cover the other strand, reading a start codon as
 * M, and circular genes. The last test feeds a stream with genes cut into stretches and expects
 * what the translation of the whole gene gives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/GeneticCodes.h"
#include "analysis/Translation.h"
#include "tests/support/Sequences.h"

using namespace analysis;
using workspace::SequenceBuffer;

namespace {

using testsupport::gene;

std::string repeat(const std::string& unit, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i) {
        s += unit;
    }
    return s;
}

// What a result file under the first code begins with. Lines end in CR LF, and a blank line holds
// one space, so comparisons must keep both.
const std::string standardHeader = "This file contains a listing of possible proteins.  Helixbench\r\n"
                                   "goes through the entire gene and looks for all possible open\r\n"
                                   "reading frames.\r\n"
                                   " \r\n"
                                   "You have chosen to use SGC0 - The Standard Code.\r\n"
                                   " \r\n";

// One listing whose residues fit in a single line.
std::string listing(int start, const std::string& residues)
{
    // The line is filled with blanks to 60 columns. The residues must not exceed 60, because the
    // unsigned subtraction would wrap to a huge count; at exactly 60 the filling is empty.
    return "Translation started at base " + std::to_string(start) + "\r\n" + residues +
           std::string(60 - residues.size(), ' ') + "\r\n \r\n";
}

// Both numbers are positions in the lists of choices, not SGC numbers: code 7 is SGC8, as no SGC7
// is listed.
std::string translate(const std::string& bases, std::size_t code, std::size_t start)
{
    std::ostringstream out;
    writeTranslation(gene(bases), geneticCodes()[code], startCodons()[start].codon, out);
    return out.str();
}

} // namespace

// Compares each code with its NCBI string in two ways: codon by codon through codonIndex, and as a
// whole 64-letter table after reordering.
TEST(GeneticCodes, TablesAreTheNcbiTablesInSecondBaseOrder)
{
    // NCBI translation tables in their own order: first base, then second, then third, each T C A G.
    const struct {
        // Two choices may share an NCBI table: 3 and 6 both give table 4.
        std::size_t choice;
        int ncbiTable;
        const char* residues;
    } rows[] = {
        {0, 1, "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
        {1, 2, "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNKKSS**VVVVAAAADDEEGGGG"},
        {2, 3, "FFLLSSSSYY**CCWWTTTTPPPPHHQQRRRRIIMMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
        {3, 4, "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
        {4, 5, "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNKKSSSSVVVVAAAADDEEGGGG"},
        {5, 6, "FFLLSSSSYYQQCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
        {6, 4, "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
        {7, 9, "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIIMTTTTNNNKSSSSVVVVAAAADDEEGGGG"},
        {8, 10, "FFLLSSSSYY**CCCWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
    };
    // The position of a base in this string is its digit, 0 to 3, in the NCBI order, with u for T.
    const std::string bases = "ucag";
    for (const auto& row : rows) {
        SCOPED_TRACE("NCBI table " + std::to_string(row.ncbiTable));
        // Filled with a letter that no table holds, so a place the loops failed to set would show
        // up in the comparison.
        std::string rearranged(64, '?');
        for (std::size_t b1 = 0; b1 < 4; ++b1) {
            for (std::size_t b2 = 0; b2 < 4; ++b2) {
                for (std::size_t b3 = 0; b3 < 4; ++b3) {
                    // The tables put the second base first. For aug the digits are 2, 0, 3: the M
                    // at 16 * 2 + 4 * 0 + 3 = 35 in the NCBI string moves to 16 * 0 + 4 * 2 + 3 =
                    // 11.
                    rearranged[16 * b2 + 4 * b1 + b3] = row.residues[16 * b1 + 4 * b2 + b3];
                    // codonIndex reads the same residue as the NCBI order does.
                    const int index = codonIndex(bases[b1], bases[b2], bases[b3]);
                    // codonIndex counts from 1, so aug gives 12 for place 11. The test stops here
                    // on a smaller value, since index - 1 is cast to an unsigned type and would
                    // point far outside the table.
                    ASSERT_GE(index, 1);
                    EXPECT_EQ(geneticCodes()[row.choice].table[static_cast<std::size_t>(index - 1)],
                              row.residues[16 * b1 + 4 * b2 + b3]);
                }
            }
        }
        EXPECT_EQ(geneticCodes()[row.choice].table, rearranged);
    }
}

TEST(GeneticCodes, DialogItemsAndResultLines)
{
    // The order matters as much as the wording: an item's place is the number by which the other
    // tests pick the code.
    const std::array<std::string_view, geneticCodeCount> codeItems = {
        "SGC0 - The Standard Code",
        "SGC1 - The Vertebrate Mitochondrial Code",
        "SGC2 - The Yeast Mitochondrial Code",
        "SGC3 - Mold Mitochondrial & Mycoplasma Code",
        "SGC4 - The Invertebrate Mitochondrial Code",
        "SGC5 - Ciliate Macronuclear & Dasycladacean Code",
        "SGC6 - Protozoan Mitochondrial Code",
        "SGC8 - Echinoderm Mitochondrial Code",
        "SGC9 - Euplotid Macronuclear Code",
    };
    EXPECT_EQ(geneticCodeItems(), codeItems);
    const std::array<std::string_view, startCodonCount> startItems = {"AUG", "AUA", "AUU", "AUC", "GUG", "UUA",
                                                                       "UUG", "CUG", "AAG", "ACG", "GUA"};
    EXPECT_EQ(startCodonItems(), startItems);
    for (std::size_t i = 0; i < startCodonCount; ++i) {
        std::string lower(startItems[i]);
        for (char& c : lower) {
            // Shifts each letter to lower case, which works because the items hold nothing but
            // ASCII capitals. The dialog shows AUG while the search uses aug, and both lists must
            // keep the same order.
            c = static_cast<char>(c + ('a' - 'A'));
        }
        EXPECT_EQ(startCodons()[i].codon, lower);
    }

    // The sentence in the result file differs from the dialog item, for example in "and" for "&",
    // so it is checked on its own. Code 5 is the row whose name needs a second line.
    const struct {
        std::size_t choice;
        std::string_view line, second;
    } lines[] = {
        {3, "You have chosen to use SGC3 - The Mold Mitochondrial and Mycoplasma Code.", ""},
        {5, "You have chosen to use SGC5 - The Ciliate Macronuclear and", "  Dasycladacean Nuclear Code."},
        {6, "You have chosen to use SGC6 - The Protozoan Mitochondrial Code", ""},
        {7, "You have chosen to use SGC8 - The Echinoderm Mitochondrial Code", ""},
        {8, "You have chosen to use SGC9 - The Euplotid Macronuclear Code", ""},
    };
    for (const auto& row : lines) {
        SCOPED_TRACE(row.choice);
        EXPECT_EQ(geneticCodes()[row.choice].resultLine, row.line);
        EXPECT_EQ(geneticCodes()[row.choice].secondLine, row.second);
    }
    EXPECT_EQ(geneticCodes()[3].table, geneticCodes()[6].table);
}

TEST(Translation, ResultFiles)
{
    // The two lengths on either side of the line width: 1 + 58 + 1 = 60 residues fill one line,
    // and 1 + 59 + 1 = 61 push the stop sign onto a second.
    const std::string sixty = "M" + std::string(58, 'A') + "*";
    const std::string sixtyOne = "M" + std::string(59, 'A') + "*";
    // Every occurrence of the start codon opens a listing, in whatever frame it stands and even
    // inside another protein. In auaaaauaa, aua at 1 reads I, K, stop; aua at 6 has a single base
    // after it and gives I. A protein may end without a stop when the bases run out, and a gene
    // without a start codon yields the header alone.
    const struct {
        const char* name;
        std::string bases;
        std::size_t code, start;
        std::string proteins;  // everything after the header
    } rows[] = {
        {"every start codon gives a listing", "augaugaaauaa", 0, 0, listing(1, "MMK*") + listing(4, "MK*")},
        {"t reads as u", "atgatgaaataa", 0, 0, listing(1, "MMK*") + listing(4, "MK*")},
        {"bases after the last codon add nothing", "augaaag", 0, 0, listing(1, "MK")},
        {"overlapping and in-frame occurrences", "auaua", 0, 1, listing(1, "I") + listing(3, "I")},
        {"AUA under the standard code", "auaaaauaa", 0, 1, listing(1, "IK*") + listing(6, "I")},
        {"exactly 60 residues", "aug" + repeat("gcu", 58) + "uaa", 0, 0,
         "Translation started at base 1\r\n" + sixty + "\r\n \r\n"},
        {"61 residues", "aug" + repeat("gcu", 59) + "uaa", 0, 0,
         "Translation started at base 1\r\n" + sixtyOne.substr(0, 60) + "\r\n*" + std::string(59, ' ') +
             "\r\n \r\n"},
        {"no start codon", "cccuuu", 0, 0, ""},
        {"empty gene", "", 0, 0, ""},
        {"start codon cut off at the end", "ccau", 0, 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = translate(row.bases, row.code, row.start);
        // Must stop the test on failure: substr below throws when the file is shorter than the
        // header.
        ASSERT_TRUE(file.starts_with(standardHeader));
        EXPECT_EQ(file.substr(standardHeader.size()), row.proteins);
    }
}

// Each row has a codon whose meaning depends on the code, or a stop that still holds under it. In
// auguaauaguga under SGC5, uaa and uag both read as Q, so the protein runs on to uga and is MQQ*.
TEST(Translation, CodesChangeResiduesAndStops)
{
    const struct {
        const char* name;
        std::string bases;
        std::size_t code, start;
        std::vector<std::string> proteins;
    } rows[] = {
        {"AUA under SGC1", "auaaaauaa", 1, 1, {"MK*", "M"}},
        {"uga under SGC1", "augugauaa", 1, 0, {"MW*"}},
        {"cuu under SGC2", "augcuuuaa", 2, 0, {"MT*"}},
        {"SGC5 reads uaa and uag as Q", "auguaauaguga", 5, 0, {"MQQ*"}},
        {"SGC9 reads uga as C", "augugacuuuag", 8, 0, {"MCL*"}},
        {"SGC9 stops at uaa", "auguaaccc", 8, 0, {"M*"}},
        {"SGC3 and SGC6 agree", "augugaaga", 3, 0, {"MWR"}},
        {"SGC6", "augugaaga", 6, 0, {"MWR"}},
        {"SGC8 reads aaa as N", "augaaaaga", 7, 0, {"MNS"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> found;
        // The start position is ignored here. The residues arrive as a view and are copied into a
        // string at once, so the list does not depend on how long the view stays valid.
        forEachProtein(rnaCopyOf(gene(row.bases)), startCodons()[row.start].codon, geneticCodes()[row.code].table,
                       [&](int, std::string_view residues) { found.emplace_back(residues); });
        EXPECT_EQ(found, row.proteins);
    }
}

// A code with a long name takes two header lines, the second indented by two blanks. A one-line
// code gets no blank line in its place, as standardHeader shows.
TEST(Translation, HeaderOfATwoLineCode)
{
    std::ostringstream out;
    writeTranslationHeader(geneticCodes()[5], out);
    EXPECT_EQ(out.str(), "This file contains a listing of possible proteins.  Helixbench\r\n"
                         "goes through the entire gene and looks for all possible open\r\n"
                         "reading frames.\r\n"
                         " \r\n"
                         "You have chosen to use SGC5 - The Ciliate Macronuclear and\r\n"
                         "  Dasycladacean Nuclear Code.\r\n"
                         " \r\n");
}

// The copy must be a buffer of its own: translating a gene may not turn the t of the user's DNA
// into u.
TEST(Translation, GeneKeepsItsT)
{
    const SequenceBuffer dna = gene("atgatgaaataa");
    const SequenceBuffer rna = rnaCopyOf(dna);
    EXPECT_EQ(dna.sequence(), "atgatgaaataa");
    EXPECT_EQ(rna.sequence(), "augaugaaauaa");
}

TEST(Translation, ProteinLongerThan4500ResiduesIsWrittenWhole)
{
    // 4600 codons without a stop: 13800 bases, 4600 residues, 77 lines.
    const std::string file = translate("aug" + repeat("gcu", 4599), 0, 0);
    ASSERT_TRUE(file.starts_with(standardHeader));
    std::istringstream lines(file.substr(standardHeader.size()));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    // getline removes the LF but leaves the CR, so the expected lines here end in \r.
    EXPECT_EQ(line, "Translation started at base 1\r");
    std::string residues;
    int residueLines = 0;
    while (std::getline(lines, line) && line != " \r") {
        // 60 columns and the CR.
        ASSERT_EQ(line.size(), 61u) << "line " << residueLines;
        residues += line.substr(0, 60);
        ++residueLines;
    }
    // Tells the two ways out of the loop apart: the listing was closed by its blank line, and the
    // file did not simply end. The next check shows that nothing follows.
    EXPECT_EQ(line, " \r");
    EXPECT_FALSE(std::getline(lines, line));
    EXPECT_EQ(residueLines, 77);
    // The last line carries 77 * 60 - 4600 = 20 blanks of filling, which the loop collected along
    // with the residues.
    EXPECT_EQ(residues, "M" + std::string(4599, 'A') + std::string(77 * 60 - 4600, ' '));
}

TEST(Translation, OtherStrandIsReadWithPositionsOnTheGivenStrand)
{
    // atgaaataa and its reverse complement ttatttcat: MK* on each strand.
    const std::string bases = "atgaaataattatttcat";
    // Like listing, with the strand named in the heading. The same limit of 60 residues holds.
    const auto reverseListing = [](int start, const std::string& residues) {
        return "Translation started at base " + std::to_string(start) + " on the complementary strand\r\n" +
               residues + std::string(60 - residues.size(), ' ') + "\r\n \r\n";
    };
    const auto translated = [&](TranslationStrands strands) {
        std::ostringstream out;
        writeTranslation(gene(bases), geneticCodes()[0], "aug", out, {strands, false});
        return out.str();
    };
    EXPECT_EQ(translated(TranslationStrands::Forward), standardHeader + listing(1, "MK*"));
    // The gene has 18 bases, so the first base of the other strand is base 18 of the given one.
    EXPECT_EQ(translated(TranslationStrands::Reverse), standardHeader + reverseListing(18, "MK*"));
    // Both strands share one header, and the forward listings come before those of the other
    // strand.
    EXPECT_EQ(translated(TranslationStrands::Both),
              standardHeader + listing(1, "MK*") + reverseListing(18, "MK*"));

    // In order along the other strand, each start the highest base of its codons; t and u alike.
    std::vector<std::pair<int, std::string>> found;
    // This function takes the given strand itself, not its reverse complement, and turns positions
    // back: with 12 bases, place p on the other strand is base 13 - p here.
    forEachReverseProtein("ccauuucauuuu", "aug", geneticCodes()[0].table,
                          [&](int start, std::string_view residues) { found.emplace_back(start, residues); });
    // The other strand is aaaaugaaaugg: aug at 4 (MKW) and 9 (M, a g left over), read as 9 and 4 here.
    EXPECT_EQ(found, (std::vector<std::pair<int, std::string>>{{9, "MKW"}, {4, "M"}}));
    // Ambiguity letters are swapped for the letter of the complementary set: r with y, k with m, b
    // with v, d with h. The letters s, w, n and the gap stand for themselves, and t gives a just
    // as u does.
    EXPECT_EQ(reverseComplementRna("acgutrykmbdhvswn-"), "-nwsbdhvkmryaacgu");
}

TEST(Translation, AlternativeStartCodonReadAsMetWhenAsked)
{
    // gug is V under SGC0 and ends nothing; with startAsMet the protein begins with M.
    std::ostringstream plain;
    std::ostringstream met;
    writeTranslation(gene("gtgaaagtgtaa"), geneticCodes()[0], "gug", plain);
    // Just the first residue of each protein changes. The gug at 7 stays V inside the protein from
    // 1, which gives MKV*, but becomes M in the protein it opens itself, M*.
    writeTranslation(gene("gtgaaagtgtaa"), geneticCodes()[0], "gug", met, {TranslationStrands::Forward, true});
    EXPECT_EQ(plain.str(), standardHeader + listing(1, "VKV*") + listing(7, "V*"));
    EXPECT_EQ(met.str(), standardHeader + listing(1, "MKV*") + listing(7, "M*"));
}

TEST(Translation, CircularGeneReadsOverTheOrigin)
{
    const auto proteins = [](std::string_view rna) {
        std::vector<std::pair<int, std::string>> found;
        // Positions stay within 1 to the gene's length: a protein is reported at the base where
        // its start codon begins, even if that codon itself passes the origin.
        forEachCircularProtein(rna, "aug", geneticCodes()[0].table,
                               [&](int start, std::string_view residues) { found.emplace_back(start, residues); });
        return found;
    };
    using Found = std::vector<std::pair<int, std::string>>;
    // aug from 11 over the origin, then aaa and the stop uaa at 5..7.
    EXPECT_EQ(proteins("gaaauaacccau"), (Found{{11, "MK*"}}));
    // A circle without a stop in the frame: one turn, whole codons only.
    EXPECT_EQ(proteins("augaaa"), (Found{{1, "MK"}}));
    // Seven bases hold two whole codons in one turn; the c left over is not joined with bases
    // already read.
    EXPECT_EQ(proteins("augaaac"), (Found{{1, "MK"}}));
    // Two bases are fewer than a codon, and the circle is not read twice to make one up.
    EXPECT_TRUE(proteins("au").empty());

    // The result file: the three-frame layout, the protein over the origin at its start.
    std::ostringstream out;
    TranslationChoices choices;
    choices.topology = workspace::Topology::Circular;
    writeTranslation(gene("gaaataacccat"), geneticCodes()[0], "aug", out, choices);
    EXPECT_EQ(out.str(), standardHeader + listing(11, "MK*"));
    // The other strand of auggguuauuuc is gaaauaacccau: MK* from its base 11, base 2 here.
    Found reverse;
    // The circle has 12 bases, so start 11 on the other strand is reported as 13 - 11 = 2. The
    // choice for unreadable codons is spelled out because the topology comes after it in the
    // argument list.
    forEachReverseProtein("auggguuauuuc", "aug", geneticCodes()[0].table,
                          [&](int start, std::string_view residues) { reverse.emplace_back(start, residues); },
                          UnreadableCodons::EndTheProtein, workspace::Topology::Circular);
    EXPECT_EQ(reverse, (Found{{2, "MK*"}}));
}

namespace {

// Takes forEachProtein on the whole gene as the reference and compares starts, residues and order
// with what the stream gives for the same bases.
TEST(ProteinStream, GivesWhatTheWholeTranslationGivesHoweverTheBasesAreCut)
{
    // Nested starts in one frame, open proteins in the other frames while one
    // ends, IUPAC letters and gaps in codons, and proteins open at the end.
    std::mt19937 random(21);
    // 14 of the 19 places are plain bases, which leaves enough readable codons, while r, n, y, k
    // and the gap turn up now and then. Both t and u occur in one gene.
    const std::string letters = "acgtacgtacgtuurnyk-";
    for (int round = 0; round < 200; ++round) {
        std::string bases;
        const std::size_t n = random() % 300;
        while (bases.size() < n) {
            // About one step in four adds a whole atg, because single random letters would seldom
            // form a start codon. A gene may therefore end up to two bases longer than n.
            bases += random() % 4 == 0 ? std::string("atg") : std::string(1, letters[random() % letters.size()]);
        }
        // The rounds cycle through the codes and through the first three start codons.
        const GeneticCode& code = geneticCodes()[static_cast<std::size_t>(round) % geneticCodes().size()];
        const std::string_view startCodon = startCodons()[static_cast<std::size_t>(round) % 3].codon;
        std::string rna = bases;
        // The reference reads u, whereas the stream below is given the bases with their t and has
        // to treat both letters alike.
        std::replace(rna.begin(), rna.end(), 't', 'u');
        std::vector<std::pair<std::uint64_t, std::string>> expected;
        // The mode for unreadable codons must be ReadAsAmbiguous here, since the stream is
        // expected to read ambiguity letters and gaps that way.
        forEachProtein(rna, startCodon, code.table, [&](int start, std::string_view residues) {
            expected.emplace_back(start, residues);
        }, UnreadableCodons::ReadAsAmbiguous);
        // Stretches of 1 and 2 split every codon, 5 shifts the cut from codon to codon, and 1000
        // passes the whole gene at once, as no gene here exceeds 301 bases.
        for (const std::size_t cut : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{1000}}) {
            SCOPED_TRACE(bases + ", stretches of " + std::to_string(cut));
            ProteinStream stream(startCodon, code.table);
            std::vector<std::pair<std::uint64_t, std::string>> found;
            const auto keep = [&](std::uint64_t start, std::string_view residues) {
                found.emplace_back(start, residues);
            };
            // For an empty gene add is never called, and finish alone must give no protein.
            for (std::size_t at = 0; at < bases.size(); at += cut) {
                stream.add(std::string_view(bases).substr(at, cut), keep);
            }
            // Needed after the last stretch: proteins without a stop are part of the reference
            // too, and just the end of the bases tells that they are complete.
            stream.finish(keep);
            ASSERT_EQ(found, expected);
        }
    }
}

} // namespace
