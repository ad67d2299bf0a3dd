/*
 * Tests three levels of reading bases from a text into a fixed-size gene buffer: the bare letter
 * filter, the import that tells FASTA, GenBank and plain text apart, and the import by path, which
 * also takes gzip. Tables of cases give an input, the buffer's content afterwards and the report
 * of what was kept, dropped or left unread, which report() and cut() build. The message test feeds
 * such built reports to the text functions instead. The filter overwrites only the positions it
 * fills, while the import by path has to blank the buffer, on failure too.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "genefiles/SequenceImport.h"
#include "tests/support/Gzip.h"
#include "tests/support/ImportPrinting.h"
#include "tests/support/TemporaryDirectory.h"

using namespace genefiles;
using namespace testsupport;
using workspace::SequenceBuffer;

namespace {

// Positions count from 1. A start past the capacity gives an empty string, so the tail of a full
// buffer can be asked for as well.
std::string blanksFrom(const SequenceBuffer& b, int first)
{
    std::string rest;
    for (int p = first; p <= SequenceBuffer::capacity; ++p) {
        rest += b.at(p);
    }
    return rest;
}

} // namespace

// The report of a read that stored `stored` bases, the ambiguity letters of
// `kept` among them (each character one letter kept), and dropped the letters
// of `skipped` that are no IUPAC code (each character one letter).
SequenceImport report(std::size_t stored, std::string_view kept = "", std::string_view skipped = "",
                      std::uint64_t records = 0, RecordKind kind = RecordKind::None)
{
    SequenceImport r;
    r.stored = static_cast<int>(stored);
    for (const char c : kept) {
        // Only counts are stored, so the order of the letters is free: "ynnr" gives two n, one r
        // and one y. Each must occur in ambiguityLetters, because find() returns npos for a letter
        // that does not, and that would index far outside the counts.
        ++r.keptAmbiguity[ambiguityLetters.find(c)];
    }
    for (const char c : skipped) {
        ++r.skippedLetters;
        // The index is the distance from 'a', so x counts at 23 and the argument has to be in
        // lower case. The total moves in step with these counts.
        ++r.skippedByLetter[static_cast<std::size_t>(c - 'a')];
    }
    r.furtherRecords = records;
    r.recordKind = kind;
    return r;
}

// The same report, with more than 14000 bases found.
SequenceImport cut(SequenceImport r)
{
    // Sets the flag alone: the capped number of stored bases is what the caller already passed to
    // report().
    r.truncated = true;
    return r;
}

TEST(SequenceFilter, KeepsOnlySequenceLettersInOrder)
{
    // All 20000 characters are letters the filter keeps, so the buffer fills inside the second
    // run: 9999 a, one n and one r leave room for 3999 c. Both ambiguity letters lie before the
    // cut and are counted.
    const std::string long20000 = std::string(9999, 'A') + "Nr" + std::string(9999, 'c');
    // The NUL row passes its length of 8, since a string built from the bare literal would end at
    // the first NUL. "Locus" leaves c, u and s behind, because s is an ambiguity letter: the bare
    // filter knows nothing of headers.
    const struct {
        const char* name;
        std::string input;
        std::string bases;
        SequenceImport expected;
    } cases[] = {
        {"mixed text", "ACGT acgu 12 NNN", "acgtacgunnn", report(11, "nnn")},
        {"100-letter line whole", std::string(100, 'A') + "\r\nc", std::string(100, 'a') + "c", report(101)},
        {"20000-character line with n and r", long20000,
         std::string(9999, 'a') + "nr" + std::string(9999, 'c'), cut(report(14000, "nr"))},
        {"numbered GenBank line", "       61 acgtacgtac gtacgtacgt\r\n", "acgtacgtacgtacgtacgt", report(20)},
        {"header words", "Locus", "cus", report(3, "s", "lo")},
        {"t and u both kept", "tU uT", "tuut", report(4)},
        {"ambiguity letters kept in place, other letters dropped and counted", "nNrRyYxX-*bdhkmsvwBDHKMSVWeQ",
         "nnrryybdhkmsvwbdhkmsvw", report(22, "nnrryybdhkmsvwbdhkmsvw", "xxeq")},
        {"Ctrl-Z ends the text", "ac\x1agt\r\ngg", "ac", report(2)},
        {"LF-only lines", "ac\ngt\n", "acgt", report(4)},
        {"CR-only lines", "ac\rgt\r", "acgt", report(4)},
        {"NUL bytes", std::string("a\0c\0\r\n\0g", 8), "acg", report(3)},
        {"high bytes", "\xc1\xe1" "a\xff", "a", report(1)},
        {"header lines are text here", ">x\r\nac", "ac", report(2, "", "x")},
        {"empty text", "", "", report(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bases = c.bases.substr(0, SequenceBuffer::capacity);
        SequenceBuffer buffer;
        std::istringstream in(c.input);
        const SequenceImport result = keepSequenceLetters(in, buffer);
        EXPECT_EQ(buffer.sequence(), bases);
        SequenceImport expected = c.expected;
        // The lengths decide the flag, whatever the row set: 20000 letters against 14000 stored
        // means truncated, equal lengths mean not.
        expected.truncated = c.bases.size() > bases.size();
        EXPECT_EQ(result, expected);
        // The first position after the bases is one past their number. With 14000 bases the start
        // is 14001 and both sides are empty.
        EXPECT_EQ(blanksFrom(buffer, static_cast<int>(bases.size()) + 1),
                  std::string(SequenceBuffer::capacity - bases.size(), ' '));
    }
}

// The filter writes from position 1 and clears nothing: a and c replace the first two g, the dot
// takes no position, and the last two g stay. A caller that wants no remains of an older gene has
// to blank the buffer first.
TEST(SequenceFilter, LeavesPositionsItDoesNotReach)
{
    SequenceBuffer buffer;
    buffer.assign("gggg");
    std::istringstream in("a.c");
    keepSequenceLetters(in, buffer);
    EXPECT_EQ(buffer.sequence(), "acgg");
}

TEST(SequenceFilter, StopsAtFourteenThousandLetters)
{
    // 14000 letters in lines of 70, alternating a and T.
    std::string full;
    for (int i = 0; i < SequenceBuffer::capacity / 70; ++i) {
        full += std::string(70, i % 2 == 0 ? 'a' : 'T') + "\r\n";
    }
    // A full buffer alone is no cut: only a 14001st sequence letter sets truncated, so x, e and z
    // after 14000 bases count as three skipped letters and nothing more. In the last row the
    // leading x and the zzz make 4. The cut then falls at the a of the next line, whose nnn is no
    // longer counted.
    const struct {
        const char* name;
        std::string input;
        bool truncated;
        bool restLeftUnread;
        std::uint64_t skipped;
    } cases[] = {
        {"exactly 14000", full, false, false, 0},
        {"14000, then only other characters", full + "  12 --- xez\r\n", false, false, 3},
        {"14001", full + "g", true, false, 0},
        {"14001 inside a line", full.substr(0, full.size() - 2) + "gg\r\nrest", true, true, 0},
        {"more letters later, nothing counted past the cut", "x" + full + "zzz\r\nacgtnnn\r\nnever read\r\n", true,
         true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SequenceBuffer buffer;
        std::istringstream in(c.input);
        // The reader is made here so that it can be asked afterwards how far it got. Blocks of 64
        // are shorter than a line of 70 letters with its CR LF, so lines run across blocks.
        TextLineReader lines(in, 64);
        const SequenceImport result = keepSequenceLetters(lines, buffer);
        EXPECT_EQ(result.stored, SequenceBuffer::capacity);
        EXPECT_EQ(result.truncated, c.truncated);
        EXPECT_EQ(result.skippedLetters, c.skipped);
        EXPECT_EQ(buffer.length(), SequenceBuffer::capacity);
        EXPECT_EQ(buffer.at(1), 'a');
        EXPECT_EQ(buffer.at(SequenceBuffer::capacity), 't');
        // Truncated does not imply unread text: in the "14001" row the surplus g is the last
        // character of the input.
        EXPECT_EQ(lines.atEnd(), !c.restLeftUnread);
    }
}

TEST(SequenceImportText, TakesFastaAndGenBankTextsApart)
{
    const std::string upper70(70, 'G');
    const std::string lower70 = std::string(35, 'a') + std::string(35, 't');
    const std::string pax6 = ">pax6 cDNA sequence\r\n" + upper70 + "\r\n" + lower70 + "\r\n";
    // The lines before ORIGIN are full of letters the filter would keep, so a read that starts too
    // early shows in the bases.
    const std::string record = "LOCUS       AB000001     30 bp    DNA     linear   PLN 01-JAN-2020\r\n"
                               "DEFINITION  Test record, with a two-line\r\n"
                               "            definition.\r\n"
                               "FEATURES             Location/Qualifiers\r\n"
                               "     source          1..30\r\n"
                               "ORIGIN      \r\n"
                               "        1 acgtacgtac gtnnacgtac\r\n"
                               "       21 ggggcccctt\r\n"
                               "//\r\n";
    // The 20 and 10 bases of the two numbered lines, without the position numbers and blanks.
    const std::string recordBases = "acgtacgtacgtnnacgtacggggcccctt";
    // This is 100 more than the buffer holds. In its row the nnn after the cut is not counted, but
    // the headers b and c are: this import reads on to count records where the bare filter may
    // stop.
    const std::string big = std::string(14100, 'c');
    // The record count leaves out the first record, so three GenBank copies give 2. Bases before
    // any header already form the first record. A header with nothing under it does too, and the
    // bases of the next record must not be taken in its place.
    const struct {
        const char* name;
        std::string input;
        std::string bases;
        SequenceImport expected;
    } cases[] = {
        {"FASTA header is not bases", pax6, "ggg" + std::string(67, 'g') + lower70, report(140)},
        {"first of three FASTA records", pax6 + ">two\r\nccc\r\n>three\r\nggg\r\n", std::string(70, 'g') + lower70,
         report(140, "", "", 2, RecordKind::Fasta)},
        {"comment lines and a header without line end", ";old style comment\r\nac;gt\r\n;more\r\n>next", "acgt",
         report(4, "", "", 1, RecordKind::Fasta)},
        {"bases before a header make the first record", "acgt\n>rest\nggg\n", "acgt",
         report(4, "", "", 1, RecordKind::Fasta)},
        {"two headers in a row: an empty first record", ">a\n>b\nacgt\n", "", report(0, "", "", 1, RecordKind::Fasta)},
        {"n and r in the bases", ">x\nacnngrt\n", "acnngrt", report(7, "nnr")},
        {"plain text as before", "ACGT acgu 12 NNN", "acgtacgunnn", report(11, "nnn")},
        {"GenBank record: bases after ORIGIN up to //", record, recordBases, report(30, "nn")},
        {"two GenBank records", record + record + record, recordBases,
         report(30, "nn", "", 2, RecordKind::GenBank)},
        {"GenBank record without //", record.substr(0, record.size() - 4), recordBases, report(30, "nn")},
        {"LOCUS without ORIGIN gives no bases", "LOCUS       X\r\nacgt\r\n//\r\nLOCUS       Y\r\n", "",
         report(0, "", "", 1, RecordKind::GenBank)},
        {"a byte-order mark before the header", "\xEF\xBB\xBF" + pax6, "ggg" + std::string(67, 'g') + lower70,
         report(140)},
        {"a byte-order mark before LOCUS", "\xEF\xBB\xBF" + record, recordBases, report(30, "nn")},
        {"LOCUS in a later line is text", "acgt\r\nLOCUS\r\n", "acgtcus", report(7, "s", "lo")},
        {"a long first record: the later records are still counted", ">big\n" + big + "\nnnn\n>b\n>c\n",
         std::string(14000, 'c'), cut(report(14000, "", "", 2, RecordKind::Fasta))},
    };
    for (const auto& c : cases) {
        // Blocks of 3 split words such as LOCUS and ORIGIN between reads, so the kind of a line
        // must not depend on its start arriving in one piece.
        for (const std::size_t block : {std::size_t{3}, TextLineReader::defaultBlockSize}) {
            SCOPED_TRACE(std::string(c.name) + ", block " + std::to_string(block));
            SequenceBuffer buffer;
            std::istringstream in(c.input);
            TextLineReader lines(in, block);
            EXPECT_EQ(importSequenceLines(lines, buffer), c.expected);
            EXPECT_EQ(buffer.sequence(), c.bases);
        }
    }
}

TEST(SequenceImportText, NotesSayWhatWasNotRead)
{
    // The sentences come in a fixed order (no bases, kept, skipped, further records) with one
    // blank between them. Letters are listed alphabetically, not as found: "xxex" reads 1 e, 3 x.
    // A count of one has its own wording.
    const struct {
        const char* name;
        SequenceImport read;
        std::string message;
    } cases[] = {
        {"nothing to say", report(10), ""},
        {"no bases", report(0), "The file holds no bases."},
        {"more than 14000", cut(report(14000)),
         "The file holds more than 14000 bases; the first 14000 were kept."},
        {"one letter kept", report(5, "n"), "The gene keeps 1 ambiguity letter in its place (1 n)."},
        {"letters kept", report(5, "ynnr"), "The gene keeps 4 ambiguity letters in their places (2 n, 1 r, 1 y)."},
        {"one letter skipped", report(5, "", "x"), "1 letter that is no IUPAC code was skipped (1 x)."},
        {"N, N and X", report(5, "nn", "x"),
         "The gene keeps 2 ambiguity letters in their places (2 n). 1 letter that is no IUPAC code was skipped (1 x)."},
        {"one record", report(5, "", "", 1, RecordKind::Fasta), "1 more FASTA record in the file was not read."},
        {"no bases, letters and GenBank records", report(0, "", "xxex", 3, RecordKind::GenBank),
         "The file holds no bases. 4 letters that are no IUPAC code were skipped (1 e, 3 x). "
         "3 more GenBank records in the file were not read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(importMessage(c.read), c.message);
        // Both functions must agree on when there is nothing to tell.
        EXPECT_EQ(importNotes(c.read).empty(), c.message.empty());
    }
}

TEST(SequenceImportFile, BlanksTheBufferAndReadsTheWholeFile)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("gene.txt");
    // The literal is split after \x1a because c is a hexadecimal digit and would otherwise be read
    // as part of the escape.
    writeBytes(path, ">name\r\nACGU\nacgt\r\n\x1a" "cccc");
    SequenceBuffer buffer;
    // The old gene reaches far past the eight new bases, so positions 9 and 100 would still show g
    // if the buffer were not blanked.
    buffer.assign(std::string(100, 'g'));
    auto result = importSequenceText(path + "   ", buffer); // trailing blanks are not part of the name
    ASSERT_TRUE(result.ok()) << result.error();
    SequenceImport expected = report(8);
    expected.bytesAfterEndMark = 4; // the cccc after the Ctrl-Z, left unread and said so
    EXPECT_EQ(result.value(), expected);
    EXPECT_EQ(importMessage(result.value()), "The text ends at a Ctrl-Z character: the 4 bytes after it were not read.");
    EXPECT_EQ(buffer.sequence(), "acguacgt");
    EXPECT_EQ(buffer.at(9), ' ');
    EXPECT_EQ(buffer.at(100), ' ');
}

// A gzip copy of a file is read as the file itself, whatever its name; damaged
// compressed data is said by name and reason and keeps nothing.
TEST(SequenceImportFile, GzipFilesAreReadAsTheirPlainForm)
{
    TemporaryDirectory dir;
    const std::string text = ">name\nACGTN\nacgt\n>other\ngggg\n";
    const std::string member = gzipMember(text);
    // A gzip member ends in eight bytes of checksum and length. Taking six off leaves the
    // compressed text itself whole, so the damage shows only at the very end, and the buffer must
    // come back blank all the same.
    const struct {
        const char* name;
        std::string bytes;
        std::string error; // empty: read as `text`
    } rows[] = {
        {"gene.fa.gz", member, ""},
        {"gene.txt", member + member, ""}, // a second member is the same text again: its records are not read
        {"bgzf.gz", bgzf(text, 7), ""},
        {"cut.gz", member.substr(0, member.size() - 6), "is damaged: unexpected end of the compressed data"},
    };
    SequenceBuffer plainBuffer;
    writeBytes(dir.file("plain.fa"), text);
    const auto plain = importSequenceText(dir.file("plain.fa"), plainBuffer);
    // These are fatal checks because each row is measured against this plain read.
    ASSERT_TRUE(plain.ok()) << plain.error();
    ASSERT_EQ(plainBuffer.sequence(), "acgtnacgt");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir.file(row.name);
        writeBytes(path, row.bytes);
        SequenceBuffer buffer;
        buffer.assign("ccc");
        const auto result = importSequenceText(path, buffer);
        if (row.error.empty()) {
            ASSERT_TRUE(result.ok()) << result.error();
            EXPECT_EQ(buffer, plainBuffer);
            // The reports are not compared whole: the doubled member holds four records where the
            // plain file holds two, so the numbers of further records differ.
            EXPECT_EQ(result.value().stored, plain.value().stored);
            EXPECT_EQ(result.value().skippedLetters, plain.value().skippedLetters);
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), path + " " + row.error);
            EXPECT_EQ(buffer, SequenceBuffer{});
        }
    }
}

TEST(SequenceImportFile, UnreadableFilesGiveAMessageAndABlankBuffer)
{
    TemporaryDirectory dir;
    const std::string fifo = dir.file("pipe");
    // Without the pipe its row would meet a missing file and test the wrong message.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The last two rows must be refused by file type before any ordinary read: opening a FIFO that
    // has no writer normally blocks, and /dev/zero never ends.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {dir.file("missing.txt"), "Cannot read " + dir.file("missing.txt") + ": No such file or directory"},
        {dir.path().string(), "Cannot read " + dir.path().string() + ": Is a directory"},
        {fifo, "Cannot read " + fifo + ": Is a FIFO, not a regular file"},
        {"/dev/zero", "Cannot read /dev/zero: Is a character device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SequenceBuffer buffer;
        buffer.assign("acgt");
        auto result = importSequenceText(c.path, buffer);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.message);
        // The acgt put in beforehand must be gone although nothing was read.
        EXPECT_EQ(buffer, SequenceBuffer{});
    }
}
