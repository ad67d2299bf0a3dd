/*
 * Checks a scan that reports the stretches of a gene in which the letters of a chosen kind reach a
 * minimum percentage. Tables cover the reading of typed numbers, the limits, the percentage
 * arithmetic and whole scans with regions worked out by hand. Random genes then go through both
 * the scan and a plain reference written here, and the two must agree. The stream and the circular
 * scan are in turn compared with the linear scan, so they rest on that agreement. Positions count
 * from 1, and a region includes both of its ends.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/RichScan.h"
#include "tests/support/Sequences.h"

using namespace analysis;
using workspace::SequenceBuffer;

namespace {

using testsupport::gene;

// The scan exactly as the rule reads: every first window recounted, lastHit set
// once, growth unbounded until the percentage drops (finite for a minimum of 1 or more).
std::vector<RichRegion> stepByStep(const RichScanKind& kind, const std::string& bases, int minLength,
                                   int minPercentage)
{
    const int n = static_cast<int>(bases.size());
    // Takes a 1-based position, hence the p - 1. A position past the end reads as a blank, so a
    // window may hang over the end: its full length still goes into the percentage while the
    // places beyond the gene add no hits.
    const auto counted = [&](int p) {
        const char c = p >= 1 && p <= n ? bases[static_cast<std::size_t>(p - 1)] : ' ';
        // A u counts for a kind that names t, which makes RNA and DNA come out alike. A kind
        // without t leaves u uncounted.
        return c == kind.first || c == kind.second || (c == 'u' && (kind.first == 't' || kind.second == 't'));
    };
    std::vector<RichRegion> regions;
    int lastHit = 0;
    int j = 1;
    // The last base never opens a window: "ag" with a minimum length of 1 gives no region,
    // although its g alone would be 100 %.
    while (j < n) {
        int count = 0;
        // Windows that fail move lastHit too. A window that passes holds at least one counted
        // base, as the minimum is 1 % or more, so lastHit has by then been set again inside that
        // very window.
        for (int p = j; p <= j + minLength - 1; ++p) {
            if (counted(p)) {
                ++count;
                lastHit = p;
            }
        }
        int windowLength = minLength;
        int percentage = static_cast<int>(static_cast<double>(count) / windowLength * 100.0);
        if (percentage < minPercentage) {
            ++j;
            continue;
        }
        // Example: aagcgcgaat with 4 and 75. The window at 2 holds 3 of 4, then grows to 4 of 5
        // (80 %) and 5 of 6 (83 %). Base 8 makes it 5 of 7 (71 %), so growth stops with lastHit at
        // 7 and the region is 2 to 7.
        int k = j + minLength - 1;
        while (percentage >= minPercentage) {
            ++k;
            ++windowLength;
            if (counted(k)) {
                ++count;
                lastHit = k;
            }
            percentage = static_cast<int>(static_cast<double>(count) / windowLength * 100.0);
        }
        // The region ends at its last counted base, not where the percentage broke. The next
        // search starts right behind it, so regions cannot overlap, and as lastHit is at least j
        // the loop moves on.
        regions.push_back({j, lastHit});
        j = lastHit + 1;
    }
    return regions;
}

} // namespace

TEST(RichScan, PromptNumberConversion)
{
    // A value of 0 has two meanings that inRange tells apart: with true the text is zero, empty or
    // no number, with false it is a number outside -32768 to 32767. A dollar sign marks
    // hexadecimal, so $1F is 16 + 15 = 31. The sign is applied before the range check: $8000 is
    // 32768 and too large, while -$8000 just fits.
    const struct {
        std::string text;
        int value;
        bool inRange;
    } rows[] = {
        {std::string(80, ' '), 0, true},
        {"", 0, true},
        {"50", 50, true},
        {"100" + std::string(77, ' '), 100, true},
        {"12 34", 12, true},
        {"1000 ", 0, true},  // no cut: the blank follows the digits
        {"-7", -7, true},
        {"+5", 5, true},
        {"5 0", 5, true},
        {"5 ", 5, true},
        {" 5", 5, true},
        {" 50 ", 50, true},
        {"  5", 0, true},  // cut to one blank
        {"1 2 3", 1, true},
        {"$1F", 31, true},
        {"$1f", 31, true},
        {"-$10", -16, true},
        {"$", 0, true},
        {"-", 0, true},
        {"12x", 0, true},
        {"$1G", 0, true},
        {"abc", 0, true},
        {"32767", 32767, true},
        {"-32768", -32768, true},
        {"-$8000", -32768, true},
        {"32768", 0, false},
        {"-32769", 0, false},
        {"$8000", 0, false},
        {"99999999999999999999999", 0, false},
        {"99999999999999999999x", 0, true},  // not a number at all
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("text \"" + row.text + "\"");
        const PromptNumber number = readPromptNumber(row.text);
        EXPECT_EQ(number.value, row.value);
        EXPECT_EQ(number.inRange, row.inRange);
    }
}

TEST(RichScan, ScanLimitsRefuseValuesThatCannotBeScanned)
{
    // An empty message means the limit is accepted. The two rows with value 0 and inRange false
    // expect the range message, so inRange has to be looked at before the value. A percentage of
    // 101 is allowed here; the scan simply finds nothing with it.
    const struct {
        ScanLimit limit;
        PromptNumber number;
        std::string_view message;
    } rows[] = {
        {ScanLimit::MinimumLength, {1, true}, ""},
        {ScanLimit::MinimumLength, {32767, true}, ""},
        {ScanLimit::MinimumPercentage, {101, true}, ""},
        {ScanLimit::MinimumLength, {0, true}, "The minimum length must be a whole number of at least 1."},
        {ScanLimit::MinimumLength, {-3, true}, "The minimum length must be a whole number of at least 1."},
        {ScanLimit::MinimumPercentage, {0, true}, "The minimum percentage must be a whole number of at least 1."},
        {ScanLimit::MinimumLength, {0, false}, "The minimum length must lie between 1 and 32767."},
        {ScanLimit::MinimumPercentage, {0, false}, "The minimum percentage must lie between 1 and 32767."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.number.value);
        EXPECT_EQ(scanLimitProblem(row.limit, row.number), row.message);
    }
}

TEST(RichScan, WindowPercentageDividesFirstInDoublePrecision)
{
    // The result is cut, not rounded: 2 of 3 gives 66. Dividing first matters for 29 of 100,
    // because 0.29 * 100.0 lands just below 29 in double precision and is cut to 28, where
    // multiplying first would give 29. A length of 0 must give 0 instead of dividing.
    const struct {
        int count, length, percentage;
    } rows[] = {
        {3, 4, 75}, {2, 3, 66}, {0, 5, 0}, {5, 5, 100}, {61, 100, 61}, {29, 100, 28}, {244, 400, 61}, {1, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.count) + " of " + std::to_string(row.length));
        EXPECT_EQ(windowPercentage(row.count, row.length), row.percentage);
    }
}

TEST(RichScan, Regions)
{
    // 14000 bases with the only counted ones at 13991 to 14000. With a minimum of 20 at 50 %, the
    // first window to hold all ten g starts at 13981, and 10 of 20 is just enough.
    const std::string full = std::string(13990, 'a') + std::string(10, 'g');
    // A start may be an uncounted base: in ccaggcc the purine window at 2 is cag, 2 of 3 or 66 %,
    // so the region is 2 to 5. A window longer than the gene is still divided by its full length:
    // ggca with a minimum of 10 has 3 of 10, which passes at 25 and fails at 31. Likewise 14000 of
    // 32767 is cut to 42 %, hence the last two rows.
    const struct {
        const char* name;
        const RichScanKind& kind;
        std::string bases;
        int minLength, minPercentage;
        std::vector<RichRegion> expected;
    } rows[] = {
        {"worked example", gcRichKind, "aagcgcgaat", 4, 75, {{2, 7}}},
        {"last base starts no window", gcRichKind, "ag", 1, 50, {}},
        {"first base does", gcRichKind, "ga", 1, 50, {{1, 1}}},
        {"equal percentage qualifies", gcRichKind, "gcaaaa", 4, 50, {{1, 2}}},
        {"above 100 finds nothing", gcRichKind, "gggg", 2, 101, {}},
        {"window past the end", gcRichKind, "ggca", 10, 25, {{1, 3}}},
        {"window past the end too thin", gcRichKind, "ggca", 10, 31, {}},
        {"AT over RNA counts u as t", atRichKind, "auuaaguu", 2, 50, {{1, 8}}},
        {"AT over DNA", atRichKind, "attaagtt", 2, 50, {{1, 8}}},
        {"pyrimidine over RNA counts u as t", pyrimidineRichKind, "cuucu", 1, 100, {{1, 5}}},
        {"pyrimidine over DNA", pyrimidineRichKind, "cttct", 1, 100, {{1, 5}}},
        {"GC and purine count no u", gcRichKind, "guuugg", 1, 100, {{1, 1}, {5, 6}}},
        {"purine", purineRichKind, "ccaggcc", 3, 66, {{2, 5}}},
        {"upper case is not counted", gcRichKind, "GGgg", 2, 100, {{3, 4}}},
        {"empty gene", gcRichKind, "", 1, 1, {}},
        {"one base", gcRichKind, "g", 1, 1, {}},
        {"full gene, region at the very end", gcRichKind, full, 5, 100, {{13991, 14000}}},
        {"full gene, window over the end", gcRichKind, full, 20, 50, {{13981, 14000}}},
        {"longest minimum over a full gene", gcRichKind, std::string(14000, 'g'), 32767, 42, {{1, 14000}}},
        {"longest minimum, too thin", gcRichKind, std::string(14000, 'g'), 32767, 43, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(findRichRegions(row.kind, gene(row.bases), row.minLength, row.minPercentage), row.expected);
    }
}

TEST(RichScan, LimitsBelowOneFindNothingAndEnd)
{
    // These limits cannot go through stepByStep: a percentage never drops below 0, so with a
    // minimum of 0 or less its growth loop would not end. The scan has to turn them away itself.
    const SequenceBuffer b = gene("gcgcaattgc");
    EXPECT_TRUE(findRichRegions(gcRichKind, b, 0, 50).empty());
    EXPECT_TRUE(findRichRegions(gcRichKind, b, -5, 50).empty());
    EXPECT_TRUE(findRichRegions(gcRichKind, b, 4, 0).empty());
    EXPECT_TRUE(findRichRegions(gcRichKind, b, 4, -1).empty());
}

TEST(RichScan, AgreesWithTheStepByStepRule)
{
    // A fixed seed makes each run draw the same genes, so a failure can be repeated.
    std::mt19937 random(20240611);
    const std::string letters = "acgtu";
    const RichScanKind* kinds[] = {&gcRichKind, &atRichKind, &purineRichKind, &pyrimidineRichKind};
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 39, which includes the empty gene and the single base.
        std::string bases(random() % 40, ' ');
        // Few letters per gene give long runs, so windows qualify, grow and stop often.
        const std::size_t alphabet = 2 + random() % 4;
        for (char& c : bases) {
            c = letters[random() % alphabet];
        }
        const RichScanKind& kind = *kinds[random() % 4];
        // Minimum lengths reach 45 and percentages 105, on purpose beyond the longest gene and
        // beyond 100 %, so that overhanging windows and unreachable limits are drawn as well.
        const int minLength = 1 + static_cast<int>(random() % 45);
        const int minPercentage = 1 + static_cast<int>(random() % 105);
        SCOPED_TRACE(bases + " " + std::to_string(minLength) + " " + std::to_string(minPercentage) + " " +
                     std::string(kind.heading));
        ASSERT_EQ(findRichRegions(kind, gene(bases), minLength, minPercentage),
                  stepByStep(kind, bases, minLength, minPercentage));
    }
}

TEST(RichScan, WritesFourLinesPerRegionAndNothingWithoutOne)
{
    // Each region takes a heading, a start line, a finish line and a line holding one blank, all
    // ended by CR LF. The two blanks after "start:" line its number up with the one after
    // "finish:".
    std::ostringstream out;
    writeRichRegions(gcRichKind, gene("aagcgcgaat"), 4, 75, out);
    EXPECT_EQ(out.str(), "G-C Rich region\r\nstart:  2\r\nfinish: 7\r\n \r\n");

    std::ostringstream two;
    writeRichRegions(atRichKind, gene("auuaaguu"), 2, 50, two);
    EXPECT_EQ(two.str(), "A-T Rich region\r\nstart:  1\r\nfinish: 8\r\n \r\n");
    for (const RichScanKind* kind : {&atRichKind, &pyrimidineRichKind, &gcRichKind, &purineRichKind}) {
        // The same gene written in t and in u gives the same regions.
        std::ostringstream dna;
        std::ostringstream rna;
        writeRichRegions(*kind, gene("tttcagtcctatgggcatttttatcagaccttac"), 5, 60, dna);
        writeRichRegions(*kind, gene("uuucagucc" "uaugggcauuuuuaucagaccuuac"), 5, 60, rna);
        EXPECT_EQ(dna.str(), rna.str()) << kind->heading;
        // Without this check two empty outputs would count as equal and the comparison would prove
        // nothing.
        EXPECT_FALSE(dna.str().empty()) << kind->heading;
    }

    // 101 % cannot be reached, and without a region not even the heading may be written.
    std::ostringstream none;
    writeRichRegions(pyrimidineRichKind, gene("aagcgcgaat"), 4, 101, none);
    EXPECT_EQ(none.str(), "");

    std::ostringstream heading;
    writeRichRegion(purineRichKind, {13991, 14000}, heading);
    EXPECT_EQ(heading.str(), "Purine Rich region\r\nstart:  13991\r\nfinish: 14000\r\n \r\n");
}

namespace {

// Cuts `bases` into stretches of the given lengths (cycled), for the stream.
std::vector<std::string_view> stretches(std::string_view bases, const std::vector<std::size_t>& lengths)
{
    // The pieces are views into the caller's bases, which must outlive them. The list of lengths
    // must not be empty, and at least one length must be above 0 or the loop would not advance.
    std::vector<std::string_view> out;
    for (std::size_t at = 0, i = 0; at < bases.size(); ++i) {
        // The last piece is shortened to what is left: 40 bases cut by 7, 1, 30 give 7, 1, 30 and
        // 2.
        const std::size_t length = std::min(lengths[i % lengths.size()], bases.size() - at);
        out.push_back(bases.substr(at, length));
        at += length;
    }
    return out;
}

TEST(RichRegionStream, GivesWhatTheWholeScanGivesHoweverTheBasesAreCut)
{
    // Texts rich and poor in stretches, long runs of uncounted letters after a
    // rich one, n and gaps, against limits from 1 base and 1 % up.
    std::mt19937 random(24);
    const std::string letters = "acgtun-";
    for (int round = 0; round < 300; ++round) {
        const std::size_t n = random() % 400;
        std::string bases;
        // Appends whole runs of one letter, so the text may overshoot n; the resize below trims it
        // back.
        while (bases.size() < n) {
            const char c = letters[random() % letters.size()];
            bases.append(1 + random() % (round % 3 == 0 ? 40 : 4), c);
        }
        bases.resize(n);
        const int minLength = 1 + static_cast<int>(random() % (round % 4 == 0 ? 3 : 60));
        const int minPercentage = 1 + static_cast<int>(random() % 100);
        const RichScanKind& kind = round % 2 == 0 ? gcRichKind : atRichKind;
        // The stream also reports how many bases of a region count, which the linear scan does
        // not, so that number is recounted here from the region's own bases.
        std::vector<LongRichRegion> expected;
        for (const RichRegion& region : findRichRegions(kind, bases, minLength, minPercentage)) {
            std::uint64_t counted = 0;
            for (int p = region.start; p <= region.finish; ++p) {
                const char c = bases[static_cast<std::size_t>(p - 1)];
                counted += countsLetter(kind, c) ? 1 : 0;
            }
            expected.push_back({static_cast<std::uint64_t>(region.start), static_cast<std::uint64_t>(region.finish),
                                counted});
        }
        // One base at a time, uneven pieces, and the whole text at once, since 1000 exceeds the
        // longest text of 399.
        for (const std::vector<std::size_t>& cut : {std::vector<std::size_t>{1}, {7, 1, 30}, {1000}}) {
            SCOPED_TRACE(bases + " minimum " + std::to_string(minLength) + " at " + std::to_string(minPercentage) +
                         " %, first stretch " + std::to_string(cut[0]));
            RichRegionStream stream(kind, minLength, minPercentage);
            std::vector<LongRichRegion> found;
            const auto keep = [&](const LongRichRegion& region) { found.push_back(region); };
            for (const std::string_view piece : stretches(bases, cut)) {
                stream.add(piece, keep);
            }
            // The stream cannot tell from add alone that no more bases follow, so a region still
            // growing at the end needs finish before the results are compared.
            stream.finish(keep);
            ASSERT_EQ(found, expected);
        }
    }
}

TEST(RichRegionStream, ALimitBelowOneFindsNothing)
{
    // One limit is 0 in each pair while the other is valid. Twenty g would otherwise be rich, and
    // hits are counted from both add and finish.
    for (const auto& [length, percentage] : {std::pair{0, 50}, std::pair{10, 0}}) {
        RichRegionStream stream(gcRichKind, length, percentage);
        int found = 0;
        stream.add("gggggggggggggggggggg", [&](const LongRichRegion&) { ++found; });
        stream.finish([&](const LongRichRegion&) { ++found; });
        EXPECT_EQ(found, 0);
    }
}

} // namespace

namespace {

std::vector<RichRegion> circularScan(std::string_view bases, int minLength, int minPercentage,
                                     const RichScanKind& kind = gcRichKind)
{
    return findCircularRichRegions(kind, bases, minLength, minPercentage);
}

} // namespace

TEST(CircularRichScan, RegionsOverTheOriginStandAtTheirStart)
{
    // A region over the origin keeps counting past the length: in the first row, 21 bases long, 17
    // to 24 means 17 to 21 followed by 1 to 3. On a circle that is rich all round growth has to
    // stop after one turn, as no end of the gene would lower the percentage.
    struct Row {
        const char* name;
        std::string bases;
        int minLength;
        int minPercentage;
        std::vector<RichRegion> expected;
    };
    const Row rows[] = {
        // agcgc at the end and cgg at the start are one region of 8 from 17 over the origin.
        {"a region over the origin", "cggaattaatattaatagcgc", 4, 75, {{17, 24}}},
        // The walk from 1 never nears the origin: the linear scan's regions.
        {"regions clear of the origin", "aagcgcgaataatataatat", 4, 75, {{2, 7}}},
        {"a circle rich all round is one region of its length", "gcgcgcgc", 3, 60, {{1, 8}}},
        {"no rich window", "atatatatat", 3, 50, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(circularScan(row.bases, row.minLength, row.minPercentage), row.expected);
    }
    // The linear scan of the same gene finds the design's regions only.
    EXPECT_EQ(findRichRegions(gcRichKind, std::string_view("cggaattaatattaatagcgc"), 4, 75),
              (std::vector<RichRegion>{{1, 3}, {17, 21}}));
}

// On random circles: every region is what the linear scan of the circle
// opened at its start finds first, with the same length; the regions of a
// turn never overlap, over the origin neither.
TEST(CircularRichScan, EachRegionIsTheLinearScanOfTheCircleOpenedAtItsStart)
{
    std::mt19937 random(22);
    int overOrigin = 0;
    for (int trial = 0; trial < 300; ++trial) {
        // The shortest circle has 20 bases and the longest minimum is 15, so a first window always
        // fits into one turn.
        const int length = 20 + static_cast<int>(random() % 300);
        std::string bases;
        for (int i = 0; i < length; ++i) {
            // g and c each stand twice among the six letters, so about two thirds of the bases
            // count and rich windows are common at limits of 50 to 89 %.
            bases.push_back("acgtgc"[random() % 6]);
        }
        const int minLength = 2 + static_cast<int>(random() % 14);
        const int minPercentage = 50 + static_cast<int>(random() % 40);
        const std::vector<RichRegion> regions = circularScan(bases, minLength, minPercentage);
        SCOPED_TRACE(bases + " " + std::to_string(minLength) + " " + std::to_string(minPercentage));
        for (std::size_t i = 0; i < regions.size(); ++i) {
            const RichRegion& region = regions[i];
            ASSERT_GE(region.start, 1);
            ASSERT_LE(region.start, length);
            ASSERT_GE(region.finish, region.start);
            // A region covers one turn at most, although its finish may lie beyond the length.
            ASSERT_LT(region.finish - region.start, length);
            const std::size_t at = static_cast<std::size_t>(region.start - 1);
            // Rotates the circle so that the region's start becomes position 1. A region from 17
            // to 24 must then be the linear scan's first, as 1 to 8.
            const std::string opened = bases.substr(at) + bases.substr(0, at);
            const std::vector<RichRegion> linear = findRichRegions(gcRichKind, std::string_view(opened), minLength,
                                                                   minPercentage);
            ASSERT_FALSE(linear.empty());
            EXPECT_EQ(linear.front(), (RichRegion{1, region.finish - region.start + 1}));
            const RichRegion& next = regions[(i + 1) % regions.size()];
            // The last region is followed by the first one a turn later, hence the added length.
            // With a single region that neighbour is the region itself, which the width check
            // above already covers.
            const int nextStart = i + 1 < regions.size() ? next.start : next.start + length;
            if (regions.size() > 1) {
                EXPECT_LT(region.finish, nextStart);
            }
            overOrigin += region.finish > length ? 1 : 0;
        }
    }
    // Makes sure the random circles did produce regions over the origin; otherwise the loop could
    // pass without testing them.
    EXPECT_GT(overOrigin, 10);
}
