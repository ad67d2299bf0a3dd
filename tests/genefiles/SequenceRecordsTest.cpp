// The record reader of the batch tool's tables: every record of FASTA and
// GenBank files, whole, whatever the line ends and the read blocks.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "genefiles/SequenceRecords.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using genefiles::RecordLayout;
using Records = std::vector<std::pair<std::string, std::string>>;

class SequenceRecords : public ::testing::Test {
protected:
    // Passes the text through a real file and descriptor and returns id and bases of each record
    // in order. Without a layout the reader has to detect one; detected, if given, receives the
    // layout it settled on.
    Records read(const std::string& text, std::optional<RecordLayout> layout, RecordLayout* detected = nullptr,
                 std::size_t blockSize = std::size_t{1} << 20)
    {
        const auto file = scratch_.path() / "records";
        testsupport::writeBytes(file, text);
        const int fd = ::open(file.c_str(), O_RDONLY);
        // A fatal ASSERT needs a function that returns void, so this one can only record the
        // failure and go on.
        EXPECT_GE(fd, 0);
        const auto source = io::descriptorSource(fd);
        // "plain" is the id that a text without records of its own gets, as the text rows below
        // expect.
        genefiles::SequenceRecordReader reader(*source, layout, "plain", blockSize);
        Records records;
        genefiles::SequenceRecord record;
        while (reader.next(record)) {
            records.emplace_back(record.id, record.bases);
        }
        // The end of the loop alone does not prove a complete read, so the failure state is asked
        // for too.
        EXPECT_FALSE(reader.failed());
        if (detected != nullptr) {
            *detected = reader.layout();
        }
        ::close(fd);
        return records;
    }

    testsupport::TemporaryDirectory scratch_{"helix-records"};
};

TEST_F(SequenceRecords, LayoutsAndLineEnds)
{
    // The id is the first word of the header. The hyphen stays as a position of the sequence, and
    // a header without bases, as in "three", is still a record.
    const std::string fasta = ">one first record\nACGTN\nacg-t\n>two\n;a comment\nggg\n>three\n";
    // The ORIGIN in the first line must not open a sequence, as it stands before any LOCUS and not
    // at a line's start. NOEND lacks its // and is closed by the next LOCUS line, NOORIGIN has no
    // bases, and LAST stops at the end of the file without even a line end.
    const std::string genBank = "release header ORIGIN\n"
                                "LOCUS       FIRST   10 bp\nDEFINITION  x\nORIGIN\n        1 acgtacgtac\n//\n"
                                "LOCUS       NOEND   4 bp\nORIGIN\n        1 gggg\n"
                                "LOCUS       NOORIGIN\n//\n"
                                "LOCUS       LAST 3 bp\nORIGIN      \n        1 AAT";
    struct Row {
        std::string name;
        std::string text;
        std::optional<RecordLayout> layout;
        RecordLayout detected;
        Records expected;
    };
    const Records fastaRecords = {{"one", "acgtnacg-t"}, {"two", "ggg"}, {"three", ""}};
    const Records genBankRecords = {{"FIRST", "acgtacgtac"}, {"NOEND", "gggg"}, {"NOORIGIN", ""}, {"LAST", "aat"}};
    // Rewrites each LF as the given line end, so the same records can be expected from all
    // variants.
    auto with = [](std::string text, const std::string& lineEnd) {
        std::string out;
        for (const char c : text) {
            out += c == '\n' ? lineEnd : std::string(1, c);
        }
        return out;
    };
    // Strings with NUL bytes carry their exact length, 31 and 55 for the inputs, and need it
    // adjusted when the text changes. Within a FASTA line a tab, \v or \f becomes one blank, so
    // "g\tt" gives "g t", while white space at the line's end goes. The text layout drops the s of
    // LOCUS and the y of xyz. An empty file gives one empty record as text but none as FASTA.
    const std::vector<Row> rows = {
        {"fasta, LF", fasta, std::nullopt, RecordLayout::Fasta, fastaRecords},
        {"fasta, CR LF", with(fasta, "\r\n"), std::nullopt, RecordLayout::Fasta, fastaRecords},
        {"fasta, CR", with(fasta, "\r"), RecordLayout::Fasta, RecordLayout::Fasta, fastaRecords},
        {"the gene-file layout", "<sample1>\r\nacgt  \r\n", std::nullopt, RecordLayout::Fasta, {{"sample1", "acgt"}}},
        {"fasta ends at Ctrl-Z", ">a\nac\x1Agt\n>b\ng\n", std::nullopt, RecordLayout::Fasta, {{"a", "ac"}}},
        {"empty header", ">\nacgt\n", std::nullopt, RecordLayout::Fasta, {{".", "acgt"}}},
        {"genbank, LF", genBank, RecordLayout::GenBank, RecordLayout::GenBank, genBankRecords},
        {"genbank, CR LF", with(genBank, "\r\n"), RecordLayout::GenBank, RecordLayout::GenBank, genBankRecords},
        {"genbank detected", "LOCUS       X 2 bp\nORIGIN\n 1 ac\n//\n", std::nullopt, RecordLayout::GenBank,
         {{"X", "ac"}}},
        {"genbank after a release header", "GBBCT1.SEQ  Genetic Sequence Data Bank\r\n\r\nLOCUS       Y\r\nORIGIN\r\n"
         "1 gg\r\n//\r\n", std::nullopt, RecordLayout::GenBank, {{"Y", "gg"}}},
        {"LOCUS and more is no locus line", "LOCUSZ\nORIGIN\n1 ac\n//\nLOCUS A\nORIGIN\n1 gg\n//\n",
         RecordLayout::GenBank, RecordLayout::GenBank, {{"A", "gg"}}},
        {"not a locus line", "xLOCUS Z\nLOCUSZ\nacgt\n", std::nullopt, RecordLayout::Text, {{"plain", "cucuacgt"}}},
        {"fasta after blank and comment lines", "\n \t\r\n;made by hand\r\n>a x\nac\n", std::nullopt,
         RecordLayout::Fasta, {{"a", "ac"}}},
        {"text leaves header and comment lines out", "acg\n>x tag\nt\n;cc\n", std::nullopt, RecordLayout::Text,
         {{"plain", "acgt"}}},
        {"text: the letter filter", "1 ACGU xyz\nt", std::nullopt, RecordLayout::Text, {{"plain", "acgut"}}},
        // A NUL is a position as any other byte that is no base; so are blanks
        // and tabs within a FASTA line, but not those that end it.
        {"fasta: NUL, blanks and tabs", std::string(">a\naaa\0tt\r\nc g\tt  \t\nA\v\fC\t\n\t \n\0\n", 31),
         std::nullopt, RecordLayout::Fasta, {{"a", std::string("aaa\0ttc g t", 11) + "a  c" + std::string(1, '\0')}}},
        {"genbank: NUL is a position, blanks and digits are none",
         std::string("LOCUS       N\nORIGIN\n        1 aa\0c gt\t\n       61 a\n//\n", 55), std::nullopt,
         RecordLayout::GenBank, {{"N", std::string("aa\0cgta", 7)}}},
        {"text: NUL is no letter", std::string("ac\0gt", 5), std::nullopt, RecordLayout::Text, {{"plain", "acgt"}}},
        {"a byte-order mark before a FASTA header", "\xEF\xBB\xBF>a\nac\n", std::nullopt, RecordLayout::Fasta,
         {{"a", "ac"}}},
        {"a byte-order mark before a LOCUS line", "\xEF\xBB\xBFLOCUS       B\nORIGIN\n 1 ac\n//\n", std::nullopt,
         RecordLayout::GenBank, {{"B", "ac"}}},
        {"a byte-order mark, FASTA named", "\xEF\xBB\xBF>c d\ngg\n", RecordLayout::Fasta, RecordLayout::Fasta,
         {{"c", "gg"}}},
        {"only at the start", ">a\n\xEF\xBB\xBF\n", std::nullopt, RecordLayout::Fasta, {{"a", "\xEF\xBB\xBF"}}},
        {"empty file", "", std::nullopt, RecordLayout::Text, {{"plain", ""}}},
        {"empty fasta", "", RecordLayout::Fasta, RecordLayout::Fasta, {}},
    };
    for (const Row& row : rows) {
        // The small blocks break CR LF, the byte-order mark, // and LOCUS at different places; the
        // last size takes each text in one piece. The records must not differ.
        for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                        std::size_t{1} << 20}) {
            SCOPED_TRACE(row.name + ", blocks of " + std::to_string(block));
            RecordLayout detected{};
            EXPECT_EQ(read(row.text, row.layout, &detected, block), row.expected);
            // A layout named by the row must be reported back unchanged; otherwise this checks the
            // detection.
            EXPECT_EQ(detected, row.detected);
        }
    }
}

TEST_F(SequenceRecords, LineLongerThanManyBlocks)
{
    // One line of 3 MiB: read in pieces, never held whole as a line.
    std::string longLine(3 << 20, 'a');
    std::string lower = longLine;
    // Every seventh base becomes C. As 4096 is no multiple of 7, the pattern lies differently in
    // neighbouring blocks, so a lost, repeated or swapped piece shows, and the capitals test the
    // lower-casing along the whole line.
    for (std::size_t i = 0; i < longLine.size(); i += 7) {
        longLine[i] = 'C';
        lower[i] = 'c';
    }
    // The short second record shows that the reader still finds the line end and the next header
    // after some 768 blocks of one line.
    const Records expected = {{"long", lower}, {"next", "t"}};
    EXPECT_EQ(read(">long\n" + longLine + "\r\n>next\r\nt\r\n", std::nullopt, nullptr, 4096), expected);
}

} // namespace
