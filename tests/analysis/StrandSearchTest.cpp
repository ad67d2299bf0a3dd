/*
 * Checks the search for a pattern on one or both strands of a gene, and the lines its hits are
 * written as. A hit is a start, an end and a strand sign; positions count from 1 on the given
 * strand, both ends included, also where the pattern stands on the other strand. The table covers
 * linear genes, and the later tests add IUPAC letters, the result text and circular genes. A hit
 * over the origin keeps an end beyond the gene's length, and the writer needs that length to split
 * it.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "analysis/StrandSearch.h"

using namespace analysis;

namespace {

// Passes no gene length, so it suits hits that stay within the gene; the circular test calls the
// writer itself with a length.
std::string written(const std::vector<StrandHit>& hits)
{
    std::ostringstream out;
    writeStrandSearchResult(out, hits);
    return out.str();
}

} // namespace

TEST(StrandSearch, HitsOnEachStrandInOrderOfPosition)
{
    struct Row {
        const char* name;
        std::string bases;
        std::string pattern;
        SearchStrands strands;
        std::vector<StrandHit> expected;
    };
    // Hits come in order of start, and at an equal start + comes before -. In gggcatcc the
    // pattern's reverse complement catcc takes bases 4 to 8, so the hit is 4..8 although it is
    // read from 8 down to 4. An empty pattern gives hits whose end equals their start.
    const Row rows[] = {
        {"forward only, as the one-strand search", "ttgaattcaaggatg", "ggatg", SearchStrands::Forward,
         {{11, 15, '+'}}},
        // catcc is ggatg's reverse complement.
        {"the other strand only", "catccttggatg", "ggatg", SearchStrands::Reverse, {{1, 5, '-'}}},
        {"both strands", "catccttggatg", "ggatg", SearchStrands::Both, {{1, 5, '-'}, {8, 12, '+'}}},
        {"a palindrome stands once on each strand, + first", "agaattc", "gaattc", SearchStrands::Both,
         {{2, 7, '+'}, {2, 7, '-'}}},
        {"overlapping hits on the other strand", "tttt", "aa", SearchStrands::Reverse,
         {{1, 2, '-'}, {2, 3, '-'}, {3, 4, '-'}}},
        {"a hit at the last base", "gggcatcc", "ggatg", SearchStrands::Both, {{4, 8, '-'}}},
        {"RNA: a pattern in u pairs a with u", "cauccuu", "ggaug", SearchStrands::Reverse, {{1, 5, '-'}}},
        {"capitals are searched as typed", "catcc", "GGATG", SearchStrands::Both, {}},
        {"a pattern longer than the gene", "gga", "ggatg", SearchStrands::Both, {}},
        {"the empty pattern stands at every position of each strand", "ac", "", SearchStrands::Both,
         {{1, 1, '+'}, {1, 1, '-'}, {2, 2, '+'}, {2, 2, '-'}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(findStrandMatches(row.bases, row.pattern, row.strands), row.expected);
    }
}

TEST(StrandSearch, IupacLettersOnTheOtherStrand)
{
    // ccwgg is its own reverse complement; grcgyc's is grcgyc too; gantc's other strand reads gantc.
    EXPECT_EQ(findStrandMatches("ttccaggaa", "ccwgg", SearchStrands::Both, true),
              (std::vector<StrandHit>{{3, 7, '+'}, {3, 7, '-'}}));
    // rgg on the other strand is ccy: cct at 1.
    EXPECT_EQ(findStrandMatches("cctaaa", "rgg", SearchStrands::Reverse, true), (std::vector<StrandHit>{{1, 3, '-'}}));
    // With the flag off, r is compared as a plain letter, and the gene holds none.
    EXPECT_TRUE(findStrandMatches("cctaaa", "rgg", SearchStrands::Reverse, false).empty());
}

TEST(StrandSearch, ResultFileWritesTheOtherStrandAsAComplementLine)
{
    EXPECT_EQ(written({}), "");
    // Forward hits only: the file of the one-strand search.
    EXPECT_EQ(written({{5, 10, '+'}, {40, 45, '+'}}), "5\r\n40\r\n");
    // A forward hit is written as its start alone, a hit on the other strand with both ends.
    EXPECT_EQ(written({{2, 7, '+'}, {2, 7, '-'}, {601, 620, '-'}}),
              "2\r\ncomplement(2..7)\r\ncomplement(601..620)\r\n");
}

TEST(StrandSearch, CircularGeneHitsOverTheOrigin)
{
    constexpr auto circle = workspace::Topology::Circular;
    // gaattc from 9 over the origin; ggatg's other strand catcc from 8.
    EXPECT_EQ(findStrandMatches("attcaaaaga", "gaattc", SearchStrands::Both, false, circle),
              (std::vector<StrandHit>{{9, 14, '+'}, {9, 14, '-'}}));
    // The circle has 9 bases: c7 a8 t9, then c1 c2, so the end is 7 + 5 - 1 = 11.
    EXPECT_EQ(findStrandMatches("ccttttcat", "ggatg", SearchStrands::Reverse, false, circle),
              (std::vector<StrandHit>{{7, 11, '-'}}));
    // Without the topology argument the gene is linear, and the same five bases no longer adjoin.
    EXPECT_TRUE(findStrandMatches("ccttttcat", "ggatg", SearchStrands::Reverse).empty());
    // Each start once, however short the circle; a pattern longer than it is not found.
    EXPECT_EQ(findStrandMatches("aa", "aa", SearchStrands::Forward, false, circle),
              (std::vector<StrandHit>{{1, 2, '+'}, {2, 3, '+'}}));
    EXPECT_TRUE(findStrandMatches("aa", "aaa", SearchStrands::Forward, false, circle).empty());
    std::ostringstream out;
    // On a gene of 10 bases the hit 7..11 passes the origin: its end becomes 11 - 10 = 1, giving
    // join(7..10,1..1). The forward hit 9..14 passes it too, but needs no split because just its
    // start is written.
    const std::vector<StrandHit> hits{{9, 14, '+'}, {7, 11, '-'}, {2, 5, '-'}};
    writeStrandSearchResult(out, hits, 10);
    EXPECT_EQ(out.str(), "9\r\ncomplement(join(7..10,1..1))\r\ncomplement(2..5)\r\n");
}
