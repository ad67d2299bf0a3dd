/*
 * Checks the enzyme table row by row, then the cut searches and the printed map that are built on
 * it. Cut lists from findAllCutPositions are indexed by table row, so tests of a single enzyme
 * first turn its name into a row. Small genes with known cuts fix the rules. Random texts then
 * hold a fast path against a plainer one: the whole map against blocks written enzyme by enzyme,
 * and the vector loops against the portable loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/EnzymeTable.h"
#include "analysis/RestrictionMap.h"
#include "tests/support/Sequences.h"

using namespace analysis;
using workspace::SequenceBuffer;

namespace {

using testsupport::gene;

// The name is the label up to " --", so "AatI --    AGG^CCT" gives AatI. A label without that mark
// would come back whole, since substr takes npos as "to the end".
std::string nameOf(const EnzymeEntry& e)
{
    return std::string(e.label.substr(0, e.label.find(" --")));
}

// Compares whole names, so EcoRI is not taken for EcoRII. An unknown name is recorded as a failure
// but does not stop the test: row 0 comes back as a usable index, and whatever is checked with it
// afterwards says nothing about the enzyme asked for.
std::size_t rowOf(const std::string& name)
{
    const EnzymeTable& table = enzymeTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (nameOf(table[i]) == name) {
            return i;
        }
    }
    ADD_FAILURE() << "no enzyme " << name;
    return 0;
}

} // namespace

TEST(EnzymeTable, EveryRowIsAsListed)
{
    // Name and the blanks between "--" and the site, in table order.
    const std::vector<std::pair<std::string, int>> listed = {
        {"AatI", 4}, {"AatII", 3}, {"AccI", 4}, {"AccII", 3}, {"AccIII", 2}, {"AcyI", 4}, {"AflII", 3},
        {"AflIII", 2}, {"AluI", 4}, {"ApaI", 4}, {"ApaLI", 3}, {"ApyI", 4}, {"AsuII", 3}, {"AvaI", 4},
        {"AvaII", 3}, {"BalI", 4}, {"BamHI", 3}, {"BanI", 4}, {"BanII", 3}, {"BclI", 4}, {"BglI", 5},
        {"BglII", 3}, {"Bsp1286I", 1}, {"BssHII", 2}, {"BstEII", 1}, {"BstXI", 3}, {"Cfr10I", 3}, {"ClaI", 4},
        {"DdeI", 4}, {"DpnI", 4}, {"DraI", 4}, {"DraII", 2}, {"DraIII", 2}, {"EaeI", 4}, {"Eco47III", 1},
        {"Eco52I", 3}, {"Eco81I", 3}, {"EcoRI", 3}, {"EcoRII", 4}, {"EcoRV", 3}, {"EcoT22I", 3}, {"EspI", 4},
        {"HaeI", 4}, {"HaeII", 3}, {"HaeIII", 2}, {"HhaI", 4}, {"HincII", 2}, {"HindIII", 1}, {"HinfI", 3},
        {"HpaI", 4}, {"HpaII", 3}, {"KpnI", 4}, {"MboI", 4}, {"MluI", 4}, {"MspI", 4}, {"NaeI", 4},
        {"NarI", 4}, {"NciI", 4}, {"NcoI", 4}, {"NdeI", 4}, {"NheI", 4}, {"NotI", 2}, {"NruI", 4},
        {"NsiI", 4}, {"NspI", 4}, {"PstI", 4}, {"PvuI", 4}, {"PvuII", 3}, {"RsaI", 4}, {"RsrII", 4},
        {"SacI", 4}, {"SacII", 3}, {"SalI", 4}, {"Sau96I", 2}, {"Sau3AI", 2}, {"ScaI", 4}, {"ScrFI", 3},
        {"SfiI", 4}, {"SmaI", 4}, {"SnaBI", 3}, {"SpeI", 4}, {"SphI", 4}, {"SspI", 4}, {"StuI", 4},
        {"StyI", 4}, {"TaqI", 4}, {"Tth111I", 2}, {"XbaI", 4}, {"XhoI", 4}, {"XhoII", 3}, {"XmaI", 4},
        {"XmaIII", 3}, {"XmnI", 4},
    };
    const EnzymeTable& table = enzymeTable();
    // This has to stop the test, because the loop below reads listed and table with the same
    // index.
    ASSERT_EQ(listed.size(), table.size());

    std::set<std::string> names;
    // The keys are views of the sites' text, not copies, so they rely on the table staying in
    // place while the map is used.
    std::map<std::string_view, int> rowsPerSite;
    int exact = 0;
    int iupac = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const EnzymeEntry& e = table[i];
        SCOPED_TRACE(std::string(e.label));
        // For EcoRI, listed with 3 blanks, the prefix is "EcoRI --" and three blanks, which leaves
        // "G^AATTC" as the site shown.
        const std::string prefix = listed[i].first + " --" + std::string(static_cast<std::size_t>(listed[i].second), ' ');
        ASSERT_TRUE(e.label.starts_with(prefix));
        const std::string shown(e.label.substr(prefix.size()));
        EXPECT_TRUE(std::all_of(shown.begin(), shown.end(),
                                [](char c) { return c == '^' || std::isupper(static_cast<unsigned char>(c)); }));
        names.insert(listed[i].first);
        ++rowsPerSite[e.site];

        // The site shown in capitals is the searched site; "^" stands at the cut.
        std::string letters;
        for (const char c : shown) {
            if (c != '^') {
                letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        EXPECT_EQ(letters, e.site);
        const std::size_t caret = shown.find('^');
        // The caret's index equals the number of site letters before the cut: G^AATTC has it at 1,
        // GCG^C at 3 and ^CCWGG at 0. A label without a caret must have offset 2, and the next
        // check allows that for ApyI alone.
        EXPECT_EQ(caret == std::string::npos ? 2u : caret, static_cast<std::size_t>(e.cutOffset));
        EXPECT_EQ(caret == std::string::npos, listed[i].first == "ApyI");
        EXPECT_EQ(static_cast<std::size_t>(e.siteLength), e.site.size());
        EXPECT_GE(e.siteLength, 4);
        EXPECT_LE(e.siteLength, 13);
        // Equality is allowed: an offset equal to the length puts the cut behind the site's last
        // letter.
        EXPECT_LE(e.cutOffset, e.siteLength);
        EXPECT_TRUE(std::all_of(e.site.begin(), e.site.end(), isIupacLetter));

        const bool ambiguous = e.site.find_first_not_of("acgt") != std::string_view::npos;
        // A site with any letter besides a, c, g and t needs the Iupac matcher. XmaI is the one
        // row that must have it whatever its letters are, so the matcher cannot be worked out from
        // the site alone.
        EXPECT_EQ(e.matcher == SiteMatcher::Iupac, ambiguous || listed[i].first == "XmaI");
        (e.matcher == SiteMatcher::Exact ? exact : iupac) += 1;
    }
    EXPECT_EQ(names.size(), table.size());
    // The two counts add up to the 93 rows listed, so a row that moves from one matcher to the
    // other changes both.
    EXPECT_EQ(exact, 58);
    EXPECT_EQ(iupac, 35);
    // Enzymes may share a site and still cut it differently, so a site does not identify a row. A
    // site missing from the table fails here too, because operator[] then inserts a count of 0.
    for (const std::string_view shared : {"aggcct", "gatc", "ccgg", "ccwgg", "atgcat", "cggccg", "cccggg"}) {
        EXPECT_GE(rowsPerSite[shared], 2) << shared;
    }
    EXPECT_EQ(table.front().label, "AatI --    AGG^CCT");
    EXPECT_EQ(table[rowOf("BglI")].label, "BglI --     GCCNNNN^NGGC");
    EXPECT_EQ(table[rowOf("EcoRII")].label, "EcoRII --    ^CCWGG");
    EXPECT_EQ(table.back().label, "XmnI --    GAANN^NNTTC");
}

// The letters for two bases pass just those two, so u fails against y and k although t passes. The
// letters for three or four bases also let u and the blank through: b refuses only a, d only c, h
// only g, v only t, and n nothing that is tried here.
TEST(EnzymeTable, IupacLettersPassTheirBases)
{
    // For each site letter, which of a c g t u and the blank pass against it.
    const struct {
        char letter;
        const char* passes;
    } rows[] = {
        {'a', "a"}, {'c', "c"}, {'g', "g"}, {'t', "t"}, {'r', "ag"}, {'y', "ct"}, {'m', "ac"}, {'k', "gt"},
        {'s', "cg"}, {'w', "at"}, {'b', "cgtu "}, {'d', "agtu "}, {'h', "actu "}, {'v', "acgu "},
        {'n', "acgtu "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.letter);
        for (const char c : std::string_view("acgtu ")) {
            EXPECT_EQ(iupacPasses(row.letter, c), std::string_view(row.passes).find(c) != std::string_view::npos)
                << "against '" << c << "'";
        }
    }
}

// A cut is reported as the 1-based start of the site plus the cut offset. In ggaattcc the site
// gaattc starts at 2 and EcoRI's offset is 1, which gives 3. In gcgcgc HhaI's gcgc starts at 1 and
// at 3, and offset 3 gives 4 and 6, so overlapping sites both count.
TEST(RestrictionMap, CutPositions)
{
    // 13994 + 6 = 14000 bases, with the site starting at 13995 and cut at 13996. A search that
    // stopped one start too early would miss it.
    const std::string full = std::string(13994, 'a') + "gaattc";
    const struct {
        const char* name;
        std::string bases;
        std::string enzyme;
        std::vector<int> expected;
    } rows[] = {
        {"one EcoRI", "ggaattcc", "EcoRI", {3}},
        {"no BamHI", "ggaattcc", "BamHI", {}},
        {"overlapping HhaI", "gcgcgc", "HhaI", {4, 6}},
        {"overlapping AccII", "gcgcgc", "AccII", {4}},
        {"BssHII", "gcgcgc", "BssHII", {2}},
        {"MboI", "aaaaaaaaagatcaaa", "MboI", {10}},
        {"Sau3AI, same site", "aaaaaaaaagatcaaa", "Sau3AI", {10}},
        {"DpnI, same site", "aaaaaaaaagatcaaa", "DpnI", {12}},
        {"ApyI ccagg", "ccagg", "ApyI", {3}},
        {"ApyI cctgg", "cctgg", "ApyI", {3}},
        {"ApyI ccggg", "ccggg", "ApyI", {}},
        {"ApyI ccugg", "ccugg", "ApyI", {}},
        {"EcoRII reports the site start", "accagg", "EcoRII", {2}},
        {"u never passes t", "gaauuc", "EcoRI", {}},
        {"site cut off at the end", "ccgaatt", "EcoRI", {}},
        {"site ending at base 14000", full, "EcoRI", {13996}},
        {"n over u", "gccuuuuuggc", "BglI", {8}},
        {"n over t", "gccaaaaaggc", "BglI", {8}},
        {"ambiguous letters of the longest site", "ggccacgtaggcc", "SfiI", {9}},
        {"u against y", "gucgac", "HincII", {}},
        {"empty gene", "", "EcoRI", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const SequenceBuffer b = gene(row.bases);
        const EnzymeEntry& e = enzymeTable()[rowOf(row.enzyme)];
        // Each row is searched twice, once within the whole table and once as a single site, so
        // the two searches cannot drift apart unnoticed.
        EXPECT_EQ(findAllCutPositions(b)[rowOf(row.enzyme)], row.expected);
        EXPECT_EQ(listCutPositions(e.site, e.siteLength, e.cutOffset, e.matcher, b), row.expected);
    }
}

TEST(RestrictionMap, AnAmbiguityLetterOfTheGenePassesNoSiteLetter)
{
    // The w at 8 stands for no known base: neither the literal w of a site
    // nor its IUPAC reading takes it, as in the batch tool's tables.
    const SequenceBuffer b = gene("ccaggccwgg");
    EXPECT_EQ(listCutPositions("ccwgg", 5, 2, SiteMatcher::Exact, b), (std::vector<int>{}));
    // Only the ccagg at 1 counts, cut at 1 + 2 = 3. Had the gene's w passed, the site at 6 would
    // have added an 8.
    EXPECT_EQ(listCutPositions("ccwgg", 5, 2, SiteMatcher::Iupac, b), (std::vector<int>{3}));
    EXPECT_EQ(findAllCutPositions(gene("ggnnccgaattcnn"))[rowOf("EcoRI")], (std::vector<int>{8}));
    EXPECT_EQ(findAllCutPositions(gene("gccnnnnnggc"))[rowOf("BglI")], (std::vector<int>{}));
    // The same site as the line before, with known bases in its middle: it starts at 1 and offset
    // 7 gives 8.
    EXPECT_EQ(findAllCutPositions(gene("gccacgtaggc"))[rowOf("BglI")], (std::vector<int>{8}));
    // A site of the wrong stated length, or none, finds nothing rather than everything.
    EXPECT_TRUE(listCutPositions("ccwgg", 4, 2, SiteMatcher::Iupac, b).empty());
    // An empty site would otherwise fit at every start.
    EXPECT_TRUE(listCutPositions("", 0, 0, SiteMatcher::Exact, b).empty());
    // Past the last base the gene reads as blanks, which n passes.
    EXPECT_EQ(listCutPositions("ggn", 3, 0, SiteMatcher::Iupac, gene("agg")), (std::vector<int>{2}));
    // The exact matcher compares n as a plain letter, so the blank past the end does not satisfy
    // it.
    EXPECT_TRUE(listCutPositions("ggn", 3, 0, SiteMatcher::Exact, gene("agg")).empty());
}

TEST(RestrictionMap, BlockLayout)
{
    std::ostringstream exact;
    // A block is the label, one line for each cut with three blanks before the number, and a
    // closing line holding a single blank. Lines end in CR LF whatever the platform, which is why
    // the strings spell it out.
    findExactSites(exact, "gaattc", 6, "EcoRI --   G^AATTC", 1, gene("ggaattcc"));
    EXPECT_EQ(exact.str(), "EcoRI --   G^AATTC\r\n   3\r\n \r\n");

    std::ostringstream none;
    findExactSites(none, "ggatcc", 6, "BamHI --   G^GATCC", 1, gene("ggaattcc"));
    EXPECT_EQ(none.str(), "BamHI --   G^GATCC\r\n  No restriction sites in this gene\r\n \r\n");

    std::ostringstream two;
    // The ambiguous search also takes a site of plain letters, and it lists overlapping cuts on
    // separate lines in rising order.
    findAmbiguousSites(two, "gcgc", 4, "HhaI --    GCG^C", 3, gene("gcgcgc"));
    EXPECT_EQ(two.str(), "HhaI --    GCG^C\r\n   4\r\n   6\r\n \r\n");

    std::ostringstream map;
    writeRestrictionMap(gene("ggaattcc"), map);
    // Searching for the end of one block together with the next label checks both the order of the
    // table and that nothing stands between two blocks.
    EXPECT_NE(map.str().find("BamHI --   G^GATCC\r\n  No restriction sites in this gene\r\n \r\n"
                             "BanI --    G^GYRCC\r\n"),
              std::string::npos);
    EXPECT_NE(map.str().find("\r\n \r\nEcoRI --   G^AATTC\r\n   3\r\n \r\nEcoRII --    ^CCWGG\r\n"),
              std::string::npos);
}

// An enzyme without cuts still gets its block, so even an empty gene yields the full list in table
// order.
TEST(RestrictionMap, EmptyGeneGivesOneEmptyBlockPerEnzyme)
{
    std::string expected;
    for (const EnzymeEntry& e : enzymeTable()) {
        expected += std::string(e.label) + "\r\n  No restriction sites in this gene\r\n \r\n";
    }
    std::ostringstream map;
    writeRestrictionMap(SequenceBuffer{}, map);
    EXPECT_EQ(map.str(), expected);
}

TEST(RestrictionMap, WholeMapAgreesWithEnzymeByEnzyme)
{
    std::mt19937 random(7);
    const std::string alphabets[] = {"acgt", "acgu", "gc", "acgtu"};
    for (int round = 0; round < 40; ++round) {
        const std::string& letters = alphabets[static_cast<std::size_t>(round) % 4];
        // Rounds 9, 19, 29 and 39 fill the buffer to its capacity; the others stay below 3000
        // bases and may be empty. As the alphabet follows round % 4, the full rounds use acgu and
        // acgtu.
        const std::size_t length = round % 10 == 9 ? SequenceBuffer::capacity : random() % 3000;
        std::string bases(length, ' ');
        for (char& c : bases) {
            c = letters[random() % letters.size()];
        }
        const SequenceBuffer b = gene(bases);
        std::ostringstream oneByOne;
        for (const EnzymeEntry& e : enzymeTable()) {
            // The matcher column decides which search writes the block. Choosing by the site's
            // letters would send XmaI to the wrong one if its site is plain.
            if (e.matcher == SiteMatcher::Exact) {
                findExactSites(oneByOne, e.site, e.siteLength, e.label, e.cutOffset, b);
            } else {
                findAmbiguousSites(oneByOne, e.site, e.siteLength, e.label, e.cutOffset, b);
            }
        }
        std::ostringstream whole;
        writeRestrictionMap(b, whole);
        SCOPED_TRACE(letters + " length " + std::to_string(length));
        ASSERT_EQ(whole.str(), oneByOne.str());
    }
}

TEST(RestrictionMap, CircularGeneCutsOverTheOrigin)
{
    // The blank added to the name keeps "EcoRI" from matching the label of EcoRII, which begins
    // with the same letters.
    const auto cutsOf = [](std::string_view bases, std::string_view enzyme, workspace::Topology topology) {
        const EnzymeTable& table = enzymeTable();
        const auto row = std::find_if(table.begin(), table.end(),
                                      [&](const EnzymeEntry& e) { return e.label.starts_with(std::string(enzyme) + " "); });
        return findAllCutPositions(bases, NonBases::AsInGene, topology)[static_cast<std::size_t>(row - table.begin())];
    };
    constexpr auto circle = workspace::Topology::Circular;
    constexpr auto line = workspace::Topology::Linear;
    // gaattc from 9 over the origin: the cut after its g stays at 10.
    EXPECT_EQ(cutsOf("attcaaaaga", "EcoRI", circle), std::vector<int>{10});
    // Read as a line, the same bases hold only the two halves of the site, at opposite ends, so
    // there is no cut.
    EXPECT_TRUE(cutsOf("attcaaaaga", "EcoRI", line).empty());
    // From 11, the site's g is the last base, so the cut falls on base 1 of the circle.
    EXPECT_EQ(cutsOf("aattcaaaaag", "EcoRI", circle), std::vector<int>{1});
    // Cuts over the origin come in order with the others; a site inside the sequence is found once.
    EXPECT_EQ(cutsOf("attcaagaattcaaga", "EcoRI", circle), (std::vector<int>{8, 16}));
    // EcoRII cuts in front of its site, so the offset is 0 and the cut is the start itself: 1
    // here, and 6 below, where ccagg runs from 6 over the origin to base 4... of the seven.
    EXPECT_EQ(cutsOf("ccaggtt", "EcoRII", circle), (std::vector<int>{1}));
    EXPECT_EQ(cutsOf("aggttcc", "EcoRII", circle), (std::vector<int>{6}));
    // A site longer than the circle is not found by reading it round twice.
    EXPECT_TRUE(cutsOf("gaatt", "EcoRI", circle).empty());
    // A linear gene's map is unchanged by the other overload.
    std::ostringstream plain;
    std::ostringstream asLinear;
    writeRestrictionMap(gene("ggaattcc"), plain);
    writeRestrictionMap(gene("ggaattcc"), asLinear, line);
    EXPECT_EQ(plain.str(), asLinear.str());
    std::ostringstream round;
    writeRestrictionMap(gene("attcaaaaga"), round, circle);
    EXPECT_NE(round.str().find("EcoRI --   G^AATTC\r\n   10\r\n \r\n"), std::string::npos);
}

// findAllCutPositions takes a vector loop where the processor has one; each
// must find every cut the portable loop finds, in the same order, on texts of
// every letter class (bases, u, ambiguity letters, capitals, blanks, gaps and
// bytes of no letter), of lengths that end inside and past a vector's words,
// and on the enzymes' own sites, whose n and ambiguity letters meet the blanks
// past the last base.
TEST(RestrictionMap, VectorLoopsFindWhatThePortableLoopFinds)
{
    static constexpr char someOfEach[] = "acgtacgtacgtacgtacgtacgtuurymkswbdhvnA -\0\xff";
    // The length is given because the text holds a zero byte, at which a plain C string would end;
    // the - 1 drops just the terminator. Plain bases make up 24 of the 42 characters, so that
    // sites still turn up by chance.
    const std::string letters(someOfEach, sizeof someOfEach - 1);
    std::mt19937 random(24);
    std::vector<std::string> texts;
    for (const std::size_t length : {0, 1, 3, 7, 31, 64, 65, 200, 1000, 20000}) {
        for (int copy = 0; copy < 3; ++copy) {
            std::string text(length, ' ');
            for (char& c : text) {
                c = letters[random() % letters.size()];
            }
            texts.push_back(text);
        }
    }
    std::string allSites;
    for (const EnzymeEntry& entry : enzymeTable()) {
        // The site alone starts at the first base and ends at the last. With "ac" in front it
        // starts two bases later, so the same site is also met at another place in a vector.
        texts.emplace_back(entry.site);
        texts.push_back("ac" + std::string(entry.site));
        allSites += entry.site;
    }
    // This text must stay the last one, because the check after the loops takes it as
    // texts.back().
    texts.push_back(allSites);
    std::size_t cuts = 0;
    for (const NonBases nonBases : {NonBases::AsInGene, NonBases::PassNoLetter}) {
        for (const std::string& text : texts) {
            const CutPositionTable portable = findAllCutPositions(text, nonBases, SiteLoop::Portable);
            for (const SiteLoop loop : {SiteLoop::Avx2, SiteLoop::Avx512}) {
                // A loop the processor lacks is skipped, not failed. Where both are missing, only
                // the checks after the loops remain.
                if (!siteLoopAvailable(loop)) {
                    continue;
                }
                const CutPositionTable vector = findAllCutPositions(text, nonBases, loop);
                for (std::size_t e = 0; e < enzymeCount; ++e) {
                    ASSERT_EQ(vector[e], portable[e])
                        << nameOf(enzymeTable()[e]) << " in a text of " << text.size()
                        << (loop == SiteLoop::Avx2 ? " by AVX2" : " by AVX-512")
                        << (nonBases == NonBases::AsInGene ? " as in the gene" : "");
                }
            }
            for (const std::vector<int>& found : portable) {
                cuts += found.size();
            }
        }
    }
    // Without a loop named, the search makes its own choice, and that must agree with the portable
    // loop as well.
    EXPECT_EQ(findAllCutPositions(texts.back(), NonBases::AsInGene),
              findAllCutPositions(texts.back(), NonBases::AsInGene, SiteLoop::Portable));
    EXPECT_GT(cuts, 1000u); // the texts hold sites enough to tell the loops apart
}
