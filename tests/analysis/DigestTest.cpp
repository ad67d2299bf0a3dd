/*
 * Checks the digest code on short genes whose cuts can be counted by hand. Enzymes are looked up
 * by name to get their table indices, digestFragments turns bases and indices into fragments, and
 * the writers' text is compared with literal strings, so spacing and line ends are part of what is
 * tested. The last test takes the other path, from the cut positions of the whole table to a
 * summary of enzymes by number of cuts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/Digest.h"
#include "analysis/EnzymeTable.h"

using namespace analysis;
using workspace::Topology;

namespace {

// Index of an enzyme in enzymeTable(), the form digestFragments takes. The blank added to the name
// makes it match a whole first word, not the start of a longer name. A name that is not found
// gives the table's size, which is no valid index.
std::size_t row(std::string_view name)
{
    const EnzymeTable& table = enzymeTable();
    const auto at = std::find_if(table.begin(), table.end(),
                                 [&](const EnzymeEntry& e) { return e.label.starts_with(std::string(name) + " "); });
    return static_cast<std::size_t>(at - table.begin());
}

} // namespace

TEST(Digest, FragmentsOfLinearAndCircularGenes)
{
    // EcoRI cuts before 3 and 16 (g^aattc at 2 and 15); BamHI before 9 (g^gatcc at 8).
    const std::string bases = "agaattcggatccagaattcaa";
    const std::vector<std::size_t> ecoRI{row("EcoRI")};
    const std::vector<std::size_t> both{row("BamHI"), row("EcoRI")};
    struct Row {
        const char* name;
        std::string bases;
        std::vector<std::size_t> enzymes;
        Topology topology;
        // Start and end are 1-based and inclusive, then come the length and the enzymes at the
        // left and right ends; an empty name is an end no enzyme made. A fragment over the origin
        // has its start after its end: 16 to 2 of 22 bases is 7 + 2 = 9 long.
        std::vector<Fragment> expected;
    };
    const Row rows[] = {
        {"linear, one enzyme", bases, ecoRI, Topology::Linear,
         {{1, 2, 2, "", "EcoRI"}, {3, 15, 13, "EcoRI", "EcoRI"}, {16, 22, 7, "EcoRI", ""}}},
        {"linear, two enzymes", bases, both, Topology::Linear,
         {{1, 2, 2, "", "EcoRI"}, {3, 8, 6, "EcoRI", "BamHI"}, {9, 15, 7, "BamHI", "EcoRI"}, {16, 22, 7, "EcoRI", ""}}},
        {"circular: k cuts, k fragments, one over the origin", bases, ecoRI, Topology::Circular,
         {{3, 15, 13, "EcoRI", "EcoRI"}, {16, 2, 9, "EcoRI", "EcoRI"}}},
        {"one cut opens a circle", "ccgaattcgg", ecoRI, Topology::Circular, {{4, 3, 10, "EcoRI", "EcoRI"}}},
        {"an uncut circle", "cccccccc", ecoRI, Topology::Circular, {{1, 8, 8, "", ""}}},
        {"an uncut linear gene", "cccccccc", ecoRI, Topology::Linear, {{1, 8, 8, "", ""}}},
        {"a site over the origin cuts there", "attcaaaaga", ecoRI, Topology::Circular, {{10, 9, 10, "EcoRI", "EcoRI"}}},
        // MboI and Sau3AI both cut before gatc; DpnI two bases in.
        {"enzymes cutting at one place make one cut", "aagatcaa", {row("MboI"), row("Sau3AI")}, Topology::Linear,
         {{1, 2, 2, "", "MboI/Sau3AI"}, {3, 8, 6, "MboI/Sau3AI", ""}}},
        {"a cut before base 1 of a linear gene cuts nothing", "gatcaa", {row("MboI")}, Topology::Linear,
         {{1, 6, 6, "", ""}}},
        {"an empty gene", "", ecoRI, Topology::Linear, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::vector<Fragment> found = digestFragments(r.bases, r.enzymes, r.topology);
        EXPECT_EQ(found, r.expected);
        // Whatever the cuts, the fragments must cover each base once, so their lengths add up to
        // the gene's; the empty gene gives 0.
        int total = 0;
        for (const Fragment& f : found) {
            total += f.length;
        }
        EXPECT_EQ(total, static_cast<int>(r.bases.size()));
    }
}

TEST(Digest, ResultFileTablesAndGel)
{
    const std::string bases = "agaattcggatccagaattcaa";
    const std::vector<std::size_t> both{row("BamHI"), row("EcoRI")};
    const std::vector<Fragment> fragments = digestFragments(bases, both, Topology::Linear);
    // Longest first: 7, 7, 6, 2.
    const std::vector<Fragment> byLength = fragmentsByLength(fragments);
    ASSERT_EQ(byLength.size(), 4u);
    EXPECT_EQ(byLength[0].start, 9); // 7 and 7: by position
    EXPECT_EQ(byLength[1].start, 16);
    EXPECT_EQ(byLength[2].length, 6);
    std::ostringstream out;
    // The 22 is the length of bases written out by hand, so it has to change together with the
    // string.
    EXPECT_EQ(writeDigest({"test", 22, Topology::Linear, both}, fragments, out), 4u);
    const std::string text = out.str();
    EXPECT_TRUE(text.starts_with("Digest of test (22 bases, linear) with BamHI, EcoRI\r\n4 fragments\r\n \r\n"))
        << text;
    EXPECT_NE(text.find("Fragments by position:\r\n     start       end    length  left end    right end\r\n"
                        "         1         2         2  (end)       EcoRI\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Fragments by length:\r\n"), std::string::npos);
    const std::vector<std::string> gel = textGel(fragments);
    // A header and 24 rows, the ladder's bands on 12 of them; fragments below 100 bases on the bottom row.
    ASSERT_EQ(gel.size(), 25u);
    EXPECT_EQ(std::count_if(gel.begin(), gel.end(), [](const std::string& l) { return l.find("-------") != std::string::npos; }),
              12);
    // All four fragments are shorter than 100 bases, so they share one band, marked with their
    // number.
    EXPECT_TRUE(std::any_of(gel.begin(), gel.end(), [](const std::string& l) { return l.ends_with("======= x4"); }));
    std::ostringstream table;
    // Unlike the report, this table ends its lines with a bare newline and marks an uncut end with
    // a dash instead of (end).
    writeFragmentTable("test", fragments, table);
    EXPECT_EQ(table.str(), "record\tstart\tend\tlength\tleft_enzyme\tright_enzyme\n"
                           "test\t1\t2\t2\t-\tEcoRI\ntest\t3\t8\t6\tEcoRI\tBamHI\n"
                           "test\t9\t15\t7\tBamHI\tEcoRI\ntest\t16\t22\t7\tEcoRI\t-\n");
}

TEST(Digest, CutterSummary)
{
    // EcoRI twice, BamHI once.
    const CutPositionTable cuts = findAllCutPositions("agaattcggatccagaattcaa");
    const CutterSummary summary = summarizeCutters(cuts);
    // Looked up by membership, not by comparing whole lists: the positions come from every enzyme
    // in the table, and others may cut this sequence too.
    EXPECT_NE(std::find(summary.unique.begin(), summary.unique.end(), row("BamHI")), summary.unique.end());
    EXPECT_NE(std::find(summary.twice.begin(), summary.twice.end(), row("EcoRI")), summary.twice.end());
    std::ostringstream out;
    writeCutterSummary(summary, cuts, out);
    EXPECT_NE(out.str().find("Unique cutters:\r\n"), std::string::npos);
    // Positions are the base after the cut, as in the fragments' starts: g^gatcc at 8 gives 9.
    EXPECT_NE(out.str().find("  BamHI      9\r\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Double cutters:\r\n"), std::string::npos);
    EXPECT_NE(out.str().find("  EcoRI      3 16\r\n"), std::string::npos);
    EXPECT_NE(out.str().find("Triple cutters:\r\n"), std::string::npos);
}
