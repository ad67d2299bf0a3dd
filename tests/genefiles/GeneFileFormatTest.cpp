/*
 * Checks how genes are written to and read from FASTA, Raw Data and GenBank gene files, first
 * through string streams and then through files on disk. Writer tests compare the output with
 * exact expected text, and reader tests feed in hand-made text or fixture records and look at the
 * fields, the bases and the returned import counts. Round-trip tests join the two: the first save
 * and load may shorten a name or a header field, and after that the gene and its file must stay
 * the same. The last tests cover loading by path, where a refused, damaged or missing file must
 * leave the workspace as it was.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "genefiles/GeneFileFormat.h"
#include "tests/support/Gzip.h"
#include "tests/support/ImportPrinting.h"
#include "tests/support/TemporaryDirectory.h"

using namespace genefiles;
using namespace testsupport;
using workspace::GeneKind;
using workspace::GeneWorkspace;
using workspace::SequenceBuffer;
using workspace::TextField;

namespace {

// What a field that was never filled shows through view(). It differs from an empty value: the
// reader tests expect "" where a line was read but held nothing, and these 80 blanks where no line
// was found for the field.
const std::string blanks80(80, ' ');

// Repeats acgt, so a base depends only on its position modulo 4. Since 60 is a multiple of 4,
// every full line of 60 starts again with a, and the expected tail of a long sequence is simply
// bases() of what remains: 14000 bases end in a line of bases(20).
std::string bases(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += "acgt"[i % 4];
    }
    return s;
}

// Writes to memory and returns the exact bytes, so tests can compare padding and line ends as well
// as the words.
std::string written(GeneKind kind, const GeneWorkspace& genes)
{
    std::ostringstream out;
    writeGeneFile(kind, genes, out);
    return out.str();
}

// Ends every line with CR LF, the last one too, which is how the writer ends its files. An empty
// list gives an empty text.
std::string joinCrLf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& l : lines) {
        text += l + "\r\n";
    }
    return text;
}

// The lines of a text in which every line ends with CR LF.
std::vector<std::string> splitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        if (end == std::string::npos) {
            // Records a failure without stopping the test. The caller still gets the complete
            // lines found so far, so a caller that indexes into the result must check its size
            // first.
            ADD_FAILURE() << "text does not end with CR LF";
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Reads into a fresh workspace, so whatever the file does not set keeps its default value. The
// import result is dropped here; tests that check it, or that need old content in the slot, call
// readGeneFile themselves.
GeneWorkspace readBack(GeneKind kind, const std::string& text)
{
    GeneWorkspace genes;
    std::istringstream in(text);
    readGeneFile(kind, in, genes);
    return genes;
}

// A GenBank gene as Add a Gene leaves it: every field 80 characters.
GeneWorkspace addedGenBankGene()
{
    GeneWorkspace genes;
    for (int f = 1; f <= workspace::genBankFieldCount; ++f) {
        std::string text = "Field " + std::to_string(f) + " ";
        for (int i = 0; text.size() < 80; ++i) {
            // The letters start one further along for each field, so two fields differ in their
            // filler as well as in their number, and a value landing in the wrong field shows. No
            // field starts with a blank, so all the optional lines get written.
            text += static_cast<char>('A' + (f + i) % 26);
        }
        genes.genBankHeader.field(f).assign(text);
    }
    genes.genBankSequence.assign(bases(130));
    return genes;
}

// HELIX_TEST_DATA_DIR must be defined when this compiles, as the directory that contains
// genefiles/.
std::string fixture(const std::string& name)
{
    return readBytes(std::string(HELIX_TEST_DATA_DIR) + "/genefiles/" + name);
}

} // namespace

TEST(GeneFileWriter, FastaAndRawDataLayouts)
{
    // Sequence lines are filled with blanks to 60 characters. So 61 bases give a full line and a
    // second one of one base and 59 blanks, exactly 60 bases give one line with nothing after it,
    // and no bases at all still give one line of 60 blanks. The FASTA name stops at its first
    // blank, which leaves "<>" for a name that starts with one.
    const struct {
        const char* name;
        GeneKind kind;
        std::string fastaName;
        std::string bases;
        std::vector<std::string> lines;
    } cases[] = {
        {"FASTA abc", GeneKind::Fasta, "abc", "acgu", {"<abc>", "acgu" + std::string(56, ' ')}},
        {"FASTA name cut at its first blank", GeneKind::Fasta, "my gene", "a", {"<my>", "a" + std::string(59, ' ')}},
        {"FASTA name beginning with a blank", GeneKind::Fasta, " x", "a", {"<>", "a" + std::string(59, ' ')}},
        {"empty FASTA slot", GeneKind::Fasta, blanks80, "", {"<>", std::string(60, ' ')}},
        {"empty Raw Data slot", GeneKind::RawData, "", "", {std::string(60, ' ')}},
        {"60 bases", GeneKind::RawData, "", bases(60), {bases(60)}},
        {"61 bases", GeneKind::RawData, "", bases(61), {bases(60), "a" + std::string(59, ' ')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GeneWorkspace genes;
        genes.fastaName.assign(c.fastaName);
        genes.sequence(c.kind).assign(c.bases);
        EXPECT_EQ(written(c.kind, genes), joinCrLf(c.lines));
    }
}

TEST(GeneFileWriter, FourteenThousandBasesInLinesOfSixty)
{
    GeneWorkspace genes;
    genes.fastaName.assign("full");
    genes.fastaSequence.assign(bases(14000));
    genes.rawDataSequence.assign(bases(14000));
    const auto raw = splitCrLf(written(GeneKind::RawData, genes));
    // 14000 = 233 * 60 + 20, so there are 233 full lines and one holding 20 bases and 40 blanks.
    // The size is asserted first because the lines below index up to 233.
    ASSERT_EQ(raw.size(), 234u);
    EXPECT_EQ(raw[0], bases(60));
    EXPECT_EQ(raw[233], bases(20) + std::string(40, ' '));
    const auto fasta = splitCrLf(written(GeneKind::Fasta, genes));
    ASSERT_EQ(fasta.size(), 235u);
    EXPECT_EQ(fasta[0], "<full>");
    // Apart from the name line, the FASTA body must equal the Raw Data file line for line.
    EXPECT_EQ(std::vector<std::string>(fasta.begin() + 1, fasta.end()), raw);
}

TEST(GeneFileWriter, GenBankSmallGene)
{
    GeneWorkspace genes;
    // Field f takes values[f - 1]. Fields 7 and 13 are optional continuation lines, and the writer
    // leaves them out when their first character is a blank or they are empty: " x" is dropped
    // although it holds a letter further on.
    const char* values[] = {"L1",  "D2",  "A3",  "K4", "S5",  "O6",  " x",  "O8",  "R9",
                            "A10", "T11", "T12", "",   "J14", "S15", "C16", "C17", "B18"};
    for (int f = 1; f <= 18; ++f) {
        genes.genBankHeader.field(f).assign(values[f - 1]);
    }
    genes.genBankSequence.assign("acgtacgtacgu");
    const std::string file = written(GeneKind::GenBank, genes);
    EXPECT_EQ(file, joinCrLf({
                        "LOCUS       L1",
                        "DEFINITION  D2",
                        "ACCESSION   A3",
                        "KEYWORDS    K4",
                        "SOURCE      S5",
                        "  ORGANISM  O6",
                        "            O8",
                        "REFERENCE   R9",
                        "  AUTHORS   A10",
                        "  TITLE     T11",
                        "            T12",
                        "  JOURNAL   J14",
                        "  STANDARD  S15",
                        "COMMENT     C16",
                        "            C17",
                        "BASE COUNT     B18",
                        "ORIGIN",
                        "        1 acgtacgtac gu" + std::string(53, ' '),
                    }));

    // Read back: field 8's line lands in field 7, BASE COUNT comes back as written.
    const GeneWorkspace loaded = readBack(GeneKind::GenBank, file);
    // A null entry stands for a field that no line reached, which must still show 80 blanks. Field
    // 8 is null because its text moved up into field 7, and field 13 because nothing was written
    // for it.
    const char* expected[] = {"L1",  "D2",  "A3",  "K4",    "S5",  "O6",  "O8",  nullptr, "R9",
                              "A10", "T11", "T12", nullptr, "J14", "S15", "C16", "C17",   "B18"};
    for (int f = 1; f <= 18; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(loaded.genBankHeader.field(f).view(), expected[f - 1] ? expected[f - 1] : blanks80);
    }
    EXPECT_EQ(loaded.genBankSequence.sequence(), "acgtacgtacgu");
}

TEST(GeneFileWriter, GenBankNumberedLines)
{
    GeneWorkspace genes;
    genes.genBankSequence.assign(bases(14000));
    auto lines = splitCrLf(written(GeneKind::GenBank, genes));
    // Guards the index and the erase that follow. An empty header writes 13 keyword lines, as its
    // five continuation lines are dropped, so ORIGIN is the line at index 13 and the bases start
    // at index 14.
    ASSERT_GE(lines.size(), 14u);
    ASSERT_EQ(lines[13], "ORIGIN");
    lines.erase(lines.begin(), lines.begin() + 14);
    ASSERT_EQ(lines.size(), 234u);
    const struct {
        std::size_t line;
        std::string start;
    } numbers[] = {
        {1, "        1 "}, {2, "       61 "}, {17, "      961 "}, {18, "     1021 "}, {168, "    10021 "},
        {234, "    13981 "},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.line);
        EXPECT_EQ(lines[n.line - 1].substr(0, 10), n.start);
    }
    for (const auto& l : lines) {
        // Nine columns of number, a blank, then six groups of ten bases with a blank after each:
        // 10 + 6 * 11 = 76. Short lines are filled up to the same width.
        ASSERT_EQ(l.size(), 76u);
    }
    // Ten is not a multiple of 4, so the second group starts at base index 10, where 10 % 4 = 2
    // gives g. The groups therefore alternate between these two texts.
    const std::string group = "acgtacgtac";
    const std::string gtGroup = "gtacgtacgt";
    EXPECT_EQ(lines[0], "        1 " + group + " " + gtGroup + " " + group + " " + gtGroup + " " + group + " " +
                            gtGroup + " ");
    // The last line has 20 bases: 10 columns for the number and two groups of 11 make 32, and 44
    // blanks bring it to 76.
    EXPECT_EQ(lines[233], "    13981 " + group + " " + gtGroup + " " + std::string(44, ' '));
}

TEST(GeneFileWriter, EmptyGenBankSlot)
{
    // The 18 fields less the continuation fields 7, 8, 12, 13 and 17. Blank fields with a keyword
    // of their own are still written, with all their 80 blanks; only the continuation lines
    // disappear.
    const std::vector<std::string> keywords = {"LOCUS       ", "DEFINITION  ", "ACCESSION   ", "KEYWORDS    ",
                                               "SOURCE      ", "  ORGANISM  ", "REFERENCE   ", "  AUTHORS   ",
                                               "  TITLE     ", "  JOURNAL   ", "  STANDARD  ", "COMMENT     ",
                                               "BASE COUNT     "};
    std::vector<std::string> expected;
    for (const auto& k : keywords) {
        expected.push_back(k + blanks80);
    }
    expected.push_back("ORIGIN");
    // Without bases there is still one numbered line: nine columns and 67 blanks, again 76 wide.
    expected.push_back("        1" + std::string(67, ' '));
    EXPECT_EQ(written(GeneKind::GenBank, GeneWorkspace{}), joinCrLf(expected));
}

TEST(GeneFileReader, FastaName)
{
    // A leading ">" is removed by itself, but angle brackets only as a pair and only one pair, so
    // "<abc" keeps its bracket and "<<abc>>" becomes "<abc>". A name holds at most 80 characters.
    // In a bracketed line the opening bracket uses up one of those places, so 80 letters between
    // brackets come back as 79.
    const struct {
        std::string firstLine;
        std::string name;
    } cases[] = {
        {"<abc>", "abc"},
        {">sp|P12345 some protein", "sp|P12345 some protein"},
        {"plain line", "plain line"},
        {"<>", ""},
        {">", ""},
        {"<abc", "<abc"},
        {"abc>", "abc>"},
        {"<<abc>>", "<abc>"},
        {"", ""},
        {std::string(90, 'n'), std::string(80, 'n')},
        {"<" + std::string(80, 'n') + ">", std::string(79, 'n')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLine);
        // The two body lines check the filtering as well: capitals become small letters, u stays
        // u, and x, digits and blanks are dropped, which leaves "acgut".
        const GeneWorkspace genes = readBack(GeneKind::Fasta, c.firstLine + "\r\nACGU\r\nxx 12 t\r\n");
        EXPECT_EQ(genes.fastaName.view(), c.name);
        EXPECT_EQ(genes.fastaSequence.sequence(), "acgut");
    }
    // A file with no line at all leaves the name at its 80 blanks, whereas an empty first line, as
    // in the table above, sets it to "".
    EXPECT_EQ(readBack(GeneKind::Fasta, "").fastaName.view(), blanks80);
}

TEST(GeneFileReader, RawDataTakesEveryLine)
{
    // Raw Data has no name line, so the letters of the first line count as bases. The b is kept
    // too, being an ambiguity letter rather than a skipped one.
    EXPECT_EQ(readBack(GeneKind::RawData, "<abc>\r\nACGT\r\n").rawDataSequence.sequence(), "abcacgt");
}

TEST(GeneFileReader, RealGenBankEntries)
{
    // Read by keyword: a second DEFINITION line stays in the record, not in ACCESSION.
    const std::vector<std::string> common = {
        "HSTEST01                 130 bp    mRNA    linear   PRI 15-MAR-1994",
        "Homo sapiens made-up test gene for the reader, partial cds, written",
        "X99901",
        "test gene.",
        "Homo sapiens (human)",
        "Homo sapiens",
        "Eukaryota; Metazoa; Chordata; Craniata; Vertebrata; Euteleostomi;",
        "Mammalia; Eutheria; Euarchontoglires; Primates; Haplorrhini;",
        "1  (bases 1 to 130)",
        "Doe,J. and Roe,R.",
        "A sequence written by hand for the tests of a gene file reader",
        blanks80,
        blanks80,
        "Unpublished",
    };
    const struct {
        const char* file;
        std::vector<std::string> lastFields; // fields 15 to 18
        std::size_t headerLines;             // kept with the gene
    } cases[] = {
        {"entry-without-comment.gb", {blanks80, blanks80, blanks80, "  35 a     30 c     30 g     35 t"}, 20},
        {"entry-with-comment.gb",
         {blanks80, "Made up by hand; not a real entry.", blanks80, "  35 a     30 c     30 g     35 t"}, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        GeneWorkspace genes;
        genes.genBankSequence.assign("gggggggggg"); // old bases: never left under the new header
        std::istringstream in(fixture(c.file));
        readGeneFile(GeneKind::GenBank, in, genes);
        for (int f = 1; f <= 18; ++f) {
            SCOPED_TRACE(f);
            // The first 14 fields come from the shared list and the rest from the row, where field
            // 15 is entry 0.
            EXPECT_EQ(genes.genBankHeader.field(f).view(), f <= 14 ? common[f - 1] : c.lastFields[f - 15]);
        }
        EXPECT_EQ(genes.genBankSequence.sequence(), "atggcgtacgttagcatcgatcgatgcatgctagctagctaatcgatcgatcgatcgtac"
                                                    "gtagctagctacgatcgatcgatgcatgcatgcatcgatcgatcgtagctagctagtcga"
                                                    "tcgatcgtaa");
        const auto& record = genes.genBankHeader.record;
        ASSERT_EQ(record.headerLines.size(), c.headerLines);
        // LOCUS and the two DEFINITION lines take indexes 0 to 2, so finding ACCESSION at 3 shows
        // that the continuation line was kept in the record although no field shows it.
        EXPECT_EQ(record.headerLines[3], "ACCESSION   X99901");
        EXPECT_EQ(record.topology, workspace::Topology::Linear);
    }
}

TEST(GeneFileReader, CurrentRecordsAndFilesOfSeveral)
{
    const std::string first = "attacttgcatgacgatcgttggtcggctcttaacccggcgtttagcctcaatgaactgcaatccgtttcn"
                              "ccagtgccctggtcaaggcagttcttcgttactttctgttctataataagacattctttggttgccgactaagtcgaaa";
    // The expected counts are built up one by one. keptAmbiguity is indexed by a letter's position
    // in ambiguityLetters, hence the find(). The second file starts with the same record, so its
    // expected result is a copy with one further GenBank record added.
    SequenceImport firstRead;
    firstRead.stored = 150;
    firstRead.keptAmbiguity[ambiguityLetters.find('n')] = 1; // the n at 71, kept in its place
    SequenceImport bothRead = firstRead;
    bothRead.furtherRecords = 1;
    bothRead.recordKind = RecordKind::GenBank;
    const struct {
        const char* file;
        SequenceImport read;
    } cases[] = {
        {"record-without-base-count.gb", firstRead}, // COMMENT, no BASE COUNT, as written today
        {"two-records.gb", bothRead},                // the bases end at the first "//"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        GeneWorkspace genes;
        std::istringstream in(fixture(c.file));
        // Compares the whole import result, so an unexpected count in a member not set above fails
        // as well.
        EXPECT_EQ(readGeneFile(GeneKind::GenBank, in, genes), c.read);
        EXPECT_EQ(genes.genBankSequence.sequence(), first);
        const auto& header = genes.genBankHeader;
        EXPECT_EQ(header.field(1).view(), "XX000001                 150 bp    DNA     linear   SYN 02-DEC-2026");
        EXPECT_EQ(header.field(5).view(), "synthetic construct");
        EXPECT_EQ(header.field(7).view(), "other sequences; artificial sequences.");
        EXPECT_EQ(header.field(14).view(), "Submitted (01-DEC-2026) Nowhere Institute, Nowhere");
        EXPECT_EQ(header.field(15).view(), blanks80); // no STANDARD
        EXPECT_EQ(header.field(16).view(), "Written by hand for the tests; no BASE COUNT line, as current");
        EXPECT_EQ(header.field(17).view(), "records have none.");
        EXPECT_EQ(header.field(18).view(), blanks80);
    }

    // The second record alone has neither COMMENT nor BASE COUNT.
    const std::string both = fixture("two-records.gb");
    // The search needs a line break before LOCUS, so it passes over one at the very start of the
    // text and finds the second record. Adding 1 drops that line break, and the stream begins with
    // LOCUS itself.
    std::istringstream in(both.substr(both.find("\nLOCUS") + 1));
    GeneWorkspace genes;
    // The two values are the number of bases stored and whether some were cut off. The other
    // members keep their defaults, so this also expects no ambiguity letters and no further
    // records.
    EXPECT_EQ(readGeneFile(GeneKind::GenBank, in, genes), (SequenceImport{70, false}));
    EXPECT_EQ(genes.genBankSequence.sequence(),
              "gctcgtcgcactcagtttcggaactttcataagggttcgtgtgttgggttttagtctagaggatggcccg");
    EXPECT_EQ(genes.genBankHeader.field(1).view(), "XX000002                  70 bp    DNA     linear   SYN 02-DEC-2026");
    EXPECT_EQ(genes.genBankHeader.field(14).view(), "Submitted (01-DEC-2026) Nowhere Institute, Nowhere");
    for (const int f : {15, 16, 17, 18}) {
        EXPECT_EQ(genes.genBankHeader.field(f).view(), blanks80) << "field " << f;
    }
}

TEST(GeneFileReader, HeaderEndsAtOriginOrAtTheRecordEnd)
{
    // Each case ends the header in a different place. Only the lines after ORIGIN and before "//"
    // may give bases: the "cc" after the end mark and the letters in "some words" must not appear
    // in the sequence.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::string bases;
        std::vector<std::pair<int, std::string>> fields; // number, value; the others are checked blank
    } cases[] = {
        {"ORIGIN among the fixed lines",
         {"LOCUS       SHORT", "DEFINITION  tiny.", "ORIGIN", "        1 acgtacgtac", "//"},
         "acgtacgtac", {{1, "SHORT"}, {2, "tiny."}}},
        {"no SOURCE: everything after it stays blank",
         {"LOCUS       A", "DEFINITION  d", "ACCESSION   a", "KEYWORDS    k", "FEATURES", "ORIGIN", "ggg", "//", "cc"},
         "ggg", {{1, "A"}, {2, "d"}, {3, "a"}, {4, "k"}}},
        {"// before ORIGIN: no bases, and nothing of the next entry",
         {"LOCUS       A", "DEFINITION  d", "//", "LOCUS       B", "ORIGIN", "acgt", "//"}, "",
         {{1, "A"}, {2, "d"}}},
        {"a line after BASE COUNT before ORIGIN holds no bases; fields by keyword",
         {"LOCUS       A", "", "", "", "SOURCE      s", "", "", "", "", "", "", "", "COMMENT     c", "BASE COUNT  1 a",
          "some words", "ORIGIN", "a", "//"},
         "a", {{1, "A"}, {5, "s"}, {16, "c"}, {18, "1 a"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (const auto& line : c.lines) {
            // These lines end in a bare LF, unlike the writer's CR LF, and must be read the same
            // way.
            text += line + "\n";
        }
        const GeneWorkspace genes = readBack(GeneKind::GenBank, text);
        EXPECT_EQ(genes.genBankSequence.sequence(), c.bases);
        for (int f = 1; f <= 18; ++f) {
            // A field the case does not list must still show 80 blanks, so text that strays into a
            // wrong field fails the case.
            std::string expected = blanks80;
            for (const auto& [number, value] : c.fields) {
                if (number == f) {
                    expected = value;
                }
            }
            EXPECT_EQ(genes.genBankHeader.field(f).view(), expected) << "field " << f;
        }
    }
}

TEST(GeneFileReader, GenBankFileCutShortKeepsTheFieldsReadSoFar)
{
    GeneWorkspace full;
    for (int f = 1; f <= 18; ++f) {
        full.genBankHeader.field(f).assign("v" + std::to_string(f));
    }
    full.genBankSequence.assign(bases(130));
    const auto lines = splitCrLf(written(GeneKind::GenBank, full));
    ASSERT_EQ(lines.size(), 22u); // with every optional line, line k holds field k; then ORIGIN and 3 base lines
    // Reading past the end gives empty lines: a field taken by place becomes
    // empty there, while the searched fields (5, 16, 18) and the continuation
    // lines (7, 8, 12, 13, 17) are not found and stay blank.
    const auto emptiedAtTheEnd = [](int f) {
        return f != 5 && f != 16 && f != 18 && f != 7 && f != 8 && f != 12 && f != 13 && f != 17;
    };

    // Cuts the file after every possible number of lines, from none to all 22, each time with and
    // without the last CR LF. A last line without its line end must count just like a complete
    // one.
    for (std::size_t kept = 0; kept <= lines.size(); ++kept) {
        for (const bool lastLineEnd : {true, false}) {
            SCOPED_TRACE("first " + std::to_string(kept) + " lines" + (lastLineEnd ? "" : ", no last line end"));
            // The braces build a vector from the iterator range that holds the first kept lines.
            std::string text = joinCrLf({lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kept)});
            if (!lastLineEnd && kept > 0) {
                text.resize(text.size() - 2);
            }
            GeneWorkspace genes;
            // Old bases fill the slot beforehand. They must be gone even when the file is cut
            // before ORIGIN, or is empty, and gives no bases of its own.
            genes.genBankSequence.assign(std::string(200, 'u'));
            std::istringstream in(text);
            readGeneFile(GeneKind::GenBank, in, genes);
            for (int f = 1; f <= 18; ++f) {
                const std::string expected = static_cast<std::size_t>(f) <= kept ? full.genBankHeader.field(f).str()
                                             : emptiedAtTheEnd(f)                 ? ""
                                                                                  : blanks80;
                EXPECT_EQ(genes.genBankHeader.field(f).view(), expected) << "field " << f;
            }
            const std::size_t baseCount = kept <= 19 ? 0 : std::min<std::size_t>(130, (kept - 19) * 60);
            EXPECT_EQ(genes.genBankSequence.sequence(), bases(baseCount));
        }
    }
}

TEST(GeneFileReader, FastaBodyEndsAtTheNextRecordAndReadsWholeLines)
{
    // 10000 + 2 + 9998 characters on one line. A sequence holds 14000 bases, so the n, the r and
    // 3998 of the t's still fit after the a's. Had the line been read only in part, the tail would
    // come out shorter.
    const std::string line20000 = std::string(10000, 'a') + "NR" + std::string(9998, 't');
    const struct {
        const char* name;
        std::string text;
        std::string fastaName;
        // In the first case the bases are those of the first record only. The ";comment" line has
        // to be skipped whole, since its c, m, n and t would otherwise be taken as sequence
        // letters. The two later records are just counted.
        std::string bases;
        std::uint64_t furtherRecords;
    } cases[] = {
        {"three records", ">one first\nACGT\n;comment\nacgt\n>two\nggg\n>three\nccc\n", "one first", "acgtacgt", 2},
        {"a 20000-character line", "<long>\r\n" + line20000 + "\r\n", "long",
         std::string(10000, 'a') + "nr" + std::string(3998, 't'), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GeneWorkspace genes;
        std::istringstream in(c.text);
        const SequenceImport read = readGeneFile(GeneKind::Fasta, in, genes);
        EXPECT_EQ(genes.fastaName.view(), c.fastaName);
        EXPECT_EQ(genes.fastaSequence.sequence(), c.bases);
        EXPECT_EQ(read.furtherRecords, c.furtherRecords);
    }
    GeneWorkspace genes;
    std::istringstream in(line20000);
    const SequenceImport raw = readGeneFile(GeneKind::RawData, in, genes);
    EXPECT_TRUE(raw.truncated);
    // Bases beyond the capacity are reported by truncated and not counted as skipped letters.
    EXPECT_EQ(raw.skippedLetters, 0u);
    EXPECT_EQ(raw.keptAmbiguity[ambiguityLetters.find('n')] + raw.keptAmbiguity[ambiguityLetters.find('r')], 2u);
    EXPECT_EQ(genes.rawDataSequence.sequence(), std::string(10000, 'a') + "nr" + std::string(3998, 't'));
}

TEST(GeneFileRoundTrip, FastaNameComesBackAndIsStable)
{
    GeneWorkspace genes;
    genes.fastaName.assign("abc def");
    genes.fastaSequence.assign(bases(61));
    const std::string first = written(GeneKind::Fasta, genes);
    const GeneWorkspace loaded = readBack(GeneKind::Fasta, first);
    // The cut happens on writing, at the first blank: "abc def" goes out as "<abc>". From then on
    // the name has no blank left to cut at, so the second file equals the first.
    EXPECT_EQ(loaded.fastaName.view(), "abc");
    EXPECT_EQ(loaded.fastaSequence, genes.fastaSequence);
    EXPECT_EQ(written(GeneKind::Fasta, loaded), first);
}

TEST(GeneFileRoundTrip, LongFastaNameIsCutOnceThenStable)
{
    for (const std::size_t length : {78u, 79u, 80u}) {
        SCOPED_TRACE(length);
        GeneWorkspace genes;
        genes.fastaName.assign(std::string(length, 'n'));
        genes.fastaSequence.assign(bases(3));
        const GeneWorkspace once = readBack(GeneKind::Fasta, written(GeneKind::Fasta, genes));
        // 78 and 79 letters come back whole, but 80 lose one, because the opening bracket takes
        // one of the 80 places when the name line is read.
        EXPECT_EQ(once.fastaName.view(), std::string(std::min<std::size_t>(length, 79), 'n'));
        const GeneWorkspace twice = readBack(GeneKind::Fasta, written(GeneKind::Fasta, once));
        EXPECT_EQ(twice.fastaName, once.fastaName);
    }
}

TEST(GeneFileRoundTrip, GenBankFieldsCutOnceThenStable)
{
    const GeneWorkspace added = addedGenBankGene();
    const GeneWorkspace once = readBack(GeneKind::GenBank, written(GeneKind::GenBank, added));
    for (int f = 1; f <= 18; ++f) {
        SCOPED_TRACE(f);
        const std::string_view original = added.genBankHeader.field(f).view();
        // A header line is read up to column 79. Twelve columns of keyword leave 67 for the value,
        // and the 15 columns of BASE COUNT leave field 18 with 64. The shortened fields then fit,
        // so the second pass changes nothing.
        EXPECT_EQ(once.genBankHeader.field(f).view(), original.substr(0, f == 18 ? 64 : 67));
    }
    EXPECT_EQ(once.genBankSequence, added.genBankSequence);
    const GeneWorkspace twice = readBack(GeneKind::GenBank, written(GeneKind::GenBank, once));
    EXPECT_EQ(twice, once);
}

TEST(GeneFileRoundTrip, OptionalLineShiftsIntoTheFieldBefore)
{
    GeneWorkspace genes = addedGenBankGene();
    // Field 7 has a continuation line after it and field 13 does not, so the two show different
    // effects: field 8 moves up into the gap, while field 12 stays where it is.
    genes.genBankHeader.field(7).fillBlanks(80);
    genes.genBankHeader.field(13).fillBlanks(80);
    const std::string file = written(GeneKind::GenBank, genes);
    const auto lines = splitCrLf(file);
    EXPECT_EQ(lines[5].substr(0, 12), "  ORGANISM  ");
    EXPECT_EQ(lines[6], "            " + genes.genBankHeader.field(8).str());
    EXPECT_EQ(lines[7].substr(0, 12), "REFERENCE   ");

    const GeneWorkspace loaded = readBack(GeneKind::GenBank, file);
    EXPECT_EQ(loaded.genBankHeader.field(7).view(), genes.genBankHeader.field(8).view().substr(0, 67));
    EXPECT_EQ(loaded.genBankHeader.field(8).view(), blanks80);
    EXPECT_EQ(loaded.genBankHeader.field(12).view(), genes.genBankHeader.field(12).view().substr(0, 67));
    EXPECT_EQ(loaded.genBankHeader.field(13).view(), blanks80);
    EXPECT_EQ(loaded.genBankHeader.field(14).view(), genes.genBankHeader.field(14).view().substr(0, 67));
}

TEST(GeneFileRoundTrip, FullSequencesOfEachKind)
{
    for (const GeneKind kind : {GeneKind::Fasta, GeneKind::RawData, GeneKind::GenBank}) {
        SCOPED_TRACE(static_cast<int>(kind));
        GeneWorkspace genes;
        genes.fastaName.assign("full");
        genes.sequence(kind).assign(bases(14000));
        const std::string file = written(kind, genes);
        GeneWorkspace loaded;
        std::istringstream in(file);
        // Exactly 14000 bases fill the sequence without being reported as cut off.
        EXPECT_EQ(readGeneFile(kind, in, loaded), (SequenceImport{14000, false}));
        EXPECT_EQ(loaded.sequence(kind), genes.sequence(kind));
        if (kind != GeneKind::GenBank) { // GenBank header lines are cut once (checked above)
            EXPECT_TRUE(written(kind, loaded) == file);
        }
    }
}

// A file that Save a Gene wrote from a loaded gene reads back into the same
// gene and is written again byte for byte, whatever the slot held.
TEST(GeneFileRoundTrip, SavedFilesOfEveryLayoutComeBackByteForByte)
{
    GeneWorkspace optionalBlank = addedGenBankGene();
    // The five continuation fields, the ones the writer leaves out when they are blank.
    for (const int f : {7, 8, 12, 13, 17}) {
        optionalBlank.genBankHeader.field(f).fillBlanks(80);
    }
    const struct {
        const char* name;
        GeneWorkspace genes;
    } headers[] = {{"empty slot", GeneWorkspace{}}, {"every field", addedGenBankGene()},
                   {"optional lines blank", optionalBlank}};
    for (const auto& header : headers) {
        // No bases, a single one, one line exactly full, one base over, and the most a sequence
        // holds.
        for (const std::size_t length : {0u, 1u, 60u, 61u, 14000u}) {
            for (const GeneKind kind : {GeneKind::Fasta, GeneKind::RawData, GeneKind::GenBank}) {
                SCOPED_TRACE(std::string(header.name) + ", " + std::to_string(length) + " bases, kind " +
                             std::to_string(static_cast<int>(kind)));
                GeneWorkspace genes = header.genes;
                genes.fastaName.assign("gene name");
                genes.sequence(kind).assign(bases(length));
                // The first pass is allowed to shorten the name and the header fields, so only the
                // bases are compared with the original. The loaded gene is then the reference, and
                // another save and load must give back both the same gene and the same bytes.
                const GeneWorkspace once = readBack(kind, written(kind, genes));
                EXPECT_EQ(once.sequence(kind), genes.sequence(kind));
                const std::string file = written(kind, once);
                const GeneWorkspace twice = readBack(kind, file);
                EXPECT_TRUE(twice == once);
                EXPECT_EQ(written(kind, twice), file);
            }
        }
    }
}

TEST(GeneFileByName, SaveThenLoadAndReportErrors)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("gene.gb");
    const GeneWorkspace genes = addedGenBankGene();
    const io::WriteResult saved = saveGeneFile(GeneKind::GenBank, genes, path);
    ASSERT_TRUE(saved.written()) << saved.error;
    // Saving by name must put the same bytes on disk as writing to a stream.
    EXPECT_EQ(readBytes(path), written(GeneKind::GenBank, genes));

    GeneWorkspace loaded;
    const auto result = loadGeneFile(GeneKind::GenBank, path, loaded);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), (SequenceImport{130, false}));
    EXPECT_EQ(loaded.genBankSequence, genes.genBankSequence);

    // One base more than fits: 14000 are stored and the result says the rest was cut off.
    writeBytes(path, "<many>\r\n" + std::string(14001, 'A')); // one line, read whole
    EXPECT_EQ(loadGeneFile(GeneKind::Fasta, path, loaded).value(), (SequenceImport{14000, true}));
    std::string longGene = "<many>\r\n";
    // 234 lines of 60 make 14040 bases, so here the limit is passed by 40 within the last of many
    // lines instead of inside a single long one.
    for (int i = 0; i < 234; ++i) {
        longGene += bases(60) + "\r\n";
    }
    writeBytes(path, longGene);
    EXPECT_EQ(loadGeneFile(GeneKind::Fasta, path, loaded).value(), (SequenceImport{14000, true}));

    // A gzip copy of a saved gene loads as the gene itself; a damaged one is
    // said by name and reason and keeps the slot.
    const std::string member = gzipMember(written(GeneKind::GenBank, genes));
    writeBytes(path, member);
    GeneWorkspace unzipped;
    const auto fromGzip = loadGeneFile(GeneKind::GenBank, path, unzipped);
    ASSERT_TRUE(fromGzip.ok()) << fromGzip.error();
    EXPECT_EQ(fromGzip.value(), (SequenceImport{130, false}));
    EXPECT_EQ(unzipped.genBankSequence, genes.genBankSequence);
    EXPECT_TRUE(unzipped.genBankHeader.fields == loaded.genBankHeader.fields); // as read from the plain file
    // Half of the compressed data starts like a proper gzip file and breaks off, so the error only
    // appears while it is being unpacked. The gene loaded just before must survive that.
    writeBytes(path, member.substr(0, member.size() / 2));
    const auto damaged = loadGeneFile(GeneKind::GenBank, path, unzipped);
    ASSERT_FALSE(damaged.ok());
    EXPECT_EQ(damaged.error(), path + " is damaged: unexpected end of the compressed data");
    EXPECT_EQ(unzipped.genBankSequence, genes.genBankSequence);

    // A copy of the whole workspace, so the comparison after the failed load covers every slot and
    // not just Raw Data.
    const GeneWorkspace before = loaded;
    const auto missing = loadGeneFile(GeneKind::RawData, dir.file("none"), loaded);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Cannot read " + dir.file("none") + ": No such file or directory");
    EXPECT_TRUE(loaded == before);
}

namespace {

TEST(GeneFileLayouts, AFileWhoseFirstLineIsOfAnotherLayoutIsRefusedByName)
{
    const std::string locus = " is a GenBank record (its first line begins LOCUS), not a ";
    const std::string header = " is a FASTA record (its first line begins \">\"), not a ";
    const std::string bracketed = " is a FASTA gene file (its first line begins \"<\"), not a ";
    struct Row {
        GeneKind kind;
        std::string firstLine;
        std::string refusal; // empty: read as ever
    };
    // The first line is matched from its first column and in capitals, so " LOCUS" and "locus abc"
    // are not taken for GenBank, but a UTF-8 byte order mark in front of LOCUS is passed over. Raw
    // Data refuses ">" yet accepts "<abc>", while GenBank refuses both. An unknown first line is
    // never a reason to refuse.
    const std::vector<Row> rows = {
        {GeneKind::Fasta, "LOCUS       AB000263     368 bp    DNA     linear   PRI 05-FEB-1999", locus + "FASTA"},
        {GeneKind::Fasta, "\xef\xbb\xbfLOCUS x", locus + "FASTA"},
        {GeneKind::Fasta, "<abc>", ""},
        {GeneKind::Fasta, ">abc def", ""},
        {GeneKind::Fasta, "any name", ""},
        {GeneKind::Fasta, " LOCUS", ""},
        {GeneKind::RawData, "LOCUS", locus + "Raw Data"},
        {GeneKind::RawData, ">seq1", header + "Raw Data"},
        {GeneKind::RawData, "<abc>", ""},
        {GeneKind::RawData, "acgtacgt", ""},
        {GeneKind::RawData, "", ""},
        {GeneKind::GenBank, ">seq1 a FASTA record", header + "GenBank"},
        {GeneKind::GenBank, "<abc>", bracketed + "GenBank"},
        {GeneKind::GenBank, "LOCUS       abc", ""},
        {GeneKind::GenBank, "locus abc", ""},
        {GeneKind::GenBank, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.firstLine);
        // An empty message means the file may be read. Otherwise the text begins with the name
        // that was passed in, "FILE" here and the real path in the load below.
        const std::string refusal = row.refusal.empty() ? "" : "FILE" + row.refusal + " gene file.";
        EXPECT_EQ(otherLayoutMessage(row.kind, row.firstLine, "FILE"), refusal);

        // The reader looks at the first line without reading it, a byte at a time too.
        std::istringstream in(row.firstLine + "\r\nacgt\r\n");
        TextLineReader lines(in, 1);
        EXPECT_EQ(otherLayoutMessage(row.kind, lines, "FILE"), refusal);
        // The line must still come back complete, byte order mark included, after it has been
        // looked at.
        EXPECT_EQ(lines.readLine(), row.firstLine);

        // Load refuses the file and keeps the slot as it was.
        TemporaryDirectory dir("helix-layouts");
        const std::string path = dir.path().string() + "/gene";
        // The temporary stream is destroyed at the end of this statement, which writes out and
        // closes the file before it is loaded.
        std::ofstream(path, std::ios::binary) << row.firstLine << "\r\nacgt\r\n";
        GeneWorkspace genes;
        genes.sequence(row.kind).assign("ggg");
        const auto loaded = loadGeneFile(row.kind, path, genes);
        if (row.refusal.empty()) {
            EXPECT_TRUE(loaded);
        } else {
            ASSERT_FALSE(loaded);
            EXPECT_EQ(loaded.error(), path + row.refusal + " gene file.");
            // The three bases put in beforehand are still there. Loading the file would have
            // replaced them.
            EXPECT_EQ(genes.sequence(row.kind).length(), 3);
        }
    }
}

} // namespace
