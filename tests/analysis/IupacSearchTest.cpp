// IUPAC patterns and the other strand, as the batch tool's tables search them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "analysis/EnzymeTable.h"
#include "analysis/SequenceSearch.h"

namespace {

// Slow reference for findIupacMatches: it tries every start and counts positions from 1, so a hit
// at j = 0 is reported as 1. Adding the pattern's length to j, rather than subtracting it from the
// size, keeps the unsigned bound from wrapping when the pattern is longer than the bases.
std::vector<int> plainIupacMatches(const std::string& bases, const std::string& pattern,
                                   analysis::NonBases nonBases = analysis::NonBases::AsInGene)
{
    std::vector<int> positions;
    for (std::size_t j = 0; j + pattern.size() <= bases.size(); ++j) {
        bool all = true;
        for (std::size_t k = 0; k < pattern.size(); ++k) {
            all = all && analysis::iupacPasses(pattern[k], bases[j + k], nonBases);
        }
        if (all) {
            positions.push_back(static_cast<int>(j) + 1);
        }
    }
    return positions;
}

TEST(IupacSearch, AgreesWithTheRestrictionMapsComparison)
{
    // The fixed seed repeats the same cases on every run, though the distributions may draw
    // differently under another standard library.
    std::mt19937 random(15);
    const std::string baseLetters = "acgtunr-";
    const std::string patternLetters = "acgturymkswbdhvn";
    // Patterns of mostly plain bases, whose runs of them are looked for first.
    const std::string plainerLetters = "acgtacgtacgtrn";
    for (int round = 0; round < 800; ++round) {
        std::string bases(std::uniform_int_distribution<int>(0, 300)(random), 'a');
        for (char& c : bases) {
            c = baseLetters[std::uniform_int_distribution<std::size_t>(0, baseLetters.size() - 1)(random)];
        }
        // Short patterns, and ones of up to and past the 64 letters of the bit-parallel pass.
        const int length = round % 10 == 0 ? 60 + round % 7 : 1 + round % 9;
        // Every tenth round takes 60 to 66 letters, the others 1 to 9: round 410 gives 60 + 410 %
        // 7 = 64.
        std::string pattern(static_cast<std::size_t>(length), 'n');
        const std::string& letters = round < 400 ? patternLetters : plainerLetters;
        for (char& c : pattern) {
            c = letters[std::uniform_int_distribution<std::size_t>(0, letters.size() - 1)(random)];
        }
        if (round >= 400 && length > 40) {
            // A long pattern that the bases hold, here and there a letter changed.
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, 200)(random);
            // This can only lengthen the bases. Without it, at could lie past their end, where
            // replace throws.
            bases.resize(std::max(bases.size(), at + pattern.size()), 'c');
            bases.replace(at, pattern.size(), pattern);
            for (char& c : bases) {
                // r passes g and n passes a, so the planted copy still fits its pattern and a hit
                // at base at + 1 is certain.
                c = c == 'r' ? 'g' : c == 'n' ? 'a' : c;
            }
        }
        SCOPED_TRACE(pattern + " in " + bases);
        std::vector<int> found;
        analysis::findIupacMatches(bases, pattern, found);
        EXPECT_EQ(found, plainIupacMatches(bases, pattern));
        // found still holds the first search's hits here, so the comparison also requires a search
        // to replace the vector's contents rather than add to them.
        analysis::findIupacMatches(bases, pattern, found, analysis::NonBases::PassNoLetter);
        EXPECT_EQ(found, plainIupacMatches(bases, pattern, analysis::NonBases::PassNoLetter)) << "bases only";
    }
    std::vector<int> found;
    analysis::findIupacMatches("ccaggcctggccggg", "ccwgg", found);
    EXPECT_EQ(found, (std::vector<int>{1, 6})) << "ApyI's own example: ccagg and cctgg, not ccggg";
}

TEST(IupacSearch, ReverseComplement)
{
    struct Row {
        std::string pattern;
        std::string other;
    };
    const std::vector<Row> rows = {
        {"gaattc", "gaattc"}, {"ggatg", "catcc"}, {"acgu", "acgt"}, {"rykmbdhv", "bdhvkmry"},
        {"swn", "nws"},       {"", ""},           {"a-x", "x-t"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(analysis::reverseComplement(row.pattern), row.other) << row.pattern;
    }
    // The other strand of an RNA: a pairs with u.
    EXPECT_EQ(analysis::reverseComplement("gaauuc", true), "gaauuc");
    // Read backwards, aacgu is ugcaa, and pairing each letter gives acguu; with DNA pairing the
    // last two would be t.
    EXPECT_EQ(analysis::reverseComplement("aacgu", true), "acguu");
    EXPECT_EQ(analysis::reverseComplement("rwn", true), "nwy");
}

} // namespace
