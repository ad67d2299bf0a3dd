/*
 * Feeds small and generated GenBank flat files to the search and checks the hits, the reports and
 * the work buffer it leaves behind. Fixed tables settle the rules first, and most of them go
 * through searchText, which turns one file text into one output text. referenceSearch applies the
 * same rules line by line with no blocks, and the table of entry rules holds it to the same
 * answers. The random tests can then use it as the expected result for files nobody worked out by
 * hand. Block size is varied throughout, because the output must not depend on where a read
 * happens to end.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/FlatFileSearch.h"
#include "tests/support/ReferenceModels.h"

namespace {

using analysis::FlatFileSearchEnd;
using analysis::FlatFileSearchOptions;
using analysis::FlatFileSearchReport;

// Lines joined with the given line end after each one.
std::string joined(const std::vector<std::string>& lines, std::string_view lineEnd = "\r\n")
{
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += lineEnd;
    }
    return text;
}

// The result lines of one hit.
std::vector<std::string> hit(const std::string& locus, int position)
{
    // One hit takes three output lines: the LOCUS line, the position counted from 1, and a line
    // holding a single blank. The line ends are left to joined, so the lists of several hits can
    // be strung together with concat first.
    return {locus, std::to_string(position), " "};
}

// Keeps the order of the parts, which matters for expected hits: they are listed in file order,
// entry by entry.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Runs the stream form of the search and requires it to reach the end of the input, so it does not
// suit tests of cancelling or failing. The report is copied out only when the caller passes a
// place for it.
std::string searchText(const std::string& file, std::string_view pattern, std::size_t blockSize = 1u << 20,
                   FlatFileSearchReport* report = nullptr)
{
    std::istringstream in(file);
    std::ostringstream out;
    FlatFileSearchOptions options;
    options.blockSize = blockSize;
    const FlatFileSearchReport r = analysis::writeFlatFileSearch(in, pattern, out, options);
    EXPECT_EQ(r.end, FlatFileSearchEnd::completed);
    if (report != nullptr) {
        *report = r;
    }
    return out.str();
}

// A plain rendering of the entry steps over the reference lines (whole: sequence
// lines give all their letters), to hold the block reader against.
std::string referenceSearch(const std::string& text, const std::string& pattern)
{
    const std::vector<std::string> lines = testsupport::referenceLines(text, std::string::npos);
    std::size_t next = 0;
    // True as soon as the last line has been handed out, not when a read past it is tried. The
    // checks before each read below depend on this.
    auto atEnd = [&] { return next >= lines.size(); };
    auto readLine = [&] { return atEnd() ? std::string() : lines[next++]; };
    auto begins = [](const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; };
    std::string out;
    // The LOCUS line is cut to 80 characters as it is read, since this text is what each hit
    // repeats. Sequence lines are never cut this way.
    std::string locus = readLine().substr(0, 80);
    for (;;) {
        // Tested after the LOCUS line is taken: when that was the last line of the file there is
        // nothing left to search, so a lone LOCUS line gives no output even for the empty pattern.
        if (atEnd()) {
            return out;
        }
        // Needs LOCUS and seven blanks at the very start of the line. With six blanks, or a blank
        // in front, the line is passed over like any other, and so are the ORIGIN and sequence
        // lines below it.
        while (!begins(locus, "LOCUS       ")) {
            if (atEnd()) {
                return out;
            }
            locus = readLine().substr(0, 80);
        }
        std::string line;
        bool noSequence = false;
        // Looks for ORIGIN, but also stops at // or at the next LOCUS line, so an entry without
        // sequence cannot claim the bases of the one after it. The test is on the start of the
        // line only: ORIGINAL counts as ORIGIN, a tab before ORIGIN does not.
        do {
            if (atEnd()) {
                return out;
            }
            line = readLine();
            noSequence = begins(line, "//") || begins(line, "LOCUS       ");
        } while (!noSequence && !begins(line, "ORIGIN"));
        // The two ways of ending differ in what has been consumed. After // the next entry's first
        // line is still to be read, while a LOCUS line is already in hand and must be reused, or
        // that entry would be lost.
        if (noSequence) {
            // An entry without ORIGIN has no bases; the next starts at its own LOCUS line.
            locus = begins(line, "//") ? readLine().substr(0, 80) : line.substr(0, 80);
            continue;
        }
        std::string work;
        bool ended = false;
        for (int number = 1;; ++number) {
            // The end of the file inside a sequence is remembered instead of returned at once, so
            // that the bases gathered so far are still searched.
            if (atEnd()) {
                ended = true;
                break;
            }
            line = readLine();
            if (begins(line, "//") || number * 60 >= 13900) {
                break;
            }
            // The loop works on a copy of each character. Capitals are lowered before the test,
            // and whatever is not a sequence letter, such as digits and blanks, is dropped without
            // taking up a position. Letters after the first 14000 are dropped too, though lines
            // are still read and counted.
            for (char c : line) {
                if (c >= 'A' && c <= 'Z') {
                    c = static_cast<char>(c + 0x20);
                }
                if (testsupport::referenceGeneLetter(c) != 0 && work.size() < 14000) {
                    work += c;
                }
            }
        }
        // Moves on by one position at a time, so overlapping matches are all listed. An empty
        // pattern matches at each letter: acg gives 1, 2 and 3, and an entry without letters gives
        // nothing because the loop never starts.
        for (std::size_t j = 0; j < work.size(); ++j) {
            if (j + pattern.size() <= work.size() && work.compare(j, pattern.size(), pattern) == 0) {
                out += locus + "\r\n" + std::to_string(j + 1) + "\r\n \r\n";
            }
        }
        if (ended) {
            return out;
        }
        // When the sequence loop stopped at the line limit, the rest of the entry is skipped here
        // up to its //. When it stopped at // itself, line still holds that and nothing is
        // skipped.
        while (!begins(line, "//")) {
            if (atEnd()) {
                return out;
            }
            line = readLine();
        }
        locus = readLine().substr(0, 80);
    }
}

// Both lines are short enough to survive the cut to 80 characters unchanged, so tests can use them
// as input and as expected output. They must stay above twoEntries, which copies them while the
// globals are initialised in order of definition.
const std::string locusA = "LOCUS       AB000001                  20 bp    DNA     linear   BCT 01-JAN-2000";
const std::string locusB = "LOCUS       AB000002                  30 bp    DNA     linear   BCT 01-JAN-2000";

// Two entries holding gaattc once (at 3) and twice (at 1 and 7).
const std::vector<std::string> twoEntries = {
    locusA,
    "DEFINITION  First test entry.",
    "FEATURES             Location/Qualifiers",
    "     source          1..20",
    "ORIGIN      ",
    "        1 ttgaattcaa aaaaaaaaaa",
    "//",
    locusB,
    "DEFINITION  Second test entry.",
    "ORIGIN",
    "        1 gaattcgaat tcaaaaaaaa cccccccccc",
    "//",
};

// Equal bytes, or where the two first differ, with 100 bytes of each on either side.
testing::AssertionResult sameBytes(const std::string& found, const std::string& expected)
{
    if (found == expected) {
        return testing::AssertionSuccess();
    }
    // The form of mismatch with both ends given stops at the shorter string, so when one text is
    // the beginning of the other the reported byte is the shorter length. The position is
    // therefore inside or at the end of both, and both substr calls below are valid.
    const auto at = std::mismatch(found.begin(), found.end(), expected.begin(), expected.end());
    const std::size_t from = static_cast<std::size_t>(std::max<std::ptrdiff_t>(at.first - found.begin() - 100, 0));
    return testing::AssertionFailure() << "differs at byte " << (at.first - found.begin()) << ": found ..."
                                       << found.substr(from, 200) << "... expected ..." << expected.substr(from, 200)
                                       << "...";
}

TEST(FlatFileSearch, TwoEntriesGiveNineLines)
{
    // Written out as plain text rather than built with hit and joined, so that a mistake in those
    // helpers cannot hide a wrong output format.
    const std::string expected = "LOCUS       AB000001                  20 bp    DNA     linear   BCT 01-JAN-2000\r\n"
                                 "3\r\n \r\n"
                                 "LOCUS       AB000002                  30 bp    DNA     linear   BCT 01-JAN-2000\r\n"
                                 "1\r\n \r\n"
                                 "LOCUS       AB000002                  30 bp    DNA     linear   BCT 01-JAN-2000\r\n"
                                 "7\r\n \r\n";
    FlatFileSearchReport report;
    EXPECT_EQ(searchText(joined(twoEntries), "gaattc", 1u << 20, &report), expected);
    EXPECT_EQ(report.entriesSearched, 2u);
    EXPECT_EQ(report.matches, 3u);
    EXPECT_EQ(report.bytesRead, joined(twoEntries).size());
}

TEST(FlatFileSearch, EntryRules)
{
    // Its 81st character completes gaattc: a sequence line counts whole.
    const std::string hundred = std::string(75, 'c') + "gaattc" + std::string(19, 'g');
    std::vector<std::string> longEntry = {locusA, "ORIGIN"};
    for (int i = 0; i < 240; ++i) {
        // The match on index 230, the 231st line, starts after 230 * 60 + 54 = 13854 letters, so
        // it is reported at 13855. The ones on the 232nd line and on the last line lie past the
        // line limit and must not appear, while the next entry must still be found.
        longEntry.push_back(i == 230 ? std::string(54, 'a') + "gaattc" : i == 231 ? "gaattc" : std::string(60, 'a'));
    }
    longEntry.push_back("gaattc");
    longEntry.push_back("//");
    longEntry.push_back(locusB);
    longEntry.push_back("ORIGIN");
    longEntry.push_back("gaattc");
    longEntry.push_back("//");

    // Positions count kept letters, not columns. In "ga-eattc" the dash and the e vanish, so it
    // matches as gaattc at 7, right after the six letters before it. In the row on letters past
    // 80, the first line gives 78 + 5 = 83 letters and the next match starts at 84; a reader that
    // stopped at 80 would say 81. In the row on one very long line the match at 13991 ends at
    // 13996, inside the cap, and the second starts at 20001, outside it.
    const struct {
        const char* name;
        std::string file;
        std::string pattern;
        std::vector<std::string> expected;
    } rows[] = {
        {"release header skipped",
         joined(concat({{"GBBCT1.SEQ          Genetic Sequence Data Bank", "ORIGIN", "gaattc", "//", ""}, twoEntries})),
         "gaattc", concat({hit(locusA, 3), hit(locusB, 1), hit(locusB, 7)})},
        {"too few blanks or leading blanks start no entry",
         joined({"LOCUS      X1", "ORIGIN", "gaattc", "//", " LOCUS       X2", "ORIGIN", "gaattc", "//", locusB,
                 "ORIGIN", "ccgaattc", "//"}),
         "gaattc", hit(locusB, 3)},
        {"entry without ORIGIN ends at its //: the next is searched under its own name",
         joined({locusA, "DEFINITION  no sequence here.", "CONTIG      join(U00096.3:1..60)", "//", locusB, "ORIGIN",
                 "aagaattc", "//", "LOCUS       C3", "ORIGIN", "gaattc", "//"}),
         "gaattc", concat({hit(locusB, 3), hit("LOCUS       C3", 1)})},
        {"entry without ORIGIN or // ends at the next LOCUS line",
         joined({locusA, "CONTIG      join(U00096.3:1..60)", locusB, "ORIGIN", "gaattc", "//"}), "gaattc",
         hit(locusB, 1)},
        {"capitals never found", joined(twoEntries), "GAATTC", {}},
        {"upper-case letters in the file are lower-cased", joined({locusA, "ORIGIN", "  1 GAAttc nnn", "//"}),
         "gaattc", hit(locusA, 1)},
        {"ambiguity letters keep their places, in numbered lines and in others",
         joined({locusA, "ORIGIN", "        1 nnnnnnnnnn aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa rrgaattcaa",
                 "       61 nYgaattc", "       69 ngaattc aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa",
                 "//"}),
         "gaattc", concat({hit(locusA, 53), hit(locusA, 63), hit(locusA, 70)})},
        {"an ambiguity letter matches no base of the pattern", joined({locusA, "ORIGIN", "gaantc gaaNtc gaattc", "//"}),
         "gaattc", hit(locusA, 13)},
        {"letters that are no IUPAC code are dropped", joined({locusA, "ORIGIN", "gaxattc ga-eattc", "//"}), "gaattc",
         concat({hit(locusA, 1), hit(locusA, 7)})},
        {"only letters count: numbers and blanks dropped",
         joined({locusA, "ORIGIN", "        1 aaaaaaaaaa aaaaaaaaaa", "       21 aaaaagaatt caaaaa", "//"}), "gaattc",
         hit(locusA, 26)},
        {"empty pattern lists every position", joined({locusA, "ORIGIN", "acg", "//", locusB, "ORIGIN", "//"}), "",
         concat({hit(locusA, 1), hit(locusA, 2), hit(locusA, 3)})},
        {"line of 100 gives all its letters", joined({locusA, "ORIGIN", hundred, "gg", "//"}), "gaattc",
         hit(locusA, 76)},
        {"letters past 80 come before the next line's",
         joined({locusA, "ORIGIN", hundred.substr(0, 78) + "aattc", "gaattc", "//"}), "gaattc", hit(locusA, 84)},
        {"one line of 20000 letters: its first 14000 are searched",
         joined({locusA, "ORIGIN", std::string(13990, 'a') + "gaattc" + std::string(6004, 'a') + "gaattc", "//"}),
         "gaattc", hit(locusA, 13991)},
        {"a LOCUS line of 100 is written as its first 80",
         joined({locusA + std::string(30, 'x'), "ORIGIN", "gaattc", "//"}), "gaattc",
         hit((locusA + std::string(30, 'x')).substr(0, 80), 1)},
        {"only 231 sequence lines, then skip to //", joined(longEntry), "gaattc",
         concat({hit(locusA, 13855), hit(locusB, 1)})},
        {"Ctrl-Z ends the file", joined({locusA, "ORIGIN", "gaattc", "//", locusB, "ORIGIN", "gaa\x1Attc", "//"}),
         "gaattc", hit(locusA, 1)},
        {"Ctrl-Z opening a header line",
         joined({locusA, "DEFINITION  x", "\x1Ax", "ORIGIN", "gaattc", "//", std::string(100, 'x')}), "gaattc", {}},
        {"Ctrl-Z in the skipped part of a long line",
         joined({locusA, "ORIGIN", "gaattc" + std::string(90, 'x') + "\x1A", "//", locusB, "ORIGIN", "gaattc", "//"}),
         "gaattc", hit(locusA, 1)},
        {"last entry cut before // is still searched", joined({locusA, "ORIGIN", "ccgaattc"}), "gaattc",
         hit(locusA, 3)},
        {"last entry cut, no final line end", joined({locusA, "ORIGIN"}) + "ccgaattc", "gaattc", hit(locusA, 3)},
        {"end after empty lines", joined(concat({twoEntries, {"", "", ""}})), "gaattc",
         concat({hit(locusA, 3), hit(locusB, 1), hit(locusB, 7)})},
        {"end without final line end", joined(twoEntries).substr(0, joined(twoEntries).size() - 2), "gaattc",
         concat({hit(locusA, 3), hit(locusB, 1), hit(locusB, 7)})},
        {"end inside a header", joined({locusA, "ORIGIN", "gaattc", "//", locusB, "DEFINITION"}), "gaattc",
         hit(locusA, 1)},
        {"a lone LOCUS line at the end", joined({locusA}), "", {}},
        {"empty file", "", "", {}},
        {"no entries at all", joined({"ORIGIN", "gaattc", "//"}), "gaattc", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(searchText(row.file, row.pattern), joined(row.expected));
        // Seven bytes is less than the twelve of the LOCUS prefix, so even recognising the start
        // of an entry needs text carried over from one block to the next.
        EXPECT_EQ(searchText(row.file, row.pattern, 7), joined(row.expected));
        // Holding the reference to the same hand-made rows is what lets the random tests below
        // take its output as the expected one.
        EXPECT_EQ(referenceSearch(row.file, row.pattern), joined(row.expected));
    }
}

// Entries with letters that the search does not read are counted, so the user
// can be told; with whole entries nothing is left unread.
TEST(FlatFileSearch, EntriesCutShortAreCounted)
{
    // Wraps sequence lines into a complete entry; passing false for end leaves out the closing //
    // so that the file stops inside the sequence.
    auto entry = [](std::vector<std::string> sequence, bool end = true) {
        std::vector<std::string> lines = {locusA, "ORIGIN"};
        lines.insert(lines.end(), sequence.begin(), sequence.end());
        if (end) {
            lines.push_back("//");
        }
        return lines;
    };
    auto repeated = [](int count, const std::string& line) { return std::vector<std::string>(count, line); };
    const std::string sixty(60, 'a');
    // The same line number is repeated on each copy of this line. That does no harm, as numbers in
    // the file are dropped and play no part in counting positions.
    const std::string forty = "        1 " + std::string(10, 'a') + " " + std::string(10, 'c') + " " +
                              std::string(10, 'g') + " " + std::string(10, 't');
    const std::string eighty(80, 'n');
    using Bases = analysis::CutEntryBases;
    // The expected bases map a searched length to the number of entries cut there. Line limit and
    // letter cap compete: 231 lines of 40 letters give 9240 and of 60 give 13860, but with 80
    // letters the cap of 14000 is reached after 175 lines. An entry counts as cut only if letters
    // were left unread, so exactly 14000 letters, or a 232nd line holding just digits and dots,
    // count as nothing lost.
    const struct {
        const char* name;
        std::string file;
        std::uint64_t cut;
        Bases bases; // the bases each cut entry was searched over
    } rows[] = {
        {"400 sequence lines", joined(entry(repeated(400, sixty))), 1, {{13860, 1}}},
        {"231 lines then //", joined(entry(repeated(231, sixty))), 0, {}},
        {"a 232nd line without letters", joined(entry(concat({repeated(231, sixty), {"  12 ..."}}))), 0, {}},
        {"letters two lines past the limit",
         joined(entry(concat({repeated(231, sixty), {"        ", "   13861 a"}}))), 1, {{13860, 1}}},
        {"one line of 20000 letters", joined(entry({std::string(20000, 'c')})), 1, {{14000, 1}}},
        {"one line of exactly 14000 letters", joined(entry({std::string(14000, 'c')})), 0, {}},
        {"cut entry at the end of the file without //", joined(entry(repeated(300, sixty), false)), 1, {{13860, 1}}},
        {"two cut entries and a short one",
         joined(concat({entry(repeated(300, sixty)), entry({"acgt"}), entry(repeated(232, sixty))})), 2,
         {{13860, 2}}},
        {"lines of 40 letters: 231 of them", joined(entry(repeated(300, forty))), 1, {{9240, 1}}},
        {"lines of 80 letters: the first 14000", joined(entry(repeated(300, eighty))), 1, {{14000, 1}}},
        {"entries of 40, 60 and 80 letters a line",
         joined(concat({entry(repeated(240, forty)), entry(repeated(240, sixty)), entry(repeated(240, eighty)),
                        entry(repeated(250, forty))})),
         4, {{9240, 2}, {13860, 1}, {14000, 1}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const std::size_t block : {7u, 1u << 20}) {
            FlatFileSearchReport report;
            // No kept letter is an x, so this pattern can never match and the run serves only to
            // fill the report.
            searchText(row.file, "x", block, &report);
            EXPECT_EQ(report.entriesCut, row.cut);
            EXPECT_EQ(report.cutEntryBases, row.bases);
            // The same file is scanned again from a fresh stream, now without the limits, where no
            // entry may be reported as cut.
            std::istringstream in(row.file);
            FlatFileSearchOptions whole;
            whole.blockSize = block;
            whole.wholeEntries = true;
            const auto wholeReport =
                analysis::scanFlatFile(in, "x", [](std::string_view, std::span<const analysis::FlatFilePosition>) { return true; }, whole);
            EXPECT_EQ(wholeReport.entriesCut, 0u);
            EXPECT_TRUE(wholeReport.cutEntryBases.empty());
        }
    }
}

// The note gives the bases each cut entry was really searched over.
TEST(FlatFileSearch, TheNoteOnCutEntriesGivesTheBasesSearched)
{
    using Bases = analysis::CutEntryBases;
    // Lengths are listed from the largest down, each with its number of entries, and that number
    // is left out when there is just one length. Four lengths are still listed singly. With six,
    // the three largest are named and the rest share a range: 120, 5000 and 8000 stand for 1 + 3 +
    // 1 = 5 entries, written as "120 to 8000 (5)". The leading total is the sum over all lengths,
    // here 9.
    const struct {
        Bases cut;
        std::string note;
    } rows[] = {
        {{}, ""},
        {{{13860, 1}}, "1 entry was searched over its first 13860 bases only."},
        {{{9240, 1}}, "1 entry was searched over its first 9240 bases only."},
        {{{13860, 3}}, "3 entries were searched over their first 13860 bases only."},
        {{{9240, 1}, {14000, 1}}, "2 entries were searched over their first 14000 (1) or 9240 (1) bases only."},
        {{{9240, 2}, {13860, 1}, {14000, 4}},
         "7 entries were searched over their first 14000 (4), 13860 (1) or 9240 (2) bases only."},
        {{{120, 1}, {5000, 3}, {8000, 1}, {9240, 1}, {13860, 2}, {14000, 1}},
         "9 entries were searched over their first 14000 (1), 13860 (2), 9240 (1) or 120 to 8000 (5) bases only."},
        {{{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         "4 entries were searched over their first 3 (1), 2 (1), 1 (1) or 0 (1) bases only."},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(analysis::entriesCutMessage(row.cut), row.note);
    }
}

// --whole-entries: every base of an entry of any length, positions counted over
// the whole entry, matches across line ends and across the search's chunks.
TEST(FlatFileSearch, WholeEntriesFindEveryMatch)
{
    // A fixed seed, and the remainder taken directly instead of through a library distribution,
    // give the same bases on each run and platform, so a failure can be repeated.
    std::mt19937 random(14);
    const std::string pattern = "gaattcgg";
    // The length of 7 is one letter short of the pattern: the first entry then has no match at
    // all, and only the small entry after it may be reported.
    for (const int length : {100000, 65536 + 3, 7}) {
        SCOPED_TRACE(length);
        std::string bases(static_cast<std::size_t>(length), 'a');
        for (char& c : bases) {
            c = "acgt"[random() % 4];
        }
        // Planted across line ends of 60 and at both ends of the entry.
        std::vector<std::size_t> planted;
        // The first copy covers offsets 57 to 64 and so crosses the line end at 60. The step comes
        // to 8545, which is no multiple of 60, so later copies start at other columns, the next
        // one at 8602, column 22 counted from 0.
        for (std::size_t at = 57; at + pattern.size() <= bases.size(); at += 997 * 60 / 7) {
            planted.push_back(at);
        }
        planted.push_back(0);
        // Taking the smaller size keeps the unsigned subtraction from wrapping when the entry is
        // shorter than the pattern; for 7 letters it gives offset 0.
        planted.push_back(bases.size() - std::min(bases.size(), pattern.size()));
        for (const std::size_t at : planted) {
            // Removes and inserts the same number of letters, so the length stays as chosen. For
            // the entry of 7 letters just the first 7 of the pattern are put in.
            bases.replace(at, std::min(pattern.size(), bases.size() - at), pattern.substr(0, bases.size() - at));
        }
        std::string expected;
        // Every match is looked for, not just the planted ones, since random bases can form the
        // pattern by chance. The bound is written as a sum because a subtraction would wrap for
        // the short entry.
        for (std::size_t j = 0; j + pattern.size() <= bases.size(); ++j) {
            if (bases.compare(j, pattern.size(), pattern) == 0) {
                expected += "LOCUS       BIG\r\n" + std::to_string(j + 1) + "\r\n \r\n";
            }
        }
        // Numbered lines of 60, as NCBI writes them, and a last irregular one.
        std::vector<std::string> lines = {"LOCUS       BIG", "ORIGIN"};
        for (std::size_t i = 0; i < bases.size(); i += 60) {
            std::string line = std::to_string(i + 1);
            // Pads the number on the left to nine columns. The largest here has six digits, so the
            // width left over cannot go below zero.
            line.insert(0, 9 - line.size(), ' ');
            for (std::size_t g = i; g < std::min(i + 60, bases.size()); g += 10) {
                line += ' ' + bases.substr(g, std::min<std::size_t>(10, bases.size() - g));
            }
            lines.push_back(line);
        }
        lines.push_back("//");
        lines.push_back("LOCUS       SMALL");
        lines.push_back("ORIGIN");
        lines.push_back("  1 " + pattern);
        lines.push_back("//");
        expected += "LOCUS       SMALL\r\n1\r\n \r\n";
        const std::string file = joined(lines);
        // A full numbered line is 9 + 6 * 11 = 75 characters, so blocks of 61 can never hold one
        // whole, while the largest block takes in the complete file at once.
        for (const std::size_t block : {61u, 4096u, 1u << 20}) {
            std::istringstream in(file);
            std::ostringstream out;
            FlatFileSearchOptions options;
            options.blockSize = block;
            options.wholeEntries = true;
            const auto report = analysis::writeFlatFileSearch(in, pattern, out, options);
            EXPECT_TRUE(report.ok());
            EXPECT_EQ(out.str(), expected);
        }
        // The same bases as one line each: the chunks split lines too.
        const std::string oneLine = joined({"LOCUS       BIG", "ORIGIN", bases, "//", "LOCUS       SMALL", "ORIGIN",
                                            "  1 " + pattern, "//"});
        std::istringstream in(oneLine);
        std::ostringstream out;
        FlatFileSearchOptions options;
        // Far smaller than the long line, so the entry's bases arrive over many blocks with no
        // line end to mark a stopping place. The output must still equal that of the numbered
        // form.
        options.blockSize = 1000;
        options.wholeEntries = true;
        analysis::writeFlatFileSearch(in, pattern, out, options);
        EXPECT_EQ(out.str(), expected);
    }
}

TEST(FlatFileSearch, LineEnds)
{
    // One expected text serves all three kinds of line end, because the output is written with CR
    // LF whatever the input uses.
    const std::string expected = joined(concat({hit(locusA, 3), hit(locusB, 1), hit(locusB, 7)}));
    const struct {
        const char* name;
        std::string lineEnd;
    } rows[] = {{"CR LF", "\r\n"}, {"LF only", "\n"}, {"CR only", "\r"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Blocks of one byte split each CR from its LF, and the search must not take the pair for
        // two line ends.
        for (const std::size_t block : {1u, 2u, 81u, 1u << 20}) {
            EXPECT_EQ(searchText(joined(twoEntries, row.lineEnd), "gaattc", block), expected);
        }
    }
    // A CR followed by a LF is one line end; LF CR is two, with an empty line between.
    const std::string mixed = locusA + "\n\rORIGIN\r\n\r\naa\ngaattc\r//\r\n";
    EXPECT_EQ(searchText(mixed, "gaattc"), joined(hit(locusA, 3)));
}

TEST(FlatFileSearch, LetterCapIs14000)
{
    std::vector<std::string> lines = {locusA, "ORIGIN"};
    // 175 lines of 80 fill the cap exactly, 175 * 80 = 14000. The line of c that follows must
    // leave no trace, which the search for c at the end of this part confirms.
    for (int i = 0; i < 175; ++i) {
        lines.push_back(std::string(80, 'g'));
    }
    lines.push_back(std::string(80, 'c'));
    lines.push_back("//");
    std::istringstream in(joined(lines));
    std::vector<int> found;
    workspace::SequenceBuffer work;
    FlatFileSearchOptions options;
    options.work = &work;
    const auto report = analysis::scanFlatFile(
        in, "gg",
        [&](std::string_view, std::span<const analysis::FlatFilePosition> positions) {
            // The span only refers to the positions and owns nothing, so they are copied to remain
            // usable after the callback returns.
            found.assign(positions.begin(), positions.end());
            return true;
        },
        options);
    EXPECT_TRUE(report.ok());
    // A pattern of two letters fits at 14000 - 1 = 13999 places, the last one covering letters
    // 13999 and 14000.
    ASSERT_EQ(found.size(), 13999u);
    EXPECT_EQ(found.back(), 13999);
    EXPECT_EQ(work.sequence(), std::string(14000, 'g'));
    EXPECT_EQ(searchText(joined(lines), "c"), "");

    // Numbered lines of 60 that fill the buffer to the last cell and then
    // find it full.
    lines.resize(2 + 160);
    for (int i = 160; i < 200; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%9d", i * 60 + 1);
        lines.push_back(number + std::string(" cccccccccc cccccccccc cccccccccc cccccccccc cccccccccc cccccccccc"));
    }
    lines.push_back("//");
    std::istringstream numbered(joined(lines, "\n"));
    analysis::scanFlatFile(numbered, "x", [](std::string_view, std::span<const analysis::FlatFilePosition>) { return true; }, options);
    EXPECT_EQ(work.sequence(), std::string(12800, 'g') + std::string(1200, 'c'));
}

TEST(FlatFileSearch, WorkBufferHoldsTheLastEntryBlankFilled)
{
    std::istringstream in(joined({locusA, "ORIGIN", std::string(70, 'a'), "//", locusB, "ORIGIN", "ac gt", "//"}));
    workspace::SequenceBuffer work;
    // Fills the buffer with a letter that occurs in neither entry. The first entry is longer than
    // the second, so anything left over from the filling or from the first entry would make the
    // comparison fail.
    work.assign(std::string(14000, 'u'));
    FlatFileSearchOptions options;
    options.work = &work;
    analysis::scanFlatFile(in, "x", [](std::string_view, std::span<const analysis::FlatFilePosition>) { return true; }, options);
    workspace::SequenceBuffer expected;
    expected.assign("acgt");
    EXPECT_EQ(work, expected);
}

// Every byte value but the line ends and Ctrl-Z, on sequence lines of 80 and
// shorter: exactly the letters a c g t u and the IUPAC ambiguity letters b d h
// k m n r s v w y in either case are kept, lower-cased, in their order.
TEST(FlatFileSearch, KeepsExactlyTheSequenceAndAmbiguityLetters)
{
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        // These three bytes would end the line or the file instead of being read as part of a
        // sequence line.
        if (b != '\r' && b != '\n' && b != 0x1A) {
            bytes += static_cast<char>(b);
        }
    }
    std::vector<std::string> lines = {locusA, "ORIGIN"};
    std::string expected;
    // The passes take 4 + 4 + 15 + 4 + 253 = 280 lines, which is over the limit of 231. Nothing
    // expected is lost by that: in the last pass, one byte a line, the highest letter y is on the
    // 119th line, number 146 overall. A further pass or another order of widths could push letters
    // past the limit.
    for (const std::size_t width : {80u, 75u, 17u, 64u, 1u}) {
        for (std::size_t at = 0; at < bytes.size(); at += width) {
            lines.push_back(bytes.substr(at, width));
        }
    }
    for (std::size_t i = 2; i < lines.size(); ++i) {
        for (const char c : lines[i]) {
            if (const char image = testsupport::referenceGeneLetter(c)) {
                expected += image;
            }
        }
    }
    lines.push_back("//");
    // Five sequence letters and eleven ambiguity letters in two cases make 32 for each of the five
    // passes. Checking this first keeps a fault in the reference from passing as agreement.
    ASSERT_EQ(expected.size(), 32u * 5u);
    std::istringstream in(joined(lines));
    workspace::SequenceBuffer work;
    FlatFileSearchOptions options;
    options.work = &work;
    analysis::scanFlatFile(in, "x", [](std::string_view, std::span<const analysis::FlatFilePosition>) { return true; }, options);
    EXPECT_EQ(work.sequence(), expected);
}

// Random files of valid and broken entries, odd line ends, long lines and
// over-long entries, read through block sizes that cut lines everywhere.
std::string randomFlatFile(std::mt19937& random)
{
    // Gives 0 to n - 1, so n must be above zero. Tests such as pick(20) == 0 therefore come true
    // about once in twenty.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* const ends[] = {"\r\n", "\n", "\r"};
    const std::string lineEnd = ends[pick(3)];
    const std::string letters = "acgtuACGTnNrYxe 0123456789";
    auto randomLetters = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            // One character in four is drawn from the whole set, with capitals, digits, blanks and
            // letters that get dropped; the others come from its first four, acgt. Matches stay
            // frequent that way.
            s += letters[static_cast<std::size_t>(pick(pick(4) == 0 ? static_cast<int>(letters.size()) : 4))];
        }
        return s;
    };
    std::string file;
    auto add = [&](const std::string& line) {
        file += line;
        // About one line in twenty gets a line end drawn afresh, so a file may mix kinds. A line
        // ended by CR may then be followed by an empty line ended by LF, which reads as one CR LF.
        file += pick(20) == 0 ? std::string(ends[pick(3)]) : lineEnd;
    };
    if (pick(2) == 0) {
        add("GBBCT1.SEQ          Genetic Sequence Data Bank");
        add("");
    }
    const int entries = 1 + pick(8);
    for (int e = 0; e < entries; ++e) {
        // Kind 0 has a LOCUS line with too few blanks, kind 1 has no ORIGIN, and kind 2 lacks the
        // closing // when it is the last entry. The other kinds are well formed. A proper LOCUS
        // line is 15 to 94 characters long, so some are cut at 80 and lose their final x.
        const int kind = pick(10);
        add(kind == 0 ? "LOCUS      SHORT" : "LOCUS       E" + std::to_string(e) + std::string(static_cast<std::size_t>(pick(80)), ' ') + "x");
        add("DEFINITION  entry " + std::to_string(e) + ".");
        add("FEATURES             Location/Qualifiers");
        add("                     /note=\"" + randomLetters(pick(120)) + "\"");
        if (kind != 1) {
            add(pick(2) == 0 ? "ORIGIN" : "ORIGIN      ");
        }
        // One entry in five has 220 to 249 lines, on both sides of the 231 that are searched.
        const int lineCount = pick(5) == 0 ? 220 + pick(30) : pick(40);
        for (int i = 0; i < lineCount; ++i) {
            add(pick(10) == 0 ? randomLetters(60 + pick(60)) : std::to_string(i * 60 + 1) + " " + randomLetters(60));
        }
        if (kind != 2 || e + 1 < entries) {
            add("//");
        }
    }
    if (pick(3) == 0) {
        file += randomLetters(pick(20));
    }
    if (pick(4) == 0) {
        // Ctrl-Z ends the file wherever it lands, be it in a header, a sequence line or between a
        // CR and its LF. The file has at least one entry, so the range given to pick is never
        // empty.
        file.insert(static_cast<std::size_t>(pick(static_cast<int>(file.size()))), "\x1A");
    }
    return file;
}

TEST(FlatFileSearch, MatchesReferenceOnRandomFiles)
{
    std::mt19937 random(20240611);
    // GAT can never be found because the letters are compared in lower case, and the empty pattern
    // lists every kept letter, which shows a single lost or extra one at once.
    const std::string patterns[] = {"gat", "a", "", "acgtac", "GAT", "uu"};
    for (int round = 0; round < 40; ++round) {
        const std::string file = randomFlatFile(random);
        const std::string& pattern = patterns[static_cast<std::size_t>(round) % std::size(patterns)];
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string expected = referenceSearch(file, pattern);
        for (const std::size_t block : {1u, 3u, 80u, 81u, 4096u, 1u << 20}) {
            SCOPED_TRACE("block " + std::to_string(block));
            const std::string found = searchText(file, pattern, block);
            // Stops at the first block size that fails, as later ones would mostly repeat a long
            // difference; the traces name the round and the block.
            ASSERT_TRUE(sameBytes(found, expected));
        }
    }
}

// Files in the usual GenBank shape (numbered lines of six groups of ten, long
// headers) with a few lines broken in every way a fast reader of that shape
// could get wrong: a byte changed anywhere in the line or its line end, a line
// starting with //, one character more or less, and entries at the line limit
// or the letter cap.
std::string randomNumberedFlatFile(std::mt19937& random)
{
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* const ends[] = {"\r\n", "\n", "\r"};
    const std::string lineEnd = ends[pick(3)];
    // The length is given explicitly and must agree with the 17 used in the draws below. CR, LF
    // and Ctrl-Z are among these bytes, so a single changed byte can split a line or end the file.
    const std::string oddBytes = std::string("nNAGTUc /\t0x\r\n\x1A\x80\xC3", 17);
    auto bases = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += pick(16) == 0 ? "nrykmswbdhvN"[pick(12)] : "acgt"[pick(4)];
        }
        return s;
    };
    // Some files are broken often, some rarely, so that long runs of good lines
    // meet the line limit and the letter cap.
    const int breakOneIn = std::array{8, 60, 1000}[static_cast<std::size_t>(pick(3))];
    std::string file;
    auto add = [&](std::string line) {
        if (pick(breakOneIn) == 0) {
            const int how = pick(4);
            // Ranges up to one past the line's size, so a change can also fall behind the last
            // character. Inserting and erasing pull the place back into the line, while the last
            // two branches use it to choose between the line and its line end.
            const auto at = static_cast<std::size_t>(pick(static_cast<int>(line.size()) + 2));
            if (how == 0) {
                line.insert(std::min(at, line.size()), 1, oddBytes[static_cast<std::size_t>(pick(17))]);
            } else if (how == 1 && !line.empty()) {
                line.erase(std::min(at, line.size() - 1), 1);
            } else if (how == 2) {
                line.replace(0, std::min<std::size_t>(2, line.size()), "//");
            } else if (at < line.size()) {
                line[at] = oddBytes[static_cast<std::size_t>(pick(17))];
            } else {
                // Here the line end itself is replaced by an odd byte. Unless that byte is a CR or
                // LF, the next line runs on from this one and makes one long line.
                file += line + oddBytes[static_cast<std::size_t>(pick(17))];
                return;
            }
        }
        file += line;
        file += pick(2 * breakOneIn) == 0 ? std::string(ends[pick(3)]) : lineEnd;
    };
    auto numbered = [&](int first, const std::string& letters) {
        char number[16];
        std::snprintf(number, sizeof number, "%9d", first);
        std::string line = number;
        for (std::size_t group = 0; group < letters.size(); group += 10) {
            line += ' ';
            line += letters.substr(group, 10);
        }
        return line;
    };
    const int entries = 1 + pick(6);
    for (int e = 0; e < entries; ++e) {
        add("LOCUS       HX" + std::to_string(e) + "               13509 bp    DNA     linear   BCT 05-MAR-2021");
        const int headerLines = pick(40);
        for (int i = 0; i < headerLines; ++i) {
            // The last three change where the entry's letters begin or end.
            const char* const headers[] = {"DEFINITION  Synechocystis sp. PCC 6803 strain HX1 genomic region.",
                                           "                     /translation=\"MCYPKLTEQADCDTMQHFETRPLRWTIEVQEHPMGLGEEGWLCF",
                                           "", "     gene            169..1232", "\tORIGIN", "LOCUS      HX9",
                                           "ORIGINAL", "//"};
            // Usually drawn from the first six headers, none of which starts or ends a sequence.
            // One time in a hundred the last two can come up as well: ORIGINAL opens the sequence
            // early, and // closes the entry before its ORIGIN. One header in eight is a run of 80
            // to 119 characters.
            add(pick(8) == 0 ? std::string(static_cast<std::size_t>(80 + pick(40)), 'x')
                             : headers[pick(pick(100) == 0 ? 8 : 6)]);
        }
        add("ORIGIN      ");
        // Near the line limit (with letters 1 to 6 lines short of the cap
        // after long lines of 80 letters), or short.
        const int kind = pick(3);
        // Kinds 0 and 1 have 228 to 235 lines, around the limit of 231. In kind 1 the first 160 to
        // 179 lines carry 80 letters, 12800 to 14320 in all, so the letter cap is reached before
        // or soon after the numbered lines begin.
        const int lineCount = kind < 2 ? 228 + pick(8) : pick(60);
        const int longLines = kind == 1 ? 160 + pick(20) : 0;
        const bool partialLast = pick(2) == 0;
        for (int i = 0; i < lineCount; ++i) {
            add(i < longLines ? bases(80)
                              : numbered(i * 60 + 1, bases(partialLast && i + 1 == lineCount ? 1 + pick(59) : 60)));
        }
        // Without the // the sequence does not end at the next LOCUS line: that line and its
        // headers are read as more sequence, until a // or the line limit.
        if (pick(8) != 0) {
            add("//");
        }
    }
    return file;
}

TEST(FlatFileSearch, NumberedLinesMatchReference)
{
    std::mt19937 random(20240612);
    const std::string patterns[] = {"gaattc", "a", "", "cgtacg", "acgtacgtacgtacgtacgtacgtacgtacgtacgtacgtacgt"};
    for (int round = 0; round < 30; ++round) {
        const std::string file = randomNumberedFlatFile(random);
        const std::string& pattern = patterns[static_cast<std::size_t>(round) % std::size(patterns)];
        SCOPED_TRACE("round " + std::to_string(round));
        // Worked out once for each file, since the reference knows no blocks; each block size must
        // then give these same bytes.
        const std::string expected = referenceSearch(file, pattern);
        // Over the rounds, block ends fall at every place in a line.
        const auto step = static_cast<std::size_t>(round);
        // The remainder applies to the product, so the middle sizes run over 97 to 176 and 180 to
        // 259. Round 12 gives 97 + 84 % 80 = 101 and 180 + 156 % 80 = 256. As 7 and 13 share no
        // factor with 80, no size comes back within the 30 rounds.
        for (const std::size_t block : {std::size_t{1}, 97 + 7 * step % 80, 180 + 13 * step % 80, std::size_t{4093},
                                        std::size_t{1} << 20}) {
            SCOPED_TRACE("block " + std::to_string(block));
            const std::string found = searchText(file, pattern, block);
            ASSERT_TRUE(sameBytes(found, expected));
        }
    }
}

// Block ends at every place in long header lines and in numbered lines, with
// each kind of line end: the fast readers must leave a line cut by the block
// end, or a CR whose LF is in the next block, to the line reader.
TEST(FlatFileSearch, NumberedLinesCutEverywhere)
{
    // The loop variable is a std::string so that the comparisons below look at the characters;
    // with plain pointers they would compare addresses.
    for (const std::string lineEnd : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(lineEnd == "\n" ? "LF" : lineEnd == "\r" ? "CR" : "CR LF");
        std::vector<std::string> lines;
        for (int e = 0; e < 2; ++e) {
            lines.push_back("LOCUS       HX" + std::to_string(e));
            for (std::size_t length = 70; length < 100; ++length) {
                lines.push_back(std::string(length, 'x'));
            }
            lines.push_back("ORIGIN");
            // Four lines more than are searched, so the skip to // is also tried at each block
            // size. Each line holds tga once, in its last three letters, and none arises across
            // two lines.
            for (int i = 0; i < 235; ++i) {
                char number[16];
                std::snprintf(number, sizeof number, "%9d", i * 60 + 1);
                lines.push_back(number + std::string(" acgtacgtac gaattcgaat tcaaaaaaaa cccccccccc gggggggggg ttttttttga"));
            }
            lines.push_back("//");
        }
        const std::string file = joined(lines, lineEnd);
        const std::string expected = referenceSearch(file, "tga");
        // Three output lines for each of 2 * 231 hits, 1386 in all. This makes sure the reference
        // really finds something before it is used for comparison.
        ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 3 * 2 * 231); // one hit a line
        // Even the smallest block has room for a whole numbered line of 75 characters and its line
        // end. Each size thus meets both complete lines and lines cut by the block end.
        for (std::size_t block = 90; block < 260; ++block) {
            SCOPED_TRACE("block " + std::to_string(block));
            ASSERT_EQ(searchText(file, "tga", block), expected);
        }
    }
}

// Holds the content in a file on disk for the tests that need a descriptor. The destructor removes
// the file, so the object has to outlive each opening by path.
class TempFile {
public:
    explicit TempFile(const std::string& content)
    {
        path_ = (std::string(HELIX_BINARY_DIR) + "/flatfile-XXXXXX");
        // Replaces the six X in path_ with a unique ending, in place, so path_ names the real file
        // afterwards. The checks here are EXPECT because ASSERT returns from the function, which a
        // constructor does not allow.
        const int fd = ::mkstemp(path_.data());
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        ::close(fd);
    }
    ~TempFile() { ::unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST(FlatFileSearch, DescriptorWithProgressAndCancel)
{
    std::string file;
    for (int i = 0; i < 200; ++i) {
        file += joined(twoEntries);
    }
    TempFile temp(file);
    const int fd = ::open(temp.path().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);

    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    FlatFileSearchOptions options;
    // Smaller than the progress interval and a divisor of it, so block ends fall exactly on 10000
    // and 20000 and the byte counts below can be checked for equality.
    options.blockSize = 1000;
    options.progressInterval = 10000;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        calls.emplace_back(done, total);
        return true;
    };
    std::ostringstream out;
    const auto report = analysis::writeFlatFileSearch(fd, "gaattc", out, options);
    EXPECT_TRUE(report.ok());
    // 200 copies of the two entries with three hits each. The text is also compared with that of
    // the stream form, so both kinds of input must give the same result.
    EXPECT_EQ(report.matches, 600u);
    EXPECT_EQ(out.str(), searchText(file, "gaattc"));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), std::make_pair(std::uint64_t{10000}, std::uint64_t{file.size()}));

    // The same descriptor is used for a second scan, so its offset is set back to the start of the
    // file first.
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    int seen = 0;
    // Allows the first call and refuses the second. With a call every 10000 bytes the scan ends
    // after 20000, and the hits written up to then stay in the output.
    options.progress = [&](std::uint64_t, std::uint64_t) { return ++seen < 2; };
    std::ostringstream cut;
    const auto cancelled = analysis::writeFlatFileSearch(fd, "gaattc", cut, options);
    EXPECT_EQ(cancelled.end, FlatFileSearchEnd::cancelled);
    EXPECT_EQ(cancelled.bytesRead, 20000u);
    EXPECT_LT(cut.str().size(), out.str().size());
    ::close(fd);
}

TEST(FlatFileSearch, FailuresAreReported)
{
    // A directory can be opened for reading, but read on it fails with EISDIR. That gives a read
    // error on a valid descriptor without any special setup.
    const int dir = ::open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    std::ostringstream out;
    const auto unreadable = analysis::writeFlatFileSearch(dir, "a", out);
    EXPECT_EQ(unreadable.end, FlatFileSearchEnd::readFailed);
    EXPECT_EQ(unreadable.errorNumber, EISDIR);
    ::close(dir);

    std::istringstream in(joined(twoEntries));
    std::ostringstream broken;
    // With badbit set, writes to the stream do nothing and raise no exception, so the search has
    // to notice the failure from the stream's state.
    broken.setstate(std::ios::badbit);
    const auto unwritable = analysis::writeFlatFileSearch(in, "gaattc", broken);
    EXPECT_EQ(unwritable.end, FlatFileSearchEnd::outputFailed);
    // The first entry already has a hit to write, so the scan stops there and never gets to search
    // the second.
    EXPECT_EQ(unwritable.entriesSearched, 1u);
}

} // namespace
