// helixbench-batch's tables (--format tsv|bed) over every record, both strands,
// IUPAC patterns, NCBI table numbers and the standard layouts of convert, run
// as the built program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/EnzymeTable.h"
#include "genefiles/GeneFileFormat.h"
#include "tests/support/Gzip.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryDirectory.h"
#include "workspace/GeneWorkspace.h"

namespace {

using testsupport::readBytes;
using testsupport::writeBytes;

const std::string toolPath = std::string(HELIX_BINARY_DIR) + "/batch/helixbench-batch";
const std::string dataDir = std::string(HELIX_TEST_DATA_DIR) + "/batch/";
const std::string threeRecords = dataDir + "three.fa";
// gene.txt is plain text: the ambiguity letters of its words and bases are kept, the other letters skipped, with notes.
const std::string geneTextNote = "helixbench-batch: note: " + dataDir +
                                 "gene.txt: The gene keeps 15 ambiguity letters in their places (2 b, 1 d, 2 h, 1 k, 1 m, "
                                 "3 n, 2 r, 2 s, 1 w).\nhelixbench-batch: note: " + dataDir +
                                 "gene.txt: 17 letters that are no IUPAC code were skipped (7 e, 1 f, 3 i, 3 l, 3 o).\n";

using ToolRun = testsupport::ProgramRun;

class BatchTables : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (scratch_.path() / name).string(); }

    // Runs `program` (the tool when not named) with `args`, standard input from /dev/null.
    ToolRun run(const std::vector<std::string>& args, const std::string& program = toolPath)
    {
        return testsupport::runProgram(program, args, scratch_.path());
    }

    // A run that exits 0 with `notes` (none by default) on standard error.
    ToolRun succeeds(const std::vector<std::string>& args, const std::string& notes = "")
    {
        ToolRun r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, notes);
        return r;
    }

    testsupport::TemporaryDirectory scratch_{"helix-batch-tables"};
};

constexpr const char* searchHeader = "record\tstart\tend\tstrand\tpattern\tmatched\n";

TEST_F(BatchTables, ColumnsOfEachTableOnKnownHits)
{
    // three.fa: "first" is ggaattcaaggaattcca (gaattc at 2 and 11, a palindrome);
    // "second" is ccatcccatggatgaaatag (ggatg at 10, its reverse complement
    // catcc at 2); "third" has no bases.
    struct Row {
        std::string name;
        std::vector<std::string> args;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"palindrome, both strands: once per strand", {"search", "--format", "tsv", "--strand", "both", "gaattc"},
         std::string(searchHeader) + "first\t2\t7\t+\tgaattc\tgaattc\nfirst\t2\t7\t-\tgaattc\tgaattc\n"
                                     "first\t11\t16\t+\tgaattc\tgaattc\nfirst\t11\t16\t-\tgaattc\tgaattc\n"},
        {"palindrome, forward by default", {"search", "--format=tsv", "GAATTC"},
         std::string(searchHeader) + "first\t2\t7\t+\tgaattc\tgaattc\nfirst\t11\t16\t+\tgaattc\tgaattc\n"},
        {"not a palindrome, both strands", {"search", "--format", "tsv", "--strand", "both", "ggatg"},
         std::string(searchHeader) + "second\t2\t6\t-\tggatg\tggatg\nsecond\t10\t14\t+\tggatg\tggatg\n"},
        {"not a palindrome, reverse strand only", {"search", "--format", "tsv", "--strand", "reverse", "ggatg"},
         std::string(searchHeader) + "second\t2\t6\t-\tggatg\tggatg\n"},
        {"iupac, the matched text as it stands", {"search", "--format", "tsv", "--iupac", "ggnwg"},
         std::string(searchHeader) + "second\t10\t14\t+\tggnwg\tggatg\n"},
        // BED: 0-based start, exclusive end, the pattern as name.
        {"bed, both strands", {"search", "--format", "bed", "--strand", "both", "ggatg"},
         "second\t1\t6\tggatg\t0\t-\nsecond\t9\t14\tggatg\t0\t+\n"},
        {"sites", {"sites", "--format", "tsv"},
         "record\tenzyme\tsite\tstart\tend\tcut\n"
         "first\tEcoRI\tgaattc\t2\t7\t3\nfirst\tEcoRI\tgaattc\t11\t16\t12\n"
         "second\tNcoI\tccatgg\t6\t11\t7\nsecond\tStyI\tccwwgg\t6\t11\t7\n"},
        {"sites bed", {"sites", "--format", "bed"},
         "first\t1\t7\tEcoRI\t0\t+\nfirst\t10\t16\tEcoRI\t0\t+\nsecond\t5\t11\tNcoI\t0\t+\n"
         "second\t5\t11\tStyI\t0\t+\n"},
        // ccc at 5 to 7 of "second" is the only stretch of three g or c.
        {"rich", {"rich", "--format", "tsv", "gc", "3", "100"},
         "record\tstart\tend\tkind\tlength\tpercent\nsecond\t5\t7\tgc\t3\t100\n"},
        {"rich bed", {"rich", "--format", "bed", "gc", "3", "100"}, "second\t4\t7\tgc_rich\t1000\t.\n"},
        {"translate under NCBI table 2 (AUA is M)", {"translate", "--format", "tsv", "--table", "2"},
         "record\tframe\tstart\tend\tlength\tstart_codon\tcode\ttable\tprotein\n"
         "second\t2\t8\t19\t4\tAUG\tSGC1\t2\tMDEM\nsecond\t3\t12\t20\t2\tAUG\tSGC1\t2\tMK*\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = row.args;
        args.push_back(threeRecords);
        EXPECT_EQ(succeeds(args).out, row.expected);
    }
}

TEST_F(BatchTables, EveryRecordWholeWithoutTheLimits)
{
    // A FASTA record of 20000 bases, hit at 19991, and a flat-file entry of 400
    // numbered lines (24000 bases), hit at 23001: both past 14000 and 231 lines.
    std::string fasta = ">big\n";
    std::string bases(20000, 'c');
    bases.replace(19990, 6, "gaattc");
    for (std::size_t i = 0; i < bases.size(); i += 70) {
        fasta += bases.substr(i, 70) + "\r\n";
    }
    fasta += ">small\nGAATTC\n";
    writeBytes(path("big.fa"), fasta);

    std::string flat = readBytes(dataDir + "flat.gb") + "LOCUS       LONG     24000 bp\nORIGIN\n";
    std::string entry(24000, 't');
    entry.replace(23000, 6, "gaattc");
    for (std::size_t i = 0; i < entry.size(); i += 60) {
        flat += std::to_string(i + 1) + " " + entry.substr(i, 60) + "\n";
    }
    flat += "//\n";
    writeBytes(path("flat.gb"), flat);

    const std::string bigHits =
        std::string(searchHeader) + "big\t19991\t19996\t+\tgaattc\tgaattc\nsmall\t1\t6\t+\tgaattc\tgaattc\n";
    EXPECT_EQ(succeeds({"search", "--format", "tsv", "gaattc", path("big.fa")}).out, bigHits);
    // gzip input, whatever its name; damaged gzip input is no table.
    const std::string compressed = testsupport::gzipMembers(fasta, 3);
    writeBytes(path("big.fa.gz"), compressed);
    EXPECT_EQ(succeeds({"search", "--format", "tsv", "gaattc", path("big.fa.gz")}).out, bigHits);
    writeBytes(path("cut.gz"), compressed.substr(0, compressed.size() - 9));
    const ToolRun cut = run({"search", "--format", "tsv", "gaattc", path("cut.gz")});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_EQ(cut.err, "helixbench-batch: " + path("cut.gz") + " is damaged: unexpected end of the compressed data\n");
    // BGZF without its end-of-file block: read, with a note.
    const std::string blocks = testsupport::bgzf(fasta, 5000);
    writeBytes(path("noend.gz"), blocks.substr(0, blocks.size() - testsupport::bgzf("").size()));
    const ToolRun noEnd = run({"search", "--format", "tsv", "gaattc", path("noend.gz")});
    EXPECT_EQ(noEnd.exitCode, 0);
    EXPECT_EQ(noEnd.out, bigHits);
    EXPECT_EQ(noEnd.err, "helixbench-batch: note: " + path("noend.gz") +
                             ": the BGZF end-of-file block is missing: the file may have been cut short.\n");
    const std::string flatRows = "FIRST\t4\t10\tgaattc\t0\t+\nTHIRD\t0\t6\tgaattc\t0\t+\nTHIRD\t6\t12\tgaattc\t0\t+\n"
                                 "LONG\t23000\t23006\tgaattc\t0\t+\n";
    EXPECT_EQ(succeeds({"flatfile", "--format", "bed", "gaattc", path("flat.gb")}).out, flatRows);
    // Several files: the rows of each in turn, under one header; one that
    // cannot be read ends the table after the rows before it.
    writeBytes(path("flat.gb.gz"), testsupport::gzipMember(flat));
    EXPECT_EQ(succeeds({"flatfile", "--format", "bed", "gaattc", path("flat.gb"), path("flat.gb.gz")}).out,
              flatRows + flatRows);
    const ToolRun twoTables = succeeds({"flatfile", "--format", "tsv", "gaattc", path("flat.gb"), path("flat.gb")});
    EXPECT_EQ(twoTables.out.find(searchHeader, 1), std::string::npos);
    const ToolRun missing = run({"flatfile", "--format", "bed", "gaattc", path("flat.gb"), path("none.gb")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, flatRows);
    EXPECT_NE(missing.err.find(path("none.gb")), std::string::npos) << missing.err;
    // The default layout of the same run keeps the menu command's limits.
    const ToolRun menu = run({"flatfile", "gaattc", path("flat.gb")});
    EXPECT_EQ(menu.exitCode, 0);
    EXPECT_EQ(menu.out.find("LONG"), std::string::npos);
    EXPECT_NE(menu.err.find("1 entry was searched over its first 13860 bases only"), std::string::npos) << menu.err;

    // A GenBank file given to search, and three records of every other table.
    EXPECT_EQ(succeeds({"search", "--format", "tsv", "--genbank", "gaattc", path("flat.gb")}).out,
              succeeds({"flatfile", "--format", "tsv", "gaattc", path("flat.gb")}).out);
    const std::string translated = succeeds({"translate", "--format", "tsv", "--start", "att", path("flat.gb")}).out;
    for (const std::string id : {"FIRST\t", "THIRD\t", "LONG\t"}) {
        EXPECT_NE(translated.find("\n" + id), std::string::npos) << id;
    }
}

TEST_F(BatchTables, IupacPatternsFindWhatTheRestrictionMapFinds)
{
    std::mt19937 random(93);
    std::string bases(4000, 'a');
    for (char& c : bases) {
        c = "acgt"[std::uniform_int_distribution<int>(0, 3)(random)];
    }
    writeBytes(path("random.fa"), ">random\n" + bases + "\n");
    // enzyme -> the starts of its sites, from the map's own table
    std::map<std::string, std::vector<std::string>> mapped;
    std::istringstream sites(succeeds({"sites", "--format", "tsv", path("random.fa")}).out);
    std::string line;
    std::getline(sites, line);
    while (std::getline(sites, line)) {
        std::istringstream fields(line);
        std::string record, enzyme, site, start;
        fields >> record >> enzyme >> site >> start;
        mapped[site].push_back(start);
    }
    std::size_t withSites = 0;
    for (const analysis::EnzymeEntry& entry : analysis::enzymeTable()) {
        const std::string site(entry.site);
        std::vector<std::string> starts;
        std::istringstream found(succeeds({"search", "--format", "tsv", "--iupac", site, path("random.fa")}).out);
        std::getline(found, line);
        while (std::getline(found, line)) {
            std::istringstream fields(line);
            std::string record, start;
            fields >> record >> start;
            starts.push_back(start);
        }
        // Rows sharing a site give each start once per row in the map.
        std::vector<std::string> expected = mapped[site];
        std::vector<std::string> once;
        for (const std::string& s : expected) {
            if (std::find(once.begin(), once.end(), s) == once.end()) {
                once.push_back(s);
            }
        }
        EXPECT_EQ(starts, once) << site;
        withSites += starts.empty() ? 0 : 1;
    }
    EXPECT_GT(withSites, 40u) << "the random gene should hold many of the sites";

    // Without a table, --iupac changes only how PATTERN is compared.
    EXPECT_EQ(succeeds({"search", "--iupac", "gaawtc", dataDir + "gene.txt"}, geneTextNote).out, "29\r\n61\r\n");
    EXPECT_EQ(succeeds({"search", "gaawtc", dataDir + "gene.txt"}, geneTextNote).out, "");
}

TEST_F(BatchTables, NoSiteAndNoIupacLetterSpansWhatIsNoBase)
{
    // n, r and gaps are positions of a record, but stand for no known base: a
    // gap between gcc and ggc is no BglI site, and n passes only a, c, g, t, u.
    writeBytes(path("gaps.fa"), ">gaps\naaagcc-----ggcaaacc-ggaaaccaggttt\n>ambiguous\nccnggccrggacgnnacg\n");
    EXPECT_EQ(succeeds({"sites", "--format", "tsv", path("gaps.fa")}).out,
              "record\tenzyme\tsite\tstart\tend\tcut\n"
              "gaps\tApyI\tccwgg\t26\t30\t28\n"
              "gaps\tEcoRII\tccwgg\t26\t30\t26\n"
              "gaps\tScrFI\tccngg\t26\t30\t28\n"
              "ambiguous\tHaeIII\tggcc\t4\t7\t6\n");
    struct Row {
        std::string pattern;
        std::string hits; // start and strand of each hit, in order
    };
    const std::vector<Row> rows = {
        {"cgn", "ambiguous 11 - ambiguous 16 - "},
        {"ccngg", "gaps 26 + gaps 26 - "},
        {"gccnnnnnggc", ""},
    };
    for (const Row& row : rows) {
        const std::string out =
            succeeds({"search", "--format", "tsv", "--iupac", "--strand", "both", row.pattern, path("gaps.fa")}).out;
        std::istringstream lines(out);
        std::string line;
        std::getline(lines, line);
        std::string hits;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string record, start, end, strand;
            fields >> record >> start >> end >> strand;
            hits += record + " " + start + " " + strand + " ";
        }
        EXPECT_EQ(hits, row.hits) << row.pattern;
    }
}

TEST_F(BatchTables, NulBlanksTabsAndAByteOrderMarkAreReadAsTheHelpSays)
{
    // A NUL is a position as any byte that is no base, so gaa NUL ttc is no
    // EcoRI site and ttc stands at 8. Blanks and tabs within a FASTA line are
    // positions too, as seqkit counts them (seqkit locate finds gt at 4 and 14
    // in "ac gt<tab>ac" "GG  Tgt"); those that end a line are none. A UTF-8
    // byte-order mark before the first line is passed over.
    writeBytes(path("nul.fa"), std::string(">a\naaagaa\0ttcaaa\n", 18));
    writeBytes(path("blanks.fa"), "\xEF\xBB\xBF>b x\nac gt\tac\nGG  Tgt  \t\n");
    writeBytes(path("mark.gb"), std::string("\xEF\xBB\xBFLOCUS       C\nORIGIN\n        1 gaa\0t tcgt\n//\n", 48));
    struct Row {
        std::string pattern;
        std::string file;
        std::string rows;
    };
    const std::vector<Row> rows = {
        {"gaattc", "nul.fa", ""},
        {"ttc", "nul.fa", "a\t7\t10\tttc\t0\t+\n"},
        {"gt", "blanks.fa", "b\t3\t5\tgt\t0\t+\nb\t13\t15\tgt\t0\t+\n"},
        {"gtac", "blanks.fa", ""},
        {"acgg", "blanks.fa", "b\t6\t10\tacgg\t0\t+\n"},
        {"ttcgt", "mark.gb", "C\t4\t9\tttcgt\t0\t+\n"},
        {"gaattc", "mark.gb", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(succeeds({"search", "--format", "bed", row.pattern, path(row.file)}).out, row.rows)
            << row.pattern << " in " << row.file;
    }
    std::istringstream words(succeeds({"search", "--help"}).out);
    std::string help;
    for (std::string word; words >> word;) {
        help += word + " ";
    }
    EXPECT_NE(help.find("(n, gaps, blanks, tabs and NUL too), lower-cased, but the blanks and tabs that end the line"),
              std::string::npos)
        << help;
}

TEST_F(BatchTables, TheOtherStrandOfARecordInUIsWrittenInU)
{
    // seqkit locate finds gaauuc at 8-13 on both strands of this RNA; u and t
    // both pair with a, so a pattern in u stands on the DNA's other strand too.
    writeBytes(path("rna.fa"), ">rna\nacguuacgaauucaaggu\n>dna\nacgttacgaattcaaggt\n");
    EXPECT_EQ(succeeds({"search", "--format", "tsv", "--strand", "both", "gaauuc", path("rna.fa")}).out,
              std::string(searchHeader) + "rna\t8\t13\t+\tgaauuc\tgaauuc\nrna\t8\t13\t-\tgaauuc\tgaauuc\n"
                                          "dna\t8\t13\t-\tgaauuc\tgaattc\n");
    EXPECT_EQ(succeeds({"search", "--format", "tsv", "--strand", "reverse", "ccuuga", path("rna.fa")}).out,
              std::string(searchHeader) + "rna\t12\t17\t-\tccuuga\tccuuga\ndna\t12\t17\t-\tccuuga\tccttga\n");
}

TEST_F(BatchTables, AFileWithoutRecordsIsNotedNotPassedOverInSilence)
{
    writeBytes(path("empty.gb"), "");
    writeBytes(path("one.fa"), ">one\nacgt\n");
    struct Row {
        std::vector<std::string> args;
        std::string out;
        std::string notes;
    };
    const std::vector<Row> rows = {
        {{"search", "--format", "tsv", "--genbank", "acg", path("one.fa")}, searchHeader,
         "helixbench-batch: note: " + path("one.fa") + ": The file holds no GenBank entries.\n"},
        {{"flatfile", "--format", "bed", "acg", path("empty.gb"), path("one.fa")}, "",
         "helixbench-batch: note: " + path("empty.gb") + ": The file holds no GenBank entries.\n"
         "helixbench-batch: note: " + path("one.fa") + ": The file holds no GenBank entries.\n"},
        {{"search", "--format", "bed", "--fasta", "acg", path("one.fa")}, "one\t0\t3\tacg\t0\t+\n", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(succeeds(row.args, row.notes).out, row.out) << row.args.front();
    }
}

// The result file counts the entry's letters, IUPAC codes included, each at its
// own place; a table counts every character of a sequence line, so only a
// character that is no IUPAC code (a gap) sets the two apart.
TEST_F(BatchTables, WholeEntriesCountLettersWhereATableCountsEveryCharacter)
{
    writeBytes(path("n.gb"), "LOCUS       NRUN                      14 bp    DNA\nORIGIN\n        1 nnnngaattc acgt\n//\n");
    EXPECT_EQ(succeeds({"flatfile", "--whole-entries", "gaattc", path("n.gb")}).out,
              "LOCUS       NRUN                      14 bp    DNA\r\n5\r\n \r\n");
    EXPECT_EQ(succeeds({"flatfile", "--format", "bed", "gaattc", path("n.gb")}).out, "NRUN\t4\t10\tgaattc\t0\t+\n");
    writeBytes(path("gap.gb"), "LOCUS       GAP                       15 bp    DNA\nORIGIN\n        1 nn-nngaatt cacgt\n//\n");
    EXPECT_EQ(succeeds({"flatfile", "--whole-entries", "gaattc", path("gap.gb")}).out,
              "LOCUS       GAP                       15 bp    DNA\r\n5\r\n \r\n");
    EXPECT_EQ(succeeds({"flatfile", "--format", "bed", "gaattc", path("gap.gb")}).out, "GAP\t5\t11\tgaattc\t0\t+\n");
    // The help says so, however its lines are wrapped.
    std::istringstream words(succeeds({"flatfile", "--help"}).out);
    std::string help;
    for (std::string word; words >> word;) {
        help += word + " ";
    }
    EXPECT_NE(help.find("each count at their own place, so positions are the entry's own"), std::string::npos) << help;
    EXPECT_NE(help.find("other characters of a sequence line are dropped, where --format tsv counts every one"),
              std::string::npos)
        << help;
}

TEST_F(BatchTables, ACodonHoldingNoBaseIsReadAsAmbiguousNotAsTheProteinsEnd)
{
    struct Row {
        std::string bases;
        std::string protein; // the protein column of the one row, from the start codon at 1
    };
    const std::vector<Row> rows = {
        {"atggcnaaarttt-aatag", "MAKXXI"}, // gcn: A whatever n is; rtt: I or V; a gap: X
        {"atgggnuarccc", "MG*"},           // uar: uaa or uag, both stops
        {"atgyuaaaa", "MLK"},              // yua: uua or cua, both L
    };
    for (const Row& row : rows) {
        writeBytes(path("codons.fa"), ">codons\n" + row.bases + "\n");
        const std::string out = succeeds({"translate", "--format", "tsv", path("codons.fa")}).out;
        EXPECT_EQ(out.substr(out.rfind('\t') + 1), row.protein + "\n") << row.bases;
    }
}

TEST_F(BatchTables, NcbiTableNumbersAreOurCodes)
{
    const std::string gene = dataDir + "gene.txt";
    const std::vector<std::pair<std::string, std::string>> same = {
        {"1", "SGC0"}, {"2", "SGC1"}, {"3", "SGC2"}, {"4", "SGC3"},  {"5", "SGC4"},
        {"6", "SGC5"}, {"9", "SGC8"}, {"10", "SGC9"}, {"11", "SGC0"},
    };
    for (const auto& [table, code] : same) {
        SCOPED_TRACE("--table " + table);
        const std::string byCode = succeeds({"translate", "--code", code, "--start", "AUA", gene}, geneTextNote).out;
        EXPECT_EQ(succeeds({"translate", "--table", table, "--start", "AUA", gene}, geneTextNote).out, byCode);
        EXPECT_NE(byCode.find(code + " - "), std::string::npos);
    }
    for (const std::string table : {"7", "8", "12", "0", "33", "x", "010x"}) {
        SCOPED_TRACE("--table " + table);
        const ToolRun r = run({"translate", "--table", table, gene});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("helixbench-batch: NCBI table '" + table +
                                      "' has no genetic code here (1, 2, 3, 4, 5, 6, 9, 10 or 11)\n"))
            << r.err;
    }
}

TEST_F(BatchTables, OptionsThatDoNotFitAreUsageErrors)
{
    struct Row {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Row> rows = {
        {{"flatfile", "--strand", "both", "gaattc", dataDir + "flat.gb"}, "--strand needs --format tsv or bed"},
        {{"flatfile", "--iupac", "gaanntc", dataDir + "flat.gb"}, "--iupac with flatfile needs --format tsv or bed"},
        {{"translate", "--format", "bed", threeRecords}, "translate writes no BED table; use --format tsv"},
        {{"search", "--format", "csv", "a", threeRecords}, "unknown format 'csv' (tsv or bed)"},
        {{"search", "--format", "tsv", "--strand", "up", "a", threeRecords}, "unknown strand 'up'"},
        {{"search", "--format", "tsv", "", threeRecords}, "PATTERN is empty"},
        {{"translate", "--code", "SGC1", "--table", "2", threeRecords}, "choose only one of --code and --table"},
        {{"convert", "--format", "tsv", "--to", "fasta", threeRecords}, "unknown option '--format'"},
        {{"sites", "--strand", "both", threeRecords}, "unknown option '--strand'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const ToolRun r = run(row.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("helixbench-batch: " + row.message)) << r.err;
    }
}

// A Python 3 that has Biopython, or empty.
std::string pythonWithBiopython()
{
    for (const std::string python : {"python3", "/usr/bin/python3"}) {
        const std::string probe = python + " -c 'import Bio' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) {
            return python;
        }
    }
    return {};
}

TEST_F(BatchTables, StandardLayoutsReadBackByBiopythonAndEmboss)
{
    const std::string python = pythonWithBiopython();
    if (python.empty()) {
        HELIX_SKIP_WITHOUT_TOOL("python3-biopython is not installed");
    }
    struct Row {
        std::string name;
        std::vector<std::string> args;
        std::string format;  // Biopython's name of the layout
        std::string id;
        std::string bases;
        std::string molecule;  // genbank only
    };
    const std::string fastaBases = "atggaattcgcgcgcatgcatgaaataggcctgatcttaaggatccacgtgaattcaaagctttga";
    workspace::GeneWorkspace genes;
    ASSERT_TRUE(genefiles::loadGeneFile(workspace::GeneKind::GenBank, dataDir + "gene.gb", genes));
    const std::string genBankBases(genes.genBankSequence.sequence());
    writeBytes(path("rna.txt"), std::string(60, 'u') + "\n" + std::string(70, 'u') + "\nacg\n");
    const std::vector<Row> rows = {
        {"fasta from fasta", {"convert", "--to", "fasta-standard", "--fasta", dataDir + "gene.fa"}, "fasta",
         "sample1", fastaBases, ""},
        {"genbank from fasta", {"convert", "--to", "genbank-standard", "--fasta", dataDir + "gene.fa"}, "genbank",
         "sample1", fastaBases, "DNA"},
        {"fasta from genbank", {"convert", "--to", "fasta-standard", "--genbank", dataDir + "gene.gb"}, "fasta",
         "SAMPLE2", genBankBases, ""},
        {"genbank from genbank", {"convert", "--to", "genbank-standard", "--genbank", dataDir + "gene.gb"},
         "genbank", "SAMPLE2", genBankBases, "DNA"},
        {"genbank of an rna text", {"convert", "--to", "genbank-standard", path("rna.txt")}, "genbank", "rna",
         std::string(130, 'u') + "acg", "RNA"},
    };
    // EMBOSS reads them back too where it is installed (always under CI=true).
    const bool emboss = testsupport::hasCommand("seqret");
    if (!emboss && testsupport::toolsRequired()) {
        ADD_FAILURE() << "emboss (seqret) is not installed (CI=true: every tool the tests use must be installed)";
    } else if (!emboss) {
        std::cerr << "note: emboss (seqret) is not installed: only Biopython reads the layouts back\n";
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolRun converted = succeeds(row.args);
        writeBytes(path("converted"), converted.out);
        // Every warning an error: the file must read back without one.
        const std::string script =
            "from Bio import SeqIO\n"
            "r = SeqIO.read('" + path("converted") + "', '" + row.format + "')\n"
            "print(r.id, str(r.seq).lower(), r.annotations.get('molecule_type', ''))\n";
        writeBytes(path("read.py"), script);
        const ToolRun read = run({"-W", "error", path("read.py")}, python);
        EXPECT_EQ(read.exitCode, 0) << read.err;
        EXPECT_EQ(read.err, "");
        EXPECT_EQ(read.out, row.id + " " + row.bases + " " + row.molecule + "\n");
        if (emboss) {
            const ToolRun seqret = run({"-auto", "-sequence", path("converted"), "-outseq", path("seqret.fa")},
                                       "seqret");
            EXPECT_EQ(seqret.exitCode, 0);
            EXPECT_EQ(seqret.err, "") << "seqret warned";
            EXPECT_NE(readBytes(path("seqret.fa")).find(row.id), std::string::npos);
        }
    }
}

// Every codon after a start, under each NCBI table we take, translated as
// Biopython translates it with that table.
TEST_F(BatchTables, NcbiTablesTranslateAsBiopythonDoes)
{
    const std::string python = pythonWithBiopython();
    if (python.empty()) {
        HELIX_SKIP_WITHOUT_TOOL("python3-biopython is not installed");
    }
    std::string fasta;
    for (const char a : std::string("tcag")) {
        for (const char b : std::string("tcag")) {
            for (const char c : std::string("tcag")) {
                fasta += ">" + std::string{a, b, c} + "\natg" + std::string{a, b, c} + "gggtaa\n";
            }
        }
    }
    writeBytes(path("codons.fa"), fasta);
    const std::vector<std::string> tables = {"1", "2", "3", "4", "5", "6", "9", "10", "11"};
    // "table record protein" for the protein read from the first base of each record.
    std::string ours;
    for (const std::string& table : tables) {
        std::istringstream rows(succeeds({"translate", "--format", "tsv", "--table", table, path("codons.fa")}).out);
        std::string line;
        std::getline(rows, line);
        while (std::getline(rows, line)) {
            std::vector<std::string> fields;
            std::istringstream split(line);
            for (std::string field; std::getline(split, field, '\t');) {
                fields.push_back(field);
            }
            ASSERT_EQ(fields.size(), 9u) << line;
            if (fields[2] == "1") {
                ours += table + " " + fields[0] + " " + fields[8] + "\n";
            }
        }
    }
    std::string tableList;
    for (const std::string& table : tables) {
        tableList += table + ",";
    }
    writeBytes(path("translate.py"),
               "from Bio import SeqIO\n"
               "for table in [" + tableList + "]:\n"
               "    for r in SeqIO.parse('" + path("codons.fa") + "', 'fasta'):\n"
               "        protein = str(r.seq.translate(table=table))\n"
               "        if '*' in protein:\n"
               "            protein = protein[:protein.index('*') + 1]\n"
               "        print(table, r.id, protein)\n");
    const ToolRun biopython = run({"-W", "error", path("translate.py")}, python);
    ASSERT_EQ(biopython.exitCode, 0) << biopython.err;
    EXPECT_EQ(ours, biopython.out);
}

// The flat-file search counts positions over an entry's own letters: after an
// n or an r the result file (capped or whole entries), the table and
// Biopython give the same positions.
TEST_F(BatchTables, FlatFilePositionsAreTheEntrysOwnAsTheTableAndBiopythonGiveThem)
{
    const std::string python = pythonWithBiopython();
    if (python.empty()) {
        HELIX_SKIP_WITHOUT_TOOL("python3-biopython is not installed");
    }
    const std::string records = std::string(HELIX_TEST_DATA_DIR) + "/genefiles/";
    writeBytes(path("two.gb"), readBytes(records + "ambiguous.gb") + readBytes(records + "two-records.gb"));
    const std::vector<std::string> patterns = {"gaattc", "acg", "cg", "ttt", "ccgg", "ctgcag"};
    // "pattern record position" lines from the result file's three-line hits.
    const auto fromResult = [](const std::string& pattern, const std::string& text) {
        std::istringstream lines(text);
        std::string locus, position, blank, found;
        while (std::getline(lines, locus) && std::getline(lines, position) && std::getline(lines, blank)) {
            std::istringstream words(locus);
            std::string keyword, name;
            words >> keyword >> name;
            position.erase(position.find('\r'));
            found += pattern + " " + name + " " + position + "\n";
        }
        return found;
    };
    std::string capped, whole, table;
    for (const std::string& pattern : patterns) {
        capped += fromResult(pattern, succeeds({"flatfile", pattern, path("two.gb")}).out);
        whole += fromResult(pattern, succeeds({"flatfile", "--whole-entries", pattern, path("two.gb")}).out);
        std::istringstream rows(succeeds({"flatfile", "--format", "tsv", pattern, path("two.gb")}).out);
        std::string line;
        std::getline(rows, line); // the heading
        while (std::getline(rows, line)) {
            table += pattern + " " + line.substr(0, line.find('\t')) + " " +
                     line.substr(line.find('\t') + 1, line.find('\t', line.find('\t') + 1) - line.find('\t') - 1) + "\n";
        }
    }
    std::string patternList;
    for (const std::string& pattern : patterns) {
        patternList += "'" + pattern + "',";
    }
    writeBytes(path("find.py"),
               "import re\n"
               "from Bio import SeqIO\n"
               "records = list(SeqIO.parse('" + path("two.gb") + "', 'genbank'))\n"
               "for p in [" + patternList + "]:\n"
               "    for r in records:\n"
               "        for m in re.finditer('(?=' + p + ')', str(r.seq).lower()):\n"
               "            print(p, r.name, m.start() + 1)\n");
    const ToolRun biopython = run({"-W", "error", path("find.py")}, python);
    ASSERT_EQ(biopython.exitCode, 0) << biopython.err;
    EXPECT_NE(biopython.out.find("gaattc HXAMB01 51\n"), std::string::npos); // after three n and an r
    EXPECT_EQ(capped, biopython.out);
    EXPECT_EQ(whole, biopython.out);
    EXPECT_EQ(table, biopython.out);
}

} // namespace
