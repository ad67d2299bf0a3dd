// Runs the built helixbench-batch and compares its bytes with what the core
// writes for the same gene: the menu commands run the same core functions.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/FlatFileSearch.h"
#include "analysis/GeneticCodes.h"
#include "analysis/RestrictionMap.h"
#include "analysis/RichScan.h"
#include "analysis/SequenceSearch.h"
#include "analysis/Translation.h"
#include "genefiles/GeneFileFormat.h"
#include "genefiles/SequenceImport.h"
#include "tests/support/Gzip.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryDirectory.h"
#include "workspace/GeneWorkspace.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readBytes;
using testsupport::writeBytes;
using workspace::GeneKind;
using workspace::GeneWorkspace;
using workspace::SequenceBuffer;

const std::string toolPath = std::string(HELIX_BINARY_DIR) + "/batch/helixbench-batch";
// The trailing slash matters: fixtures are named by plain joining, as in dataDir + "gene.txt".
// Both directories are macros set when the test is compiled.
const std::string dataDir = std::string(HELIX_TEST_DATA_DIR) + "/batch/";

using ToolRun = testsupport::ProgramRun;

// Where the child's standard input comes from.
struct Input {
    // Ignored unless pipe is true: run() then passes no text at all. A test that wants the tool to
    // read from a pipe has to set both fields, as in Input{flat, true}.
    std::string text;        // written through a pipe by a thread of the test
    bool pipe = false;       // false: /dev/null
};

// A scratch directory of the test's own, removed at the end.
class BatchTool : public ::testing::Test {
protected:
    // Some runs end before the tool has read its standard input, such as the usage errors that are
    // given text on a pipe. The thread feeding that pipe would then raise SIGPIPE, whose default
    // action kills the whole test process; ignored, it becomes a failed write.
    void SetUp() override { ::signal(SIGPIPE, SIG_IGN); }

    // Only builds the name; nothing is created. That lets tests use it for missing files and for
    // names such as "." as well.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs the tool with `args`; stdout and stderr go to files, stdout to
    // `stdoutPath` when given (e.g. /dev/full).
    ToolRun run(const std::vector<std::string>& args, const Input& input = {}, const std::string& stdoutPath = "")
    {
        // The captured streams land in dir_ as files called stdout and stderr, which
        // OutputOptionReplacesTheFileOnlyOnSuccess counts among the directory's entries. A test
        // must not use these two names for files of its own.
        return testsupport::runProgram(toolPath, args, dir_,
                                       input.pipe ? std::optional<std::string>(input.text) : std::nullopt, stdoutPath);
    }

    testsupport::TemporaryDirectory scratch_{"helix-batch"};
    // Initialised from scratch_, so it has to stay declared after it: members are built in the
    // order of their declaration.
    const fs::path dir_ = scratch_.path();
};

// The gene as the menu commands would hold it: Add a Gene's import for plain
// text, Load a Gene's reader for a layout. `notes` gets the notes the tool
// writes about it to standard error.
GeneWorkspace loadGene(const std::string& file, std::optional<GeneKind> layout, std::string* notes = nullptr)
{
    GeneWorkspace genes;
    // Each reader fills a different buffer. With a layout the gene goes into that kind's own
    // sequence in the workspace; without one it goes into rawDataSequence. geneOf() makes the same
    // choice when it looks the gene up again.
    auto read = layout ? genefiles::loadGeneFile(*layout, file, genes)
                       : genefiles::importSequenceText(file, genes.rawDataSequence);
    // An EXPECT and not an ASSERT, since gtest's fatal checks can only return from a function
    // without a result. After a failed read the test goes on with the workspace as it is, and the
    // notes are skipped because there is no value to take them from.
    EXPECT_TRUE(read);
    if (notes != nullptr && read) {
        // The notes are built in the form the tool prints, one line for each, in the order
        // importNotes() gives them. A caller can then compare the whole of standard error, so a
        // missing, extra or reordered note fails the test.
        for (const std::string& note : genefiles::importNotes(read.value())) {
            *notes += "helixbench-batch: note: " + file + ": " + note + "\n";
        }
    }
    return genes;
}

// The text fixture's first line is words: their ambiguity letters are kept, the
// letters that are no IUPAC code skipped, each with a note.
const std::string textFixtureNote =
    "The gene keeps 15 ambiguity letters in their places (2 b, 1 d, 2 h, 1 k, 1 m, 3 n, 2 r, 2 s, 1 w).";
// The letters in brackets add up to the totals: 7 + 1 + 3 + 3 + 3 is 17 here, and the nine counts
// of the note above add up to 15. Both strings are tied to the first line of gene.txt and must
// change with it.
const std::string textFixtureSkipped = "17 letters that are no IUPAC code were skipped (7 e, 1 f, 3 i, 3 l, 3 o).";

// Returns a reference into `genes`, so the workspace must outlive its use. No layout means
// RawData, because the plain text import stores the gene there.
const SequenceBuffer& geneOf(const GeneWorkspace& genes, std::optional<GeneKind> layout)
{
    return genes.sequence(layout.value_or(GeneKind::RawData));
}

// Turns a core function that writes to a stream into a string, byte for byte, so that line ends
// and trailing blanks take part in the comparisons.
std::string written(const std::function<void(std::ostream&)>& write)
{
    std::ostringstream out;
    write(out);
    return out.str();
}

// The expected output of the sites subcommand for a gene already loaded.
std::string siteMapOf(const SequenceBuffer& gene)
{
    return written([&](std::ostream& out) { analysis::writeRestrictionMap(gene, out); });
}

// Each row loads the gene with the core's reader, lets the core write the expected bytes, then
// runs the tool on the same file. This shows that the tool's options reach the core correctly. It
// can't show that the core itself is right, since both sides would change together;
// ResultsCheckableByEye has literal results for that.
TEST_F(BatchTool, EachSubcommandWritesWhatTheCoreWrites)
{
    const std::string text = dataDir + "gene.txt";
    const std::string fasta = dataDir + "gene.fa";
    const std::string genBank = dataDir + "gene.gb";
    using Layout = std::optional<GeneKind>;
    // The rows index this table from 0, while the tool's bare numbers count from 1: SGC5 is
    // codes[5], but --code=9 is codes[8]. Without an option the tool is expected to use codes[0]
    // and the start codon aug.
    const auto& codes = analysis::geneticCodes();

    struct Row {
        std::string name;
        std::vector<std::string> args;
        std::string file;
        Layout layout;
        // Takes the workspace by non-const reference because the row that converts GenBank to raw
        // changes it before writing.
        std::function<std::string(GeneWorkspace&)> expected;
    };
    const std::vector<Row> rows = {
        {"search text", {"search", "gaattc", text}, text, {},
         [](GeneWorkspace& g) { return std::string(written([&](std::ostream& o) {
             // Two other rows expect this same search from different spellings. "  GAATTC" loses
             // its leading blanks and its capitals and becomes "gaattc", whereas "gcg ttt" is cut
             // at the blank after its first word and becomes "gcg".
             analysis::writeSequenceSearchResult(o, analysis::listMatches(g.rawDataSequence, "gaattc")); })); }},
        {"search cuts the pattern at its first blank", {"search", "gcg ttt", "--raw", text}, text, GeneKind::RawData,
         [](GeneWorkspace& g) { return written([&](std::ostream& o) {
             analysis::writeSequenceSearchResult(o, analysis::listMatches(g.rawDataSequence, "gcg")); }); }},
        {"search lower-cases the pattern", {"search", "  GAATTC", text}, text, {},
         [](GeneWorkspace& g) { return std::string(written([&](std::ostream& o) {
             analysis::writeSequenceSearchResult(o, analysis::listMatches(g.rawDataSequence, "gaattc")); })); }},
        {"rich gc", {"rich", "gc", "4", "75", text}, text, {},
         [](GeneWorkspace& g) { return written([&](std::ostream& o) {
             analysis::writeRichRegions(analysis::gcRichKind, g.rawDataSequence, 4, 75, o); }); }},
        {"rich pyrimidine, options after operands", {"rich", "pyrimidine", "3", "60", fasta, "--fasta"}, fasta,
         GeneKind::Fasta, [](GeneWorkspace& g) { return written([&](std::ostream& o) {
             analysis::writeRichRegions(analysis::pyrimidineRichKind, g.fastaSequence, 3, 60, o); }); }},
        {"sites text", {"sites", text}, text, {}, [](GeneWorkspace& g) { return siteMapOf(g.rawDataSequence); }},
        {"sites genbank", {"sites", "--genbank", genBank}, genBank, GeneKind::GenBank,
         [](GeneWorkspace& g) { return siteMapOf(g.genBankSequence); }},
        {"translate defaults", {"translate", text}, text, {},
         [&](GeneWorkspace& g) { return written([&](std::ostream& o) {
             analysis::writeTranslation(g.rawDataSequence, codes[0], "aug", o); }); }},
        {"translate SGC5 from gug", {"translate", "--code", "SGC5", "--start=gtg", text}, text, {},
         [&](GeneWorkspace& g) { return written([&](std::ostream& o) {
             // The start codon is given to the tool as gtg but to the core as gug: t is turned
             // into u on the way. The row below does the same for capitals, from AUA to aua.
             analysis::writeTranslation(g.rawDataSequence, codes[5], "gug", o); }); }},
        {"translate bare 9 from AUA", {"translate", "--code=9", "--start", "AUA", "--fasta", fasta}, fasta,
         GeneKind::Fasta, [&](GeneWorkspace& g) { return written([&](std::ostream& o) {
             analysis::writeTranslation(g.fastaSequence, codes[8], "aua", o); }); }},
        {"convert fasta keeps the name", {"convert", "--to", "fasta", "--fasta", fasta}, fasta, GeneKind::Fasta,
         [](GeneWorkspace& g) { return written([&](std::ostream& o) {
             genefiles::writeGeneFile(GeneKind::Fasta, g, o); }); }},
        {"convert genbank keeps the header", {"convert", "--to=genbank", "--genbank", genBank}, genBank,
         GeneKind::GenBank, [](GeneWorkspace& g) { return written([&](std::ostream& o) {
             genefiles::writeGeneFile(GeneKind::GenBank, g, o); }); }},
        {"convert genbank to raw", {"convert", "--to", "raw", "--genbank", genBank}, genBank, GeneKind::GenBank,
         [](GeneWorkspace& g) {
             // The raw layout is written from rawDataSequence, which loading a GenBank file does
             // not fill. The letters have to be copied over first.
             g.rawDataSequence = g.genBankSequence;
             return written([&](std::ostream& o) { genefiles::writeGeneFile(GeneKind::RawData, g, o); }); }},
        {"convert text to genbank has a blank header", {"convert", "--to", "genbank", text}, text, {},
         [](GeneWorkspace& g) {
             // A new workspace carries over nothing but the letters, so the GenBank header is
             // written blank. Writing from `g` itself could bring along whatever else the reader
             // stored, such as a name.
             GeneWorkspace fresh;
             fresh.genBankSequence = g.rawDataSequence;
             return written([&](std::ostream& o) { genefiles::writeGeneFile(GeneKind::GenBank, fresh, o); }); }},
        {"convert fasta to genbank has a blank header", {"convert", "--to", "genbank", "--fasta", fasta}, fasta,
         GeneKind::Fasta, [](GeneWorkspace& g) {
             GeneWorkspace fresh;
             fresh.genBankSequence = g.fastaSequence;
             return written([&](std::ostream& o) { genefiles::writeGeneFile(GeneKind::GenBank, fresh, o); }); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string notes;
        GeneWorkspace genes = loadGene(row.file, row.layout, &notes);
        // A guard on the fixture: with an empty or very short gene the tool and the core could
        // agree on next to nothing. It is an ASSERT, so the first bad row ends the test.
        ASSERT_GT(geneOf(genes, row.layout).length(), 40);
        const std::string expected = row.expected(genes);
        const ToolRun r = run(row.args);
        EXPECT_EQ(r.exitCode, 0);
        // Compared in full, so a row whose file gives no notes also proves that the tool wrote
        // nothing to standard error.
        EXPECT_EQ(r.err, notes);
        EXPECT_EQ(r.out, expected);
    }
}

TEST_F(BatchTool, ResultsCheckableByEye)
{
    // Literal bytes, worked out from the fixtures and not from the core. Positions count from 1,
    // and each flat-file hit is a block of its own with the LOCUS line, the position and a line of
    // one blank. THIRD is hit at 1 and at 7, so its LOCUS line comes twice.
    struct Row {
        std::string name;
        std::vector<std::string> args;
        std::string expected;
        std::string err;
    };
    const std::vector<Row> rows = {
        {"search positions", {"search", "gaattc", dataDir + "gene.txt"}, "29\r\n61\r\n",
         "helixbench-batch: note: " + dataDir + "gene.txt: " + textFixtureNote + "\nhelixbench-batch: note: " +
             dataDir + "gene.txt: " + textFixtureSkipped + "\n"},
        {"flat-file hits", {"flatfile", "gaattc", dataDir + "flat.gb"},
         "LOCUS       FIRST        30 bp    DNA     linear   SYN 01-JAN-2000\r\n5\r\n \r\n"
         "LOCUS       THIRD        36 bp    DNA     linear   SYN 01-JAN-2000\r\n1\r\n \r\n"
         "LOCUS       THIRD        36 bp    DNA     linear   SYN 01-JAN-2000\r\n7\r\n \r\n", ""},
        {"fasta name as Save a Gene writes it", {"convert", "--to", "fasta", "--fasta", dataDir + "gene.fa"},
         "<sample1>\r\n"
         "atggaattcgcgcgcatgcatgaaataggcctgatcttaaggatccacgtgaattcaaag\r\n"
         "ctttga                                                      \r\n", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolRun r = run(row.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(r.out, row.expected);
    }
}

TEST_F(BatchTool, StandardInputAndPipesStream)
{
    const std::string flat = readBytes(dataDir + "flat.gb");
    std::istringstream in(flat, std::ios::binary);
    std::ostringstream expectedOut;
    analysis::writeFlatFileSearch(in, "gaattc", expectedOut);
    const std::string expected = expectedOut.str();
    // Without a hit in the fixture the comparisons below would hold between empty strings.
    ASSERT_FALSE(expected.empty());

    // A flat file from standard input, and many copies of it through a named pipe.
    ToolRun r = run({"flatfile", "gaattc", "-"}, Input{flat, true});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected);

    const std::string fifo = path("flat.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    constexpr int copies = 3000; // far more than one read block
    // Opening a FIFO for writing waits until somebody opens it for reading, and run() does not
    // return before the tool has ended. Done on one thread, the two would wait for each other, so
    // the writer gets its own and is joined only after the run.
    std::thread feeder([&] {
        std::ofstream pipeOut(fifo, std::ios::binary);
        for (int i = 0; i < copies; ++i) {
            pipeOut << flat;
        }
    });
    r = run({"flatfile", "gaattc", fifo});
    feeder.join();
    EXPECT_EQ(r.exitCode, 0);
    std::string many;
    for (int i = 0; i < copies; ++i) {
        // Each copy of the fixture ends with its last entry complete, so searching 3000 copies in
        // one stream has to give the result of one copy 3000 times. An entry lost or split between
        // two blocks of reading would show here.
        many += expected;
    }
    EXPECT_EQ(r.out, many);

    // A gene from standard input, read as a layout.
    r = run({"sites", "--genbank", "-"}, Input{readBytes(dataDir + "gene.gb"), true});
    EXPECT_EQ(r.exitCode, 0);
    // The same gene read by name is the yardstick: coming through a pipe must not change the map.
    EXPECT_EQ(r.out, siteMapOf(loadGene(dataDir + "gene.gb", GeneKind::GenBank).genBankSequence));
}

// flatfile FILE...: what searching each in turn and joining the results gives,
// for plain and gzip files and standard input, at every -j.
TEST_F(BatchTool, SeveralFlatFilesGiveTheirResultsJoinedInOrder)
{
    const std::string flat = readBytes(dataDir + "flat.gb");
    std::string longEntry = "LOCUS       LONG\r\nORIGIN\r\n";
    // Builds 400 lines of 16 letters, 6400 in all, with the only gaattc at the start of the line
    // with index 300. That is position 300 * 16 + 1 = 4801, beyond the 3696 letters searched by
    // default, so only a search of whole entries finds it.
    for (int line = 0; line < 400; ++line) {
        longEntry += std::string(line == 300 ? "gaattc" : "aaaaaa") + "aaaaaaaaaa\r\n";
    }
    longEntry += "//\r\n";
    writeBytes(path("a.gb.gz"), testsupport::gzipMember(flat));
    writeBytes(path("long.gb"), longEntry);
    // What the core gives for one input alone. The expected output is these results joined in the
    // order of the arguments.
    const auto searched = [](const std::string& text, bool whole) {
        std::istringstream in(text, std::ios::binary);
        std::ostringstream out;
        analysis::FlatFileSearchOptions options;
        options.wholeEntries = whole;
        analysis::writeFlatFileSearch(in, "gaattc", out, options);
        return out.str();
    };
    for (const bool whole : {false, true}) {
        // The four terms follow the arguments below: the gzip file, the long entry, standard input
        // and the plain fixture. Three of them hold the same text, so the long entry in second
        // place is what shows whether the order was kept.
        const std::string expected = searched(flat, whole) + searched(longEntry, whole) + searched(flat, whole) +
                                     searched(flat, whole);
        ASSERT_NE(searched(longEntry, true), searched(longEntry, false)); // the hit lies past line 231
        // With four jobs a later input can be finished before an earlier one. The output must
        // still come in argument order, the same as with one.
        for (const std::string jobs : {"1", "4"}) {
            SCOPED_TRACE(jobs + (whole ? " whole entries" : ""));
            std::vector<std::string> args = {"flatfile", "-j", jobs, "gaattc", path("a.gb.gz"), path("long.gb"), "-",
                                             dataDir + "flat.gb"};
            if (whole) {
                // Inserted right behind the subcommand, which has to stay the first argument.
                args.insert(args.begin() + 1, "--whole-entries");
            }
            const ToolRun r = run(args, Input{flat, true});
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.out, expected);
            // 231 lines of 16 letters were searched.
            EXPECT_EQ(r.err, whole ? "" : "helixbench-batch: note: " + path("long.gb") +
                                              ": 1 entry was searched over its first 3696 bases only.\n");
        }
    }
}

// A damaged or missing file ends the search there: the results before it go to
// standard output and the tool exits 1; with -o the old file stays.
TEST_F(BatchTool, AFlatFileWithoutEntriesIsNotedOnStandardError)
{
    // A FASTA file can be read to its end without trouble but has no entry to search. That counts
    // as a success with a note, unlike a file that is missing or damaged, which makes the tool
    // exit 1.
    const std::string three = dataDir + "three.fa";
    const ToolRun r = run({"flatfile", "gaattc", three}, {});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "helixbench-batch: note: " + three + ": The file holds no GenBank entry.\n");
}

TEST_F(BatchTool, AFlatFileThatCannotBeReadEndsTheSearch)
{
    const std::string flat = dataDir + "flat.gb";
    const std::string member = testsupport::gzipMember(readBytes(flat));
    // A gzip member closes with eight bytes, a checksum and a length. Taking off six leaves all
    // the compressed data and two bytes of that trailer, so the text unpacks completely and only
    // the check at the end can tell that the file was cut.
    writeBytes(path("cut.gz"), member.substr(0, member.size() - 6));
    std::string broken = member;
    // XOR with a value other than zero is sure to change the byte. What the decoder then trips
    // over depends on where the change falls, so the check on this file further down stops after
    // "is damaged: ".
    broken[broken.size() / 2] = static_cast<char>(broken[broken.size() / 2] ^ 0x55);
    writeBytes(path("broken.gz"), broken);
    const std::string first = run({"flatfile", "gaattc", flat}).out;
    const struct {
        std::string file;
        std::string message;
    } rows[] = {
        {path("cut.gz"), path("cut.gz") + " is damaged: unexpected end of the compressed data"},
        {path("missing.gb"), "Cannot read " + path("missing.gb") + ": No such file or directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        // The bad file stands between two good ones, so the results of the first must already be
        // there when the tool gives up.
        ToolRun r = run({"flatfile", "gaattc", flat, row.file, flat});
        EXPECT_EQ(r.exitCode, 1);
        // Only the beginning is compared. The cut member still unpacks to its full text before its
        // end is found missing, so hits from it may follow those of the first file.
        EXPECT_TRUE(r.out.starts_with(first));
        EXPECT_EQ(r.err, "helixbench-batch: " + row.message + "\n");
        writeBytes(path("hits.txt"), "old result\r\n");
        // Here the good file comes first, so there are hits to write before the failure. They must
        // not reach the named file: it keeps its old bytes until a run succeeds.
        r = run({"flatfile", "-o", path("hits.txt"), "gaattc", flat, row.file});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(readBytes(path("hits.txt")), "old result\r\n");
    }
    const ToolRun r = run({"flatfile", "gaattc", path("broken.gz")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.starts_with("helixbench-batch: " + path("broken.gz") + " is damaged: ")) << r.err;

    // Reserved flags in a gzip header are damage; BGZF without its end-of-file
    // block is searched, with a note.
    testsupport::GzipHeaderFields reserved;
    // This is bit 6 of the flag byte in a gzip header; the format reserves bits 5 to 7 and wants
    // them to be zero. The data behind the header is intact, so only a check of the flags can
    // refuse this file.
    reserved.moreFlags = 0x40;
    writeBytes(path("reserved.gz"), testsupport::gzipMember(readBytes(flat), reserved));
    const ToolRun flags = run({"flatfile", "gaattc", path("reserved.gz")});
    EXPECT_EQ(flags.exitCode, 1);
    EXPECT_EQ(flags.err, "helixbench-batch: " + path("reserved.gz") + " is damaged: reserved flags set in a gzip header\n");
    const std::string blocks = testsupport::bgzf(readBytes(flat), 700);
    // The BGZF form of an empty text is the end-of-file block alone, so its size is exactly what
    // has to come off the end. All blocks with data remain, which is why both files are expected
    // to give their full hits and the run to succeed.
    writeBytes(path("noend.gz"), blocks.substr(0, blocks.size() - testsupport::bgzf("").size()));
    const ToolRun noEnd = run({"flatfile", "-j", "3", "gaattc", path("noend.gz"), flat});
    EXPECT_EQ(noEnd.exitCode, 0);
    EXPECT_EQ(noEnd.out, first + first);
    EXPECT_EQ(noEnd.err, "helixbench-batch: note: " + path("noend.gz") +
                             ": the BGZF end-of-file block is missing: the file may have been cut short.\n");
}

TEST_F(BatchTool, LongGeneIsCutWithANote)
{
    std::string bases;
    std::string text; // lines of 60, as only the first 80 characters of a line count
    // Makes 14100 bases, 100 more than are kept. The file gets capitals and the comparison small
    // letters, so the run also depends on the tool lower-casing the gene. 14100 is 235 lines of
    // 60, so the text ends with a line end.
    for (int i = 0; i < 14100; ++i) {
        bases += "acgt"[i % 4];
        text += "ACGT"[i % 4];
        if (i % 60 == 59) {
            text += "\n";
        }
    }
    SequenceBuffer first;
    // The buffer is handed all 14100 bases. The two checks on the output below can both hold only
    // if it keeps the first 14000, as the tool does.
    first.assign(bases);
    const std::string expected =
        written([&](std::ostream& o) { analysis::writeSequenceSearchResult(o, analysis::listMatches(first, "gta")); });

    const ToolRun r = run({"search", "gta", "-"}, Input{text, true});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, expected);
    // In the repeated acgt, gta starts at positions 3, 7, 11 and so on, four apart. The start at
    // 13999 would need base 14001, which was cut off, so 13995 is the last one. Position 13999 in
    // the output would mean that the cut came too late.
    EXPECT_TRUE(r.out.ends_with("\r\n13995\r\n")) << "the last whole gta of the first 14000 bases";
    EXPECT_EQ(r.err, "helixbench-batch: note: standard input: The file holds more than 14000 bases; the first 14000 were "
                     "kept.\n");
}

TEST_F(BatchTool, NotesOnWhatWasNotReadGoToStandardErrorAndTheRunSucceeds)
{
    const std::string three = dataDir + "three.fa";
    const std::string twoRecords = std::string(HELIX_TEST_DATA_DIR) + "/genefiles/two-records.gb";
    const std::string note = "helixbench-batch: note: ";
    // The two multi-record fixtures are each searched once without a layout and once with the
    // right one, and both ways must give the same hits and notes. The last row has a header but no
    // bases: that is an empty result and a success, not an error.
    struct Row {
        std::vector<std::string> args;
        Input input;
        std::string out;
        std::string err;
    };
    const std::string fastaNote = note + three + ": 2 more FASTA records in the file were not read.\n";
    const std::string genBankNotes = note + twoRecords +
                                     ": The gene keeps 1 ambiguity letter in its place (1 n).\n" + note +
                                     twoRecords + ": 1 more GenBank record in the file was not read.\n";
    const std::vector<Row> rows = {
        {{"search", "gaattc", three}, {}, "2\r\n11\r\n", fastaNote},
        {{"search", "--fasta", "gaattc", three}, {}, "2\r\n11\r\n", fastaNote},
        {{"search", "ccagtgccct", twoRecords}, {}, "72\r\n", genBankNotes},
        {{"search", "--genbank", "ccagtgccct", twoRecords}, {}, "72\r\n", genBankNotes},
        {{"search", "a", "-"}, Input{">only a header\n; and a comment\n", true}, "",
         note + "standard input: The file holds no bases.\n"},
    };
    for (const Row& row : rows) {
        // The first two arguments alone would not tell the rows apart. The option is added when
        // there is one, so a failure shows which of the two runs on a file it was.
        SCOPED_TRACE(row.args.back() + (row.args.size() > 3 ? " " + row.args[1] : ""));
        const ToolRun r = run(row.args, row.input);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, row.out);
        EXPECT_EQ(r.err, row.err);
    }
}

TEST_F(BatchTool, UsageErrorsExitTwoWithTheUsageLine)
{
    const std::string gene = dataDir + "gene.txt";
    struct Row {
        std::vector<std::string> args;
        // Only the beginning of the message, compared after the program's name. Some rows
        // therefore stop behind the quoted value, as the one for --mismatches -1 does, and leave
        // the wording of the reason open.
        std::string message;
        std::string usage; // the subcommand named in the usage line, or "COMMAND"
    };
    // Numbers are tried just past their limits: a pattern of 129 letters where 128 are allowed,
    // 32768 where 32767 is the largest, 0 jobs where 1 is the least. The values of 11 and 20
    // digits are there because they do not fit a 32-bit or a 64-bit integer and must be refused,
    // not wrapped round.
    const std::vector<Row> rows = {
        {{}, "no command given", "COMMAND"},
        {{"serch", "a", gene}, "unknown command 'serch'", "COMMAND"},
        {{"--frobnicate"}, "unknown option '--frobnicate'", "COMMAND"},
        {{"search", "gaattc"}, "missing GENE", "search"},
        {{"search", "a", gene, "extra"}, "unexpected argument 'extra'", "search"},
        {{"search", "--fasta", "--raw", "a", gene}, "choose only one of --fasta, --raw and --genbank", "search"},
        {{"search", "-x", "a", gene}, "unknown option '-x'", "search"},
        {{"search", "a", gene, "-o"}, "option '-o' needs a value", "search"},
        {{"search", "a", gene, "-o", "x", "-o", "y"}, "option '-o' given twice", "search"},
        {{"search", std::string(129, 'a'), gene}, "PATTERN is longer than 128 characters", "search"},
        {{"search", "--code", "SGC1", "a", gene}, "unknown option '--code'", "search"},
        {{"search", "--mismatches", "129", "a", gene}, "option '--mismatches' '129': not a whole number from 0 to 128",
         "search"},
        {{"search", "--mismatches", "-1", "a", gene}, "option '--mismatches' '-1'", "search"},
        {{"search", "--mismatches=two", "a", gene}, "option '--mismatches' 'two'", "search"},
        {{"flatfile", "--mismatches", "1", "a", gene}, "unknown option '--mismatches'", "flatfile"},
        {{"flatfile", "--fasta", "a", gene}, "unknown option '--fasta'", "flatfile"},
        {{"flatfile", "a"}, "missing FILE", "flatfile"},
        {{"flatfile", "a", "-", gene, "-"}, "standard input '-' given twice", "flatfile"},
        {{"flatfile", "-j", "0", "a", gene}, "option '-j' '0': not a whole number from 1 to 1024", "flatfile"},
        {{"flatfile", "--jobs=x", "a", gene}, "option '-j' 'x': not a whole number from 1 to 1024", "flatfile"},
        {{"flatfile", "-j", "99999999999", "a", gene}, "option '-j' '99999999999'", "flatfile"},
        {{"flatfile", "a", gene, "-j"}, "option '-j' needs a value", "flatfile"},
        {{"flatfile", "--format", "bed", "--whole-entries", "a", gene}, "--whole-entries is for the result file",
         "flatfile"},
        {{"rich", "gcc", "4", "75", gene}, "unknown KIND 'gcc'", "rich"},
        {{"rich", "gc", "0", "75", gene},
         "MINLENGTH '0': The minimum length must be a whole number of at least 1.", "rich"},
        {{"rich", "gc", "-5", "75", gene}, "MINLENGTH '-5' is not a whole decimal number", "rich"},
        {{"rich", "gc", "4.5", "75", gene}, "MINLENGTH '4.5' is not a whole decimal number", "rich"},
        {{"rich", "gc", "$1F", "75", gene}, "MINLENGTH '$1F' is not a whole decimal number", "rich"},
        {{"rich", "gc", "32768", "75", gene},
         "MINLENGTH '32768': The minimum length must lie between 1 and 32767.", "rich"},
        {{"rich", "at", "4", "99999999999999999999", gene},
         "MINPERCENT '99999999999999999999': The minimum percentage must lie between 1 and 32767.", "rich"},
        {{"rich", "at", "4", "", gene}, "MINPERCENT '' is not a whole decimal number", "rich"},
        {{"translate", "--code", "SGC7", gene}, "unknown genetic code 'SGC7'", "translate"},
        {{"translate", "--start", "aug1", gene}, "unknown start codon 'aug1'", "translate"},
        {{"convert", gene}, "missing --to fasta|raw|genbank", "convert"},
        {{"convert", "--to", "embl", gene}, "unknown layout 'embl'", "convert"},
        {{"sites", ""}, "GENE is an empty name", "sites"},
    };
    for (const Row& row : rows) {
        std::string trace = "args:";
        for (const std::string& a : row.args) {
            // The brackets make an empty argument visible in the trace, as in the rows for
            // MINPERCENT and for an empty GENE.
            trace += " [" + a + "]";
        }
        SCOPED_TRACE(trace);
        const ToolRun r = run(row.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("helixbench-batch: " + row.message)) << r.err;
        // The blank behind the subcommand makes the name match as a whole word. Together with the
        // line end searched for in front, it shows that the usage has a line of its own below the
        // message and belongs to the right subcommand.
        const std::string usage = row.usage == "COMMAND" ? "Usage: helixbench-batch COMMAND"
                                                         : "Usage: helixbench-batch " + row.usage + " ";
        EXPECT_NE(r.err.find("\n" + usage), std::string::npos) << r.err;
    }
}

TEST_F(BatchTool, FileErrorsExitOneNamingTheFile)
{
    const std::string missing = path("no-such-gene.txt");
    const std::string gene = dataDir + "gene.fa"; // bases only under its header: no notes
    const std::string standardFasta = path("standard.fa");
    // A plain FASTA record for the rows that name a wrong layout. The tool must say what the file
    // is instead of reading its header as bases.
    writeBytes(standardFasta, ">seq1 a FASTA record\nacgtacgt\n");
    struct Row {
        std::vector<std::string> args;
        std::string message;
    };
    // These are failures of files and not of the command line, so the exit status is 1 and no
    // usage line follows: standard error must be the message and nothing else. Where the system
    // refused, its own wording of the reason ends the message.
    const std::vector<Row> rows = {
        {{"search", "a", missing}, "Cannot read " + missing + ": No such file or directory"},
        {{"flatfile", "a", missing}, "Cannot read " + missing + ": No such file or directory"},
        {{"sites", "--genbank", dir_.string()}, "Cannot read " + dir_.string() + ": Is a directory"},
        {{"sites", gene, "-o", path("no-dir/map.txt")},
         "Cannot write " + path("no-dir/map.txt") + ": No such file or directory"},
        {{"convert", "--to", "raw", gene, "-o", dir_.string()}, "Cannot write " + dir_.string() + ": Is a directory"},
        {{"convert", "--to", "genbank", "--genbank", standardFasta}, standardFasta +
         " is a FASTA record (its first line begins \">\"), not a GenBank gene file."},
        {{"sites", "--raw", standardFasta}, standardFasta +
         " is a FASTA record (its first line begins \">\"), not a Raw Data gene file."},
        {{"sites", "--fasta", dataDir + "gene.gb"}, dataDir +
         "gene.gb is a GenBank record (its first line begins LOCUS), not a FASTA gene file."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const ToolRun r = run(row.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "helixbench-batch: " + row.message + "\n");
    }

    // On Linux writing to /dev/full fails with "No space left on device". Output this small can
    // sit in a buffer until the end of the run, so the tool has to check the final flush as well
    // before it reports success.
    const ToolRun full = run({"sites", gene}, {}, "/dev/full");
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err, "helixbench-batch: Cannot write standard output: No space left on device\n");
}

TEST_F(BatchTool, OutputOptionReplacesTheFileOnlyOnSuccess)
{
    const std::string gene = dataDir + "gene.fa"; // bases only under its header: no notes
    const std::string target = path("map.txt");
    writeBytes(target, "old result\r\n");

    // A failed read leaves the old file as it was.
    ToolRun r = run({"sites", path("missing.txt"), "-o", target});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(readBytes(target), "old result\r\n");

    r = run({"sites", "-o", target, gene});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // The temporary workspace lives until the end of the whole expression, so the reference to its
    // sequence is still valid while the map is written.
    EXPECT_EQ(readBytes(target), siteMapOf(loadGene(gene, {}).rawDataSequence));

    // The long spelling with an equals sign must act as -o does. The file is compared with what
    // the same search prints to standard output.
    r = run({"flatfile", "--output=" + path("hits.txt"), "gaattc", dataDir + "flat.gb"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readBytes(path("hits.txt")), run({"flatfile", "gaattc", dataDir + "flat.gb"}).out);

    // Exactly the directory's old entries and the two results: no temporary left behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    // The entries stdout and stderr are the captures that run() keeps in this directory. A
    // temporary file of the tool, even one left by the failed first run, would appear as a fifth
    // name.
    EXPECT_EQ(names, (std::vector<std::string>{"hits.txt", "map.txt", "stderr", "stdout"}));
}

TEST_F(BatchTool, HelpAndVersion)
{
    struct Row {
        std::vector<std::string> args;
        std::string begins;
    };
    // Help has to win over whatever else is on the line: "rich gc --help 0" has no complete set of
    // operands and "search --help" has none at all, yet both exit 0 with nothing on standard
    // error. Only the beginnings are compared, so the option lists may grow.
    const std::vector<Row> rows = {
        {{"--help"}, "Usage: helixbench-batch COMMAND [OPTIONS] ARGUMENTS\n"},
        {{"help"}, "Usage: helixbench-batch COMMAND [OPTIONS] ARGUMENTS\n"},
        {{"help", "sites"}, "Usage: helixbench-batch sites [OPTIONS] GENE\n"},
        {{"search", "--help"}, "Usage: helixbench-batch search [OPTIONS] PATTERN GENE\n"},
        {{"flatfile", "-h"}, "Usage: helixbench-batch flatfile [OPTIONS] PATTERN FILE...\n"},
        {{"rich", "gc", "--help", "0"}, "Usage: helixbench-batch rich [OPTIONS] gc|at|purine|pyrimidine"},
        {{"translate", "--help"}, "Usage: helixbench-batch translate [OPTIONS] [--code CODE | --table N] [--start CODON] GENE\n"},
        {{"convert", "--help"}, "Usage: helixbench-batch convert --to LAYOUT [OPTIONS] GENE\n"},
        {{"--version"}, "helixbench-batch 1."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.front());
        const ToolRun r = run(row.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(r.out.starts_with(row.begins)) << r.out;
    }
    // "--" ends the options: a pattern may begin with "-" after it.
    const ToolRun r = run({"search", "--", "-acg", dataDir + "gene.txt"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
}

} // namespace

// An output that is one of the inputs, by whatever name, is refused before
// anything is written: the input stays as it is.
TEST_F(BatchTool, AnOutputThatIsAnInputIsRefused)
{
    const std::string victim = path("victim.gb");
    const std::string other = path("other.gb");
    // Has "/./" in the middle: a different string for the same file, so comparing names as text
    // would miss it.
    const std::string dotted = path(".") + "/victim.gb";
    const std::string hardLink = path("hard-link.gb");
    const std::string symLink = path("sym-link.gb");
    const std::string text = readBytes(dataDir + "flat.gb");
    struct Row {
        std::vector<std::string> args;
        std::string output; // as the message names it
        std::string input;
    };
    // The input and the output trade places among the rows: the second name is once the output and
    // once the input. The message has to quote both names as they were typed, not a resolved path.
    const std::vector<Row> rows = {
        {{"flatfile", "gaattc", victim, "-o", dotted}, dotted, victim},
        {{"flatfile", "gaattc", other, victim, "-o", hardLink}, hardLink, victim},
        {{"flatfile", "--format", "tsv", "gaattc", victim, "-o", symLink}, symLink, victim},
        {{"search", "--genbank", "gaattc", dotted, "-o", victim}, victim, dotted},
        {{"search", "--genbank", "--format", "bed", "gaattc", hardLink, "-o", victim}, victim, hardLink},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.output);
        writeBytes(victim, text);
        writeBytes(other, text);
        // Both links are made afresh for each row, because creating a link fails when its name is
        // taken. Removing them first does nothing in the first row, where they do not exist yet.
        fs::remove(hardLink);
        fs::remove(symLink);
        fs::create_hard_link(victim, hardLink);
        // The target is a relative name, which is looked up from the directory of the link itself
        // and not from the one the test runs in.
        fs::create_symlink("victim.gb", symLink);
        const ToolRun r = run(row.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.starts_with("helixbench-batch: the output '" + row.output + "' is the input '" + row.input +
                                      "': nothing is written, so that the input stays as it is\nUsage: "))
            << r.err;
        EXPECT_EQ(readBytes(victim), text);
    }
    // Standard output appended to the input, as `>> victim.gb` does.
    writeBytes(victim, text);
    // The shell sets $0 and $1 from the arguments behind the script, so the paths need no quoting
    // of their own. Because >> opens the file without emptying it and the tool sees only a
    // descriptor, the match has to be made on the file itself, not on a name.
    const ToolRun appended =
        testsupport::runProgram("/bin/sh", {"-c", "\"$0\" flatfile gaattc \"$1\" >> \"$1\"", toolPath, victim}, dir_);
    EXPECT_EQ(appended.exitCode, 2);
    EXPECT_TRUE(appended.err.starts_with("helixbench-batch: standard output is the input '" + victim + "'"))
        << appended.err;
    EXPECT_EQ(readBytes(victim), text);
}

// One stream under two names is refused as '-' twice is, so that the result
// never depends on which name was read first. A regular file may be named
// twice: each name gives its bytes.
TEST_F(BatchTool, OneStreamUnderTwoNamesIsRefused)
{
    const std::string text = readBytes(dataDir + "flat.gb");
    const std::string a = path("a.gb");
    const std::string fifo = path("fifo");
    const std::string fifoAgain = path(".") + "/fifo";
    writeBytes(a, text);
    // Nothing ever writes to this FIFO, and an ordinary open for reading would wait for a writer.
    // The two names therefore have to be recognised as one before the tool starts to read.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        std::vector<std::string> args;
        std::string message;
    };
    // The message gives the two names in the order of the arguments, even with another file
    // between them as in the second row. Text is put on standard input for all rows, but the
    // refusal must come without any output.
    const std::vector<Row> rows = {
        {{"flatfile", "gaattc", "-", "/dev/stdin"}, "the same input given twice: '-' and '/dev/stdin'"},
        {{"flatfile", "gaattc", "/dev/fd/0", a, "-"}, "the same input given twice: '/dev/fd/0' and '-'"},
        {{"flatfile", "gaattc", fifo, fifoAgain}, "the same input given twice: '" + fifo + "' and '" + fifoAgain + "'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const ToolRun r = run(row.args, Input{text, true});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("helixbench-batch: " + row.message + "\nUsage: ")) << r.err;
    }
    // Standard input that is a file given by its name as well.
    const ToolRun both = testsupport::runProgram(
        "/bin/sh", {"-c", "exec \"$0\" flatfile --format tsv gaattc \"$1\" - < \"$1\"", toolPath, a}, dir_);
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_TRUE(both.err.starts_with("helixbench-batch: the same input given twice: '" + a + "' and '-'\n"))
        << both.err;

    // All three arguments are names of one regular file, which can be opened and read from its
    // start for each of them. The hits must come three times over.
    const ToolRun twice = run({"flatfile", "gaattc", a, path(".") + "/a.gb", a});
    EXPECT_EQ(twice.exitCode, 0) << twice.err;
    const std::string once = run({"flatfile", "gaattc", a}).out;
    EXPECT_EQ(twice.out, once + once + once);
}

// -o naming an open descriptor writes to it, whatever it is: a file deleted
// since it was opened, a process substitution's pipe, standard error on a pipe.
TEST_F(BatchTool, AnOutputNamingADescriptorWritesToIt)
{
    const std::string flat = dataDir + "flat.gb";
    const std::string expected = run({"flatfile", "gaattc", flat}).out;
    ASSERT_FALSE(expected.empty());
    struct Row {
        const char* what;
        std::string script; // $0 is the tool, $1 the flat file; run in the scratch directory
        std::string result; // the file the result ends in
    };
    // In the first row the shell keeps descriptor 7 open after rm, so the text has no name any
    // more. Opening /proc/$$/fd/7 again reads it from its start. The other two rows send the
    // descriptor into a pipe, where the tool can neither seek nor replace a file.
    const std::vector<Row> rows = {
        {"a deleted file", "exec 7>gone.txt; rm gone.txt; \"$0\" flatfile gaattc \"$1\" -o /dev/fd/7 || exit; cat /proc/$$/fd/7 > kept.txt",
         "kept.txt"},
        {"standard error on a pipe", "\"$0\" flatfile gaattc \"$1\" -o /dev/stderr 2>&1 | cat > piped.txt", "piped.txt"},
        {"a descriptor's /proc name", "\"$0\" flatfile gaattc \"$1\" -o /proc/self/fd/5 5>&1 | cat > proc.txt",
         "proc.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ToolRun r =
            testsupport::runProgram("/bin/bash", {"-c", "cd \"$2\" || exit; " + row.script, toolPath, flat, dir_.string()}, dir_);
        // In the rows with a pipe this is the status of cat, the last command, so a failure of the
        // tool shows only in the bytes compared below.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(readBytes(path(row.result)), expected);
        // Linux shows the link of a deleted file's descriptor as its old path followed by "
        // (deleted)". A tool that followed the link to a name and opened that would leave a file
        // called so.
        EXPECT_FALSE(fs::exists(path("gone.txt (deleted)")));
    }
    // A name of a descriptor that is not open is refused, and no file of that name is made.
    const ToolRun closed = run({"flatfile", "gaattc", flat, "-o", "/dev/fd/9"});
    EXPECT_EQ(closed.exitCode, 1);
    EXPECT_EQ(closed.err, "helixbench-batch: Cannot write /dev/fd/9: Bad file descriptor\n");
}

// -j beyond what the open-file limit allows: the soft limit is raised to the
// hard one first, and only beyond that is -j lowered, with a note; the
// result is the one of -j 1.
TEST_F(BatchTool, JobsAreCappedByTheOpenFileLimit)
{
    const std::string flat = readBytes(dataDir + "flat.gb");
    std::vector<std::string> files;
    // 60 files are more than the 22 threads that remain under the lower limit, so the threads have
    // to take up further files after their first.
    for (int i = 0; i < 60; ++i) {
        files.push_back(path("f" + std::to_string(i) + ".gb.gz"));
        writeBytes(files.back(), testsupport::gzipMember(flat));
    }
    std::vector<std::string> once = {"flatfile", "-j", "1", "gaattc"};
    once.insert(once.end(), files.begin(), files.end());
    const ToolRun expected = run(once);
    ASSERT_EQ(expected.exitCode, 0);
    struct Row {
        const char* limit;
        std::string note;
    };
    // Each thread takes two descriptors, and 20 are kept for the rest.
    const auto noteAt = [](rlim_t limit) {
        // For a limit of 64 this is (64 - 20) / 2 = 22 threads, the number written out in the
        // second row below.
        return "helixbench-batch: note: -j 1024 is more than the open-file limit of " + std::to_string(limit) +
               " files allows: searching with " + std::to_string((limit - 20) / 2) + " threads\n";
    };
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // 1024 threads need 2 * 1024 + 20 = 2068 descriptors. The hard limit belongs to the machine
    // running the test, so the first row expects no note when it is high enough and otherwise the
    // note for that limit.
    const bool hardAllows = limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= 2 * 1024 + 20;
    // With -S only the soft limit drops, and the tool may raise it to the hard one again. Without
    // it both drop to 64, which an ordinary process cannot undo, so the number of jobs has to give
    // way.
    const std::vector<Row> rows = {
        {"ulimit -Sn 64", hardAllows ? "" : noteAt(limit.rlim_max)},
        {"ulimit -n 64", "helixbench-batch: note: -j 1024 is more than the open-file limit of 64 files allows: "
                         "searching with 22 threads\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.limit);
        // The && keeps the tool from running when the limit could not be set; the exit status then
        // shows it. "$@" passes on the arguments behind the tool's path unchanged.
        std::vector<std::string> args = {"-c", std::string(row.limit) + " && exec \"$0\" \"$@\"", toolPath,
                                         "flatfile", "-j", "1024", "gaattc"};
        args.insert(args.end(), files.begin(), files.end());
        const ToolRun r = testsupport::runProgram("/bin/sh", args, dir_);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, row.note);
        EXPECT_EQ(r.out, expected.out);
    }
}

// --whole-entries counts positions in 64 bits: a hit past 2^31 letters is found
// at its place, and no limit is said, for none was applied. The entry comes
// from a gzip member of 2 MB.
TEST_F(BatchTool, WholeEntriesFindAHitPastTwoToThe31Letters)
{
    // 2^31 + 1000 is 2147484648, so the hit starts at 2147484649, too large for a signed 32-bit
    // integer. The name hides the fixture's run() in this test, which is why the call below goes
    // through `this`.
    const std::uint64_t run = (std::uint64_t{1} << 31) + 1000;
    writeBytes(path("huge.gb.gz"), testsupport::gzipOfLongRun("LOCUS       HUGE\nORIGIN\n", run, "gaattc\n//\n"));
    const ToolRun r = this->run({"flatfile", "--whole-entries", "gaattc", path("huge.gb.gz")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "LOCUS       HUGE\r\n" + std::to_string(run + 1) + "\r\n \r\n");
}

// A Ctrl-Z ends the text of every input; when data follows it, a note names
// the file and the bytes left unread. One as the last byte says nothing.
TEST_F(BatchTool, ACtrlZWithDataAfterItEndsTheTextWithANote)
{
    std::string fasta;
    for (int i = 1; i <= 20; ++i) {
        // The Ctrl-Z stands right before the third of 20 records, so two records count as read.
        fasta += (i == 3 ? "\x1A>r" : ">r") + std::to_string(i) + "\r\nacgtgaattc\r\n";
    }
    // The bytes behind the Ctrl-Z, without the character itself: with a size of 10 and the mark at
    // index 4, 10 - 4 - 1 = 5 are unread.
    const std::size_t unread = fasta.size() - fasta.find('\x1A') - 1;
    const std::string flat = readBytes(dataDir + "flat.gb");
    writeBytes(path("records.fa"), fasta);
    writeBytes(path("flat.gb"), flat + "\x1A" + flat);
    writeBytes(path("flat.gb.gz"), testsupport::gzipMember(flat + "\x1A" + flat));
    writeBytes(path("last.gb"), flat + "\x1A");
    // Only the first record of records.fa. Its plain search must give the same output as the
    // longer file, from which that format also reads one record.
    writeBytes(path("one.fa"), ">r1\r\nacgtgaattc\r\n");
    const auto note = [](const std::string& name, std::size_t bytes) {
        return "helixbench-batch: note: " + name + ": The text ends at a Ctrl-Z character: the " +
               std::to_string(bytes) + " bytes after it were not read.\n";
    };
    const std::string hits = run({"flatfile", "gaattc", dataDir + "flat.gb"}).out;
    struct Row {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    };
    // In acgtgaattc the site covers letters 5 to 10. The tsv search goes through the records and
    // ends after r2; the plain search reads only r1 and reports 1 more record, not 19, because the
    // text is over at the Ctrl-Z. last.gb gives its hits without a note.
    const std::vector<Row> rows = {
        {{"flatfile", "gaattc", path("flat.gb")}, hits, note(path("flat.gb"), flat.size())},
        {{"flatfile", "-j", "3", "gaattc", path("flat.gb.gz"), path("last.gb")}, hits + hits,
         note(path("flat.gb.gz"), flat.size())},
        {{"search", "--fasta", "--format", "tsv", "gaattc", path("records.fa")},
         "record\tstart\tend\tstrand\tpattern\tmatched\nr1\t5\t10\t+\tgaattc\tgaattc\nr2\t5\t10\t+\tgaattc\tgaattc\n",
         note(path("records.fa"), unread)},
        {{"search", "--fasta", "gaattc", path("records.fa")}, run({"search", "--fasta", "gaattc", path("one.fa")}).out,
         "helixbench-batch: note: " + path("records.fa") + ": 1 more FASTA record in the file was not read.\n" +
             note(path("records.fa"), unread)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.back());
        const ToolRun r = run(row.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, row.out);
        EXPECT_EQ(r.err, row.err);
    }
}

// A large plain file is read in parts on the threads, each from a record's
// first line: the rows, the notes, the messages and the exit status are
// those of one thread, the note on a Ctrl-Z and a file of no entries among them.
TEST_F(BatchTool, ALargeFileReadInPartsGivesWhatOneThreadGives)
{
    std::string fasta;
    std::string genBank;
    std::uint32_t state = 7;
    // Steps the state and returns 15 bits of it, 0 to 32767. The arithmetic is unsigned and may
    // wrap, and the start value is fixed, so each run of the test builds the same files.
    const auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7fff; };
    for (int record = 0; fasta.size() < (std::size_t{3} << 20); ++record) {
        std::string bases;
        // About one record in five is long, from 200000 steps up, and the others have fewer than
        // 3000, possibly none. Parts of the file can then start close to a record's first line or
        // far from one, and empty records occur too.
        const std::size_t length = next() % 5 == 0 ? 200000 + next() % 90000 : next() % 3000;
        for (std::size_t i = 0; i < length; ++i) {
            // About one step in 50 adds a whole gaattc instead of a single letter, which gives
            // plenty of hits. Lines are cut every 60 letters without regard to them, so some hits
            // run over a line end.
            bases += next() % 50 == 0 ? std::string("gaattc") : std::string(1, "acgt"[next() % 4]);
        }
        fasta += ">f" + std::to_string(record) + " x\n";
        genBank += "LOCUS       g" + std::to_string(record) + " " + std::to_string(bases.size()) + " bp\nORIGIN\n";
        for (std::size_t at = 0; at < bases.size(); at += 60) {
            fasta += bases.substr(at, 60) + "\n";
            genBank += "        1 " + bases.substr(at, 60) + "\n";
        }
        genBank += "//\n";
    }
    writeBytes(path("big.fa"), fasta);
    writeBytes(path("big.gb"), genBank);
    // Puts the Ctrl-Z near the middle; the 17 bytes before it are repeated after it. Threads may
    // already be at work on parts behind the mark, and what they find there must not appear in the
    // rows, while the note must still count the unread bytes.
    writeBytes(path("marked.fa"), fasta.substr(0, fasta.size() / 2 + 17) + "\x1A" + fasta.substr(fasta.size() / 2));
    writeBytes(path("none.gb"), std::string(std::size_t{3} << 20, '\n'));
    // The flatfile run ends in a failure on purpose. The hits of the first file, the note on the
    // one without entries and the error for the missing one must be the same with four threads,
    // and so must the exit status.
    const std::vector<std::vector<std::string>> runs = {
        {"search", "--format", "tsv", "--strand", "both", "gaattc", path("big.fa")},
        {"search", "--format", "bed", "gaattc", path("marked.fa")},
        {"sites", "--format", "bed", path("big.fa")},
        {"translate", "--format", "tsv", "--strand", "both", path("big.fa")},
        {"rich", "--format", "tsv", "gc", "20", "60", path("big.fa")},
        {"flatfile", "--format", "tsv", "gaattc", path("big.gb"), path("none.gb"), path("missing.gb"), path("big.gb")},
    };
    for (std::vector<std::string> args : runs) {
        SCOPED_TRACE(args[0] + " " + args.back());
        // The lambda adds -j 1 to a copy, so that the row's own arguments are still free of -j
        // when the next line adds -j 4.
        const ToolRun one = run([&] { auto a = args; a.insert(a.begin() + 1, {"-j", "1"}); return a; }());
        args.insert(args.begin() + 1, {"-j", "4"});
        const ToolRun four = run(args);
        // Makes sure there is something to compare: two empty outputs would be equal as well.
        EXPECT_GT(one.out.size(), 1000u);
        EXPECT_EQ(four.exitCode, one.exitCode);
        // Compared inside EXPECT_TRUE so that a difference does not print both outputs, which can
        // be very long.
        EXPECT_TRUE(four.out == one.out);
        EXPECT_EQ(four.err, one.err);
    }
}

// The lesser points of what the tool says: a flat file of no entries gets a
// note, --table 11 is 11 in its column, --iupac refuses a letter that is no code.
TEST_F(BatchTool, WhatTheToolSaysOfLesserCases)
{
    // The pattern does occur in this text, but outside an entry, so it must not count as a hit.
    writeBytes(path("none.gb"), "A RELEASE HEADER: no entry here, only gaattc.\r\n");
    writeBytes(path("gene.fa"), ">g\r\natgaaatag\r\n");
    const ToolRun none = run({"flatfile", "gaattc", path("none.gb"), dataDir + "flat.gb"});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, run({"flatfile", "gaattc", dataDir + "flat.gb"}).out);
    EXPECT_EQ(none.err, "helixbench-batch: note: " + path("none.gb") + ": The file holds no GenBank entry.\n");

    const ToolRun table = run({"translate", "--format", "tsv", "--table", "11", path("gene.fa")});
    EXPECT_EQ(table.exitCode, 0);
    // atg aaa tag reads as M, K and stop. The row spans letters 1 to 9, while the length is 2
    // because the stop is shown as * but not counted. The start codon is written in RNA letters as
    // AUG, and the code column says SGC0 although table 11 was asked for.
    EXPECT_EQ(table.out, "record\tframe\tstart\tend\tlength\tstart_codon\tcode\ttable\tprotein\n"
                         "g\t1\t1\t9\t2\tAUG\tSGC0\t11\tMK*\n");

    // The refusal must not depend on the output format or on whether --iupac stands before or
    // after the pattern. The pattern can therefore be checked only once the whole command line has
    // been read.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"search", "--iupac", "gaxttc", path("gene.fa")},
          std::vector<std::string>{"search", "--format", "bed", "gaxttc", "--iupac", path("gene.fa")}}) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.starts_with("helixbench-batch: PATTERN 'gaxttc': 'x' is no IUPAC nucleotide code")) << r.err;
    }
}
