#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "genefiles/GenBankEntryReader.h"

namespace {

using io::BlockLineReader;
using genefiles::GenBankEntryReader;

struct Entry {
    std::string locus;
    std::string letters;
    bool cut = false;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
    return out << "{" << entry.locus << ", " << entry.letters << ", cut " << entry.cut << "}";
}

std::vector<Entry> readEntries(const std::string& text, std::size_t blockSize)
{
    std::istringstream in(text);
    const auto source = io::streamSource(in);
    io::BlockLineReader lines(*source, blockSize);
    workspace::SequenceBuffer work;
    GenBankEntryReader entries(lines, work, false);
    std::vector<Entry> found;
    while (entries.nextEntry()) {
        Entry entry{std::string(entries.locusLine()), std::string(entries.letters())};
        entry.cut = entries.finishEntry();
        found.push_back(entry);
    }
    return found;
}

// A sequence line of the usual numbered shape holding `letters` (60 of them).
std::string numbered(int number, const std::string& letters)
{
    std::string line = std::to_string(number);
    line.insert(0, 9 - line.size(), ' ');
    for (std::size_t i = 0; i < letters.size(); i += 10) {
        line += " " + letters.substr(i, 10);
    }
    return line + "\n";
}

TEST(GenBankEntryReader, EntriesOneAtATime)
{
    const std::string a = "LOCUS       A";
    const std::string b = "LOCUS       B";
    struct Case {
        std::string text;
        std::vector<Entry> entries;
    };
    const std::vector<Case> cases = {
        {"", {}},
        // Ambiguity letters keep their places; x, no IUPAC code, is dropped.
        {"release header\n" + a + "\nFEATURES x\nORIGIN\n  1 acgu NN xX tT\n//\n" + b + "\r\nORIGIN\r\n1 GGG\r\n//\r\n",
         {{a, "acgunntt"}, {b, "ggg"}}},
        // No ORIGIN: the entry ends at its "//" (or at the next LOCUS line) with no letters,
        // and the next one is read under its own LOCUS line.
        {a + "\n1 aaaa\n//\n" + b + "\nORIGIN\n1 cc\n//\n", {{a, ""}, {b, "cc"}}},
        {a + "\nCONTIG      join(X:1..4)\n" + b + "\nORIGIN\n1 cc\n//\n", {{a, ""}, {b, "cc"}}},
        {b + "\nORIGIN\n1 gg\n//\n" + a + "\nCONTIG x\n//\n" + b + "\nORIGIN\n1 tt\n//\n",
         {{b, "gg"}, {a, ""}, {b, "tt"}}},
        // A last entry cut off before its "//" still counts; a LOCUS line that is the last line does not.
        {a + "\nORIGIN\n1 acg", {{a, "acg"}}},
        {a + "\nORIGIN\n1 ac\n//\n" + b, {{a, "ac"}}},
        // LOCUS needs its seven blanks; lines outside entries are skipped.
        {"LOCUS      X\nORIGIN\n1 aa\n//\n", {}},
        // The text ends at a Ctrl-Z.
        {a + "\nORIGIN\n1 ac\x1a" "gt\n//\n", {{a, "ac"}}},
    };
    for (const std::size_t blockSize : {1, 7, 4096}) {
        for (const Case& c : cases) {
            EXPECT_EQ(readEntries(c.text, blockSize), c.entries) << "block size " << blockSize << ": " << c.text;
        }
    }
}

TEST(GenBankEntryReader, LettersStopAtTheLineLimitAnd14000)
{
    const std::string sixty(60, 'a');
    std::string lines;
    for (int n = 1; n <= 231; ++n) {
        lines += numbered(n, sixty);
    }
    const std::string locus = "LOCUS       L";
    // 231 lines of 60: 13860 letters. A 232nd line with letters makes the entry cut; one without does not.
    const auto entries = readEntries(locus + "\nORIGIN\n" + lines + numbered(232, std::string(60, 'c')) + "//\n", 1 << 16);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].letters, std::string(13860, 'a'));
    EXPECT_TRUE(entries[0].cut);
    const auto plain = readEntries(locus + "\nORIGIN\n" + lines + "       232\n//\n", 1 << 16);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_FALSE(plain[0].cut);
    // One long line: 14000 letters kept, the rest dropped.
    const auto wide = readEntries(locus + "\nORIGIN\n" + std::string(15000, 'g') + "\n//\n", 100);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].letters, std::string(14000, 'g'));
    EXPECT_TRUE(wide[0].cut);
}

// With whole entries every letter comes, in chunks that overlap by the given
// number of letters; the last chunk is the entry's letters().
TEST(GenBankEntryReader, WholeEntriesComeInOverlappingChunks)
{
    std::string all;
    std::string text = "LOCUS       W\nORIGIN\n";
    for (int n = 1; n <= 3000; ++n) {
        std::string sixty;
        for (int i = 0; i < 60; ++i) {
            sixty += "acgt"[(n * 7 + i * i) % 4];
        }
        all += sixty;
        text += numbered(n, sixty);
    }
    text += "//\n";
    constexpr std::size_t overlap = 5;
    std::istringstream in(text);
    const auto source = io::streamSource(in);
    io::BlockLineReader lines(*source, 1000);
    workspace::SequenceBuffer work;
    std::size_t nextBefore = 0;
    std::size_t chunks = 0;
    GenBankEntryReader entries(lines, work, true, overlap, [&](std::string_view letters, std::size_t before) {
        EXPECT_EQ(before, nextBefore);
        EXPECT_EQ(std::string(letters), all.substr(before, letters.size()));
        nextBefore = before + letters.size() - overlap;
        ++chunks;
        return true;
    });
    ASSERT_TRUE(entries.nextEntry());
    EXPECT_GE(chunks, 2u);
    EXPECT_EQ(entries.lettersBefore(), nextBefore);
    EXPECT_EQ(std::string(entries.letters()), all.substr(nextBefore));
    EXPECT_FALSE(entries.finishEntry());
    EXPECT_FALSE(entries.nextEntry());
}

} // namespace
