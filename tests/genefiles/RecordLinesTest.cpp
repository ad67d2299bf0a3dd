#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "genefiles/FastaLines.h"
#include "genefiles/GenBankLines.h"

namespace {

using genefiles::GenBankLine;
using genefiles::LocusRule;

// The three readers of GenBank text part only in which lines open an entry.
TEST(GenBankLines, TheLocusRulesPartOnlyWhereTheirReadersNeedIt)
{
    struct Row {
        std::string_view line;
        bool columns, keyword, prefix;
    };
    const Row rows[] = {
        {"LOCUS       AB000263   368 bp", true, true, true},
        {"LOCUS       ", true, true, true},
        {"LOCUS", false, true, true},
        {"LOCUS AB000263 368 bp", false, true, true},        // one blank: not a release file's columns
        {"LOCUS\tAB000263", false, true, true},              // a tab after the word
        {"LOCUS      X", false, true, true},                 // six blanks
        {"LOCUSX", false, false, true},                      // no word of its own
        {"LOCUS_TAG", false, false, true},
        {" LOCUS       AB000263", false, false, false},      // indented: a feature's text
        {"locus       ab000263", false, false, false},       // the keyword is upper case
        {"", false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.line));
        EXPECT_EQ(genefiles::isLocusLine(row.line, LocusRule::columns), row.columns);
        EXPECT_EQ(genefiles::isLocusLine(row.line, LocusRule::keyword), row.keyword);
        EXPECT_EQ(genefiles::isLocusLine(row.line, LocusRule::prefix), row.prefix);
        const GenBankLine want = row.columns ? GenBankLine::locus : GenBankLine::other;
        EXPECT_EQ(genefiles::classifyGenBankLine(row.line, LocusRule::columns), want);
    }
}

TEST(GenBankLines, OriginAndTheEntryEndAreTheSameForEveryReader)
{
    struct Row {
        std::string_view line;
        GenBankLine kind;
    };
    const Row rows[] = {
        {"ORIGIN", GenBankLine::origin},
        {"ORIGIN      ", GenBankLine::origin},
        {"ORIGINAL", GenBankLine::origin},       // a beginning, as every reader has always read it
        {" ORIGIN", GenBankLine::other},
        {"//", GenBankLine::entryEnd},
        {"//   ", GenBankLine::entryEnd},
        {"/", GenBankLine::other},
        {"        1 acgtacgtac", GenBankLine::other},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.line));
        for (const LocusRule rule : {LocusRule::columns, LocusRule::keyword, LocusRule::prefix}) {
            EXPECT_EQ(genefiles::classifyGenBankLine(row.line, rule), row.kind);
        }
    }
    // A reader with random access looks at no more of a line than this.
    EXPECT_EQ(genefiles::genBankLineKeyLength, std::string_view("LOCUS       ").size());
}

TEST(FastaLines, HeaderCommentAndSequence)
{
    using genefiles::FastaLine;
    EXPECT_EQ(genefiles::classifyFastaLine(">seq1 a gene"), FastaLine::header);
    EXPECT_EQ(genefiles::classifyFastaLine(">"), FastaLine::header);
    EXPECT_EQ(genefiles::classifyFastaLine(";an old comment"), FastaLine::comment);
    EXPECT_EQ(genefiles::classifyFastaLine("acgt>"), FastaLine::sequence);
    EXPECT_EQ(genefiles::classifyFastaLine(" >seq"), FastaLine::sequence);
    EXPECT_EQ(genefiles::classifyFastaLine(""), FastaLine::sequence);
    // The Helixbench layout's "<name>" line is a header only where a reader says so.
    EXPECT_EQ(genefiles::classifyFastaLine("<seq1>"), FastaLine::sequence);
    EXPECT_TRUE(genefiles::isBracketedFastaHeader("<seq1>"));
}

// NCBI's topology modifier: read from a header, and written into a
// description by the gene's shape, never twice.
TEST(FastaLines, TheTopologyModifier)
{
    using workspace::Topology;
    struct Row {
        std::string_view header;
        Topology said;
        std::string_view written; // the description after the id, for a circular gene
    };
    const Row rows[] = {
        {">pUC19 [topology=circular]", Topology::Circular, "[topology=circular]"},
        {">pUC19 cloning vector [organism=synthetic] [Topology = Circular]", Topology::Circular,
         "cloning vector [organism=synthetic] [topology=circular]"},
        {">x [topology=linear] a fragment", Topology::Linear, "a fragment [topology=circular]"},
        {">x [topology=circular] [topology=linear]", Topology::Linear, "[topology=circular]"},
        {">x [topology=circle] [topology=", Topology::Unknown, "[topology=circle] [topology= [topology=circular]"},
        {">x no modifier", Topology::Unknown, "no modifier [topology=circular]"},
        {"<x [topology=circular]>", Topology::Unknown, ""}, // the program's own layout states none
        {"acgt [topology=circular]", Topology::Unknown, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.header));
        EXPECT_EQ(genefiles::fastaHeaderTopology(row.header), row.said);
        if (!genefiles::isFastaHeader(row.header)) {
            continue;
        }
        const std::string_view header = row.header.substr(1);
        const std::string_view description = header.substr(std::min(header.find(' '), header.size()));
        EXPECT_EQ(genefiles::descriptionWithTopology(description, Topology::Circular), row.written);
        // Linear: the modifiers go, the rest stays.
        const std::string linear = genefiles::descriptionWithTopology(description, Topology::Linear);
        EXPECT_EQ(genefiles::fastaHeaderTopology(">x " + linear), Topology::Unknown) << linear;
        EXPECT_EQ(genefiles::descriptionWithTopology(linear, Topology::Linear), linear);
    }
}

} // namespace
