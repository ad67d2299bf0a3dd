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

} // namespace
