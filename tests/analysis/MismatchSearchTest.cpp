#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/MismatchSearch.h"
#include "analysis/SequenceSearch.h"
#include "analysis/StrandSearch.h"

using namespace analysis;

namespace {

// The plain rule: every start at which the pattern fits, its letters counted one by one.
std::vector<PatternHit> countedOneByOne(std::string_view bases, std::string_view pattern, int allowed, bool iupac,
                                        NonBases nonBases)
{
    std::vector<PatternHit> hits;
    if (pattern.empty()) {
        for (std::size_t j = 1; j <= bases.size(); ++j) {
            hits.push_back({static_cast<int>(j), 0});
        }
        return hits;
    }
    for (std::size_t j = 0; j + pattern.size() <= bases.size(); ++j) {
        int differ = 0;
        for (std::size_t k = 0; k < pattern.size(); ++k) {
            const bool passes = iupac ? iupacPasses(pattern[k], bases[j + k], nonBases) : pattern[k] == bases[j + k];
            differ += passes ? 0 : 1;
        }
        if (differ <= allowed) {
            hits.push_back({static_cast<int>(j) + 1, differ});
        }
    }
    return hits;
}

std::vector<PatternHit> found(std::string_view bases, std::string_view pattern, int allowed, bool iupac = false)
{
    std::vector<PatternHit> hits;
    MismatchPattern(pattern, allowed, iupac).find(bases, hits);
    return hits;
}

} // namespace

TEST(MismatchSearch, CountsTheLettersThatDiffer)
{
    struct Row {
        const char* name;
        std::string bases;
        std::string pattern;
        int allowed;
        bool iupac;
        std::vector<PatternHit> expected;
    };
    const Row rows[] = {
        {"exact hits only with none allowed", "acgtacgtaa", "acgtac", 0, false, {{1, 0}}},
        {"one letter replaced", "acgtacgtaa", "acgtac", 1, false, {{1, 0}, {5, 1}}},
        {"overlapping hits, each start tried", "aaaaaaa", "aaac", 1, false, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"no hit runs off either end", "ccaaa", "ccaaag", 2, false, {}},
        {"as many allowed as letters: every start", "aaaaa", "ccc", 3, false, {{1, 3}, {2, 3}, {3, 3}}},
        {"more allowed than letters counts as all", "aaaa", "cc", 100, false, {{1, 2}, {2, 2}, {3, 2}}},
        {"a negative allowance is none", "acgt", "acga", -1, false, {}},
        {"the empty pattern everywhere", "acg", "", 2, false, {{1, 0}, {2, 0}, {3, 0}}},
        {"a pattern longer than the bases", "acg", "acgt", 3, false, {}},
        {"IUPAC letters pass what they stand for", "agcttgct", "rgct", 1, true, {{1, 0}, {5, 1}}},
        {"without --iupac an n is a letter like any", "agcttgct", "ngct", 1, false, {{1, 1}, {5, 1}}},
        {"capitals differ from the gene's letters", "gaattc", "GAATTC", 2, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(found(row.bases, row.pattern, row.allowed, row.iupac), row.expected);
    }
}

// The word-at-a-time search (patterns of up to 64 letters) and the letter by
// letter one (longer) against the plain rule, on random bases with n and IUPAC
// letters in them, under both rules for the record's non-bases.
TEST(MismatchSearch, AgreesWithCountingLetterByLetter)
{
    std::mt19937 random(22);
    const std::string letters = "acgtacgtacgtacgtnry-";
    const std::string patternLetters = "acgtacgtacgtrykmswbdhvn";
    const auto draw = [&](const std::string& from, std::size_t n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) {
            text.push_back(from[random() % from.size()]);
        }
        return text;
    };
    const std::string bases = draw(letters, 3000);
    for (const std::size_t m : {1u, 2u, 5u, 20u, 63u, 64u, 65u, 100u, 128u}) {
        for (const bool iupac : {false, true}) {
            for (const int allowed : {0, 1, 3, static_cast<int>(m) / 2 + 1}) {
                for (const NonBases rule : {NonBases::AsInGene, NonBases::PassNoLetter}) {
                    // A pattern taken from the bases with some letters changed, so that it stands somewhere.
                    std::string pattern = bases.substr(random() % (bases.size() - m), m);
                    for (char& c : pattern) {
                        if (!iupac || random() % 4 == 0) {
                            c = patternLetters[random() % (iupac ? patternLetters.size() : 4)];
                        }
                    }
                    SCOPED_TRACE(pattern + " allowed " + std::to_string(allowed) + (iupac ? " iupac" : ""));
                    std::vector<PatternHit> hits;
                    MismatchPattern(pattern, allowed, iupac, rule).find(bases, hits);
                    EXPECT_EQ(hits, countedOneByOne(bases, pattern, allowed, iupac, rule));
                }
            }
        }
    }
}

TEST(MismatchSearch, BothStrandsAndTheOriginOfACircle)
{
    // ggatg's other strand is catcc; catgc is it with its fourth letter replaced.
    EXPECT_EQ(findStrandMatches("catgcttggatc", "ggatg", SearchStrands::Both, false, workspace::Topology::Linear, 1),
              (std::vector<StrandHit>{{1, 5, '-', 1}, {8, 12, '+', 1}}));
    // gaattc with one letter replaced (gaatac) from 8 over the origin of 10 bases.
    const std::string circle = "taccaaagaa";
    EXPECT_EQ(findStrandMatches(circle, "gaattc", SearchStrands::Forward, false, workspace::Topology::Linear, 1),
              std::vector<StrandHit>{});
    // gaattc is its own reverse complement: the hit stands on both strands.
    EXPECT_EQ(findStrandMatches(circle, "gaattc", SearchStrands::Both, false, workspace::Topology::Circular, 1),
              (std::vector<StrandHit>{{8, 13, '+', 1}, {8, 13, '-', 1}}));
}

TEST(MismatchSearch, TheResultFileNamesEachMismatch)
{
    const auto written = [](std::string_view bases, std::string_view pattern, SearchStrands strands,
                            workspace::Topology topology, int allowed, bool iupac = false) {
        const int circle = topology == workspace::Topology::Circular ? static_cast<int>(bases.size()) : 0;
        std::ostringstream out;
        writeMismatchSearchResult(out, findStrandMatches(bases, pattern, strands, iupac, topology, allowed), bases,
                                  pattern, iupac, circle);
        return out.str();
    };
    // On the other strand bases 1..5 read gcatg, 5' to 3': c at base 4 under the pattern's second g.
    EXPECT_EQ(written("catgcttggatg", "ggatg", SearchStrands::Both, workspace::Topology::Linear, 2),
              "complement(1..5) 1 mismatch: 4 c for g\r\n4 2 mismatches: 5 c for g, 6 t for a\r\n"
              "8 0 mismatches\r\n");
    EXPECT_EQ(written("acgtacgtaa", "acgtac", SearchStrands::Forward, workspace::Topology::Linear, 1),
              "1 0 mismatches\r\n5 1 mismatch: 10 a for c\r\n");
    // Over the origin the position is counted again from 1; the other strand reads t where the gene has a.
    EXPECT_EQ(written("taccaaagaa", "gaattc", SearchStrands::Both, workspace::Topology::Circular, 1),
              "8 1 mismatch: 2 a for t\r\ncomplement(join(8..10,1..3)) 1 mismatch: 2 t for a\r\n");
    // An IUPAC letter differs only where it stands for none of the bases (y passes c); an RNA gene's other
    // strand reads u where the gene has a.
    EXPECT_EQ(written("gcaacu", "gcugy", SearchStrands::Reverse, workspace::Topology::Linear, 1, true),
              "complement(1..5) 1 mismatch: 4 u for c\r\n");
}
