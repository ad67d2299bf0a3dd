/*
 * Checks the search for a short pattern in a gene, from the typed prompt to the written result.
 * The prompt is first reduced to a lower-case pattern, the pattern is then looked up in the gene,
 * and the 1-based start positions, overlaps included, are written one per line. Tables cover the
 * edges by hand, and random genes are checked against a direct comparison at each start.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/SequenceSearch.h"
#include "tests/support/Sequences.h"

namespace {

using analysis::listMatches;
using analysis::searchPattern;
using testsupport::gene;
using workspace::SequenceBuffer;

// A gene holding gaattc at 5 and 40, nothing else like it.
std::string geneWithTwoSites()
{
    // The string counts from 0, so offsets 4 and 39 are positions 5 and 40. The filler c cannot
    // begin a further gaattc.
    std::string bases(50, 'c');
    bases.replace(4, 6, "gaattc");
    bases.replace(39, 6, "gaattc");
    return bases;
}

std::vector<int> allPositions(int n)
{
    std::vector<int> positions;
    for (int j = 1; j <= n; ++j) {
        positions.push_back(j);
    }
    return positions;
}

TEST(SequenceSearch, PatternIsTheFirstWordLowerCased)
{
    const std::string long130(130, 'a');
    // Leading blanks go before the cut to 128, so two blanks and 130 letters still give 128
    // letters, not 126. The characters [ and @ are the ASCII neighbours of Z and A and must stay
    // as they are when capitals are lowered.
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } rows[] = {
        {"plain", "gaattc", "gaattc"},
        {"stops at the blank", "gaa ttc", "gaa"},
        {"untouched prompt", std::string(80, ' '), ""},
        {"leading blanks dropped", "   gaattc ttt", "gaattc"},
        {"empty", "", ""},
        {"capitals lower-cased, digits and signs kept", "GaA1-xZ[@  ", "gaa1-xz[@"},
        {"128 characters whole", std::string(128, 'G'), std::string(128, 'g')},
        {"cut to 128", long130, std::string(128, 'a')},
        {"cut to 128 after leading blanks", "  " + long130, std::string(128, 'a')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(searchPattern(row.text).view(), row.expected);
    }
}

TEST(SequenceSearch, ListsEveryOccurrence)
{
    // The site fills offsets 13994 to 13999, so it starts at position 13995 and ends on the last
    // base.
    std::string full(14000, 'a');
    full.replace(13994, 6, "gaattc");
    std::string pattern128(128, 't');
    // The first run of t starts at 31 and the second at 31 + 128 + 1 = 160. The single c between
    // them prevents matches at the starts in between.
    std::string with128 = std::string(30, 'c') + pattern128 + "c" + pattern128;
    const struct {
        const char* name;
        std::string bases;
        std::string prompt;
        std::vector<int> expected;
    } rows[] = {
        {"two sites", geneWithTwoSites(), "gaattc", {5, 40}},
        {"overlaps", "aaaa", "aa", {1, 2, 3}},
        {"capitals found", geneWithTwoSites(), "GAATTC", {5, 40}},
        {"leading blanks", geneWithTwoSites(), "  gAaTtC", {5, 40}},
        {"text after the blank ignored", "ccgaatt", "gaa ttc", {3}},
        {"empty pattern lists every position", "acgu", std::string(80, ' '), {1, 2, 3, 4}},
        {"pattern longer than the gene", "gaat", "gaattc", {}},
        {"pattern running past the end", "ccgaat", "gaattc", {}},
        {"empty gene", "", "a", {}},
        {"empty gene, empty pattern", "", "", {}},
        {"single letter", "acaca", "a", {1, 3, 5}},
        {"whole gene", "gattaca", "gattaca", {1}},
        {"hit ending at 14000", full, "gaattc", {13995}},
        {"128 characters", with128, pattern128, {31, 160}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(listMatches(gene(row.bases), searchPattern(row.prompt).view()), row.expected);
    }
    EXPECT_EQ(listMatches(gene(full), ""), allPositions(14000));
    // A one-letter pattern can match on the very last base, so the search must not stop short of
    // it.
    EXPECT_EQ(listMatches(gene(full), "c").back(), 14000); // the last base
    // Called directly with a blank in the pattern: the blanks after the sequence never match it.
    EXPECT_TRUE(listMatches(gene("ca"), "a ").empty());
}

// The scan tries sixteen starts at a time and finishes with an overlapping
// window: every length around those steps, against a plain comparison.
TEST(SequenceSearch, MatchesPlainComparisonOnRandomGenes)
{
    std::mt19937 random(99);
    std::vector<int> found;
    // Fewer letters mean more partial and overlapping matches; with "a" alone each start that
    // leaves room for the pattern is a hit.
    for (const std::string_view letters : {"acgt", "ac", "a"}) {
        for (std::size_t n = 0; n <= 80; ++n) {
            std::string bases;
            for (std::size_t i = 0; i < n; ++i) {
                bases += letters[random() % letters.size()];
            }
            for (std::size_t m = 1; m <= 20; ++m) {
                std::string pattern;
                // Three times in four the pattern is cut from the gene itself, which guarantees a
                // hit. The test m <= n must come first, since n - m + 1 is unsigned and would wrap
                // for a longer pattern.
                if (m <= n && random() % 4 != 0) {
                    pattern = bases.substr(random() % (n - m + 1), m);
                } else {
                    for (std::size_t i = 0; i < m; ++i) {
                        pattern += letters[random() % letters.size()];
                    }
                }
                std::vector<int> expected;
                // Written as j + m <= n because n - m would wrap when the pattern is longer than
                // the gene; in that case no position is expected.
                for (std::size_t j = 0; j + m <= n; ++j) {
                    if (bases.compare(j, m, pattern) == 0) {
                        expected.push_back(static_cast<int>(j) + 1);
                    }
                }
                // The same list is passed to each call, so leftovers from an earlier search would
                // show up as a mismatch.
                analysis::findMatches(bases, pattern, found);
                ASSERT_EQ(found, expected) << "bases " << bases << " pattern " << pattern;
            }
        }
    }
}

TEST(SequenceSearch, SequenceEndsAtTheFirstBlank)
{
    SequenceBuffer buffer = gene("acgtacgt");
    // The second acg, at 5, is still in the buffer but lies behind the blank, so only the match at
    // 1 may be listed.
    buffer.set(4, ' '); // positions 5.. are no longer part of the sequence
    EXPECT_EQ(analysis::bufferSequence(buffer), "acg");
    EXPECT_EQ(listMatches(buffer, "acg"), (std::vector<int>{1}));
}

TEST(SequenceSearch, ReusedListIsClearedFirst)
{
    // Starts with stale entries to show that they are dropped, both when the search finds
    // something and when it finds nothing.
    std::vector<int> positions = {7, 8, 9};
    analysis::findMatches("ggg", "gg", positions);
    EXPECT_EQ(positions, (std::vector<int>{1, 2}));
    analysis::findMatches("ggg", "c", positions);
    EXPECT_TRUE(positions.empty());
}

TEST(SequenceSearch, ResultFileHoldsOnePositionPerLine)
{
    // The last position gets its CR LF as well, and an empty list leaves the output empty, without
    // a blank line.
    std::ostringstream out;
    const std::vector<int> positions = {5, 40, 14000};
    analysis::writeSequenceSearchResult(out, positions);
    EXPECT_EQ(out.str(), "5\r\n40\r\n14000\r\n");

    std::ostringstream none;
    analysis::writeSequenceSearchResult(none, {});
    EXPECT_EQ(none.str(), "");
}

} // namespace
