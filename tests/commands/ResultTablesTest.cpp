/*
 * Runs the analysis commands on the headless screen with their dialog answers queued as keys, then
 * compares the files they save with what the batch runner writes for the same gene. The two sides
 * share the gene file: a test fills the workspace, saves the slot, runs the menu command on the
 * slot and hands the saved file to the batch tool. Keys must be queued before a command starts, in
 * the order its dialogs open. The last test leaves the batch tool out and checks the Save dialog's
 * choice of layout against literal text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/RichScanKind.h"
#include "batch/BatchRunner.h"
#include "commands/AnalysisCommands.h"
#include "genefiles/GeneFileFormat.h"
#include "tests/support/CommandsFixture.h"
#include "tests/support/TemporaryDirectory.h"
#include "tui/Keys.h"
#include "workspace/GeneWorkspace.h"
#include "workspace/SlotHistory.h"

using namespace testsupport;
using namespace tui;
namespace fs = std::filesystem;
using workspace::GeneKind;
using workspace::geneWorkspace;

namespace {

struct ResultTablesTest : CommandsTest<> {
    TemporaryDirectory scratch{"helix-tables"};
    // Declared after scratch, since members are built in the order of declaration and this one
    // reads the directory's path.
    const fs::path root = scratch.path();

    // In the Save dialog: the name typed, "TSV table" chosen by its letter, then OK.
    void saveAsTable(const fs::path& path)
    {
        // The path goes in without Enter, because Enter would close the dialog before Alt-T has
        // switched the layout.
        screen.typeText(path.string());
        screen.pushKeys({kbAltT, kbEnter});
    }

    // What helixbench-batch writes for `args`, the result to `out`.
    static std::string batchOutput(std::vector<std::string> args, const fs::path& out)
    {
        // The output option goes in before the views are taken: growing the vector may move its
        // strings, and views made earlier would dangle.
        args.insert(args.end(), {"-o", out.string()});
        const std::vector<std::string_view> views(args.begin(), args.end());
        std::ostringstream errors;
        // Checked with EXPECT because the function returns a value, and gtest's ASSERT macros work
        // only in functions returning void. The error text is kept so that a failing run explains
        // itself.
        const int status = batch::runBatch(views, {0, 1, errors});
        EXPECT_EQ(status, 0) << errors.str();
        return readBytes(out);
    }
};

// Two GenBank entries, EcoRI's site in each.
const std::string twoEntryFlatFile = "LOCUS       ONE        10 bp    DNA\r\n"
                                     "ORIGIN\r\n"
                                     "        1 ccgaattcgg\r\n"
                                     "//\r\n"
                                     "LOCUS       TWO        16 bp    DNA\r\n"
                                     "ORIGIN\r\n"
                                     "        1 gaattcaaaa gaattc\r\n"
                                     "//\r\n";

// The menu's table of every analysis is the batch tool's table of the same
// gene file and options, byte for byte.
TEST_F(ResultTablesTest, EachAnalysisWritesTheBatchToolsTable)
{
    // Written once for all rows, but passed to the batch tool by the flat-file row alone.
    const fs::path flat = root / "release.seq";
    writeBytes(flat, twoEntryFlatFile);
    // gaattc on both strands, and over the origin when the gene is a circle;
    // GUG starts read both ways.
    const std::string plasmid = "attcgtgaaataaggtctgcagacctttcacgcgcgcgcaatataaaaga";
    // One analysis told twice: as keys plus a menu command, and as batch arguments. Both halves
    // must ask for the same slot, pattern and options, or the tables differ for a reason that lies
    // in the row itself.
    struct Row {
        const char* name;
        GeneKind kind;
        workspace::Topology topology;
        std::function<void(const fs::path& out)> script;
        std::function<void(commands::Context&)> command;
        std::vector<std::string> batchArgs; // before the gene file
        bool flatFile = false;              // the flat file, not the gene, is the batch tool's input
    };
    const Row rows[] = {
        {"search, both strands, a circular FASTA gene", GeneKind::Fasta, workspace::Topology::Circular,
         [&](const fs::path& out) {
             // Enter alone takes the FASTA slot; the other slots go through chooseKind. The
             // pattern is typed in capitals here and given in small letters to the batch tool, so
             // the two tables agree only if case makes no difference to them.
             screen.pushKey(kbEnter);
             type("GAATTC");
             screen.pushKeys({kbDown, kbDown, kbEnter});
             saveAsTable(out);
         },
         commands::searchSequence, {"search", "--format", "tsv", "--strand", "both", "--fasta", "gaattc"}},
        {"search, the other strand, the Raw Data gene", GeneKind::RawData, workspace::Topology::Linear,
         [&](const fs::path& out) {
             // ggtctg on the other strand reads cagacc on this one, which stands at 20..25 of the
             // plasmid.
             chooseKind(GeneKind::RawData);
             type("ggtctg");
             screen.pushKeys({kbDown, kbEnter});
             saveAsTable(out);
         },
         commands::searchSequence, {"search", "--format", "tsv", "--strand", "reverse", "--raw", "ggtctg"}},
        {"search with a mismatch and IUPAC codes, a circular GenBank gene", GeneKind::GenBank,
         workspace::Topology::Circular,
         [&](const fs::path& out) {
             // With w standing for a or t, gawttcc meets gaattcg over the origin (bases 49, 50,
             // then 1..5) with one mismatch, the last base. The hit needs the code, the mismatch
             // and the circle together.
             chooseKind(GeneKind::GenBank);
             type("gawttcc");
             screen.pushKeys({kbDown, kbDown, kbTab}); // both strands, then the mismatches
             screen.typeText("1");
             screen.pushKeys({kbTab, kbDown, kbEnter}); // IUPAC codes
             saveAsTable(out);
         },
         commands::searchSequence,
         {"search", "--format", "tsv", "--strand", "both", "--mismatches", "1", "--iupac", "--genbank", "gawttcc"}},
        {"flat-file search", GeneKind::Fasta, workspace::Topology::Linear,
         [&](const fs::path& out) {
             // This search asks for no slot, only a pattern and a file. In the flat file gaattc
             // stands at 3..8 of ONE and at 1..6 and 11..16 of TWO, the blank between blocks of
             // ten not being counted.
             type("gaattc");
             type(flat.string());
             saveAsTable(out);
         },
         commands::searchFlatFile, {"flatfile", "--format", "tsv", "gaattc"}, true},
        {"GC-rich scan", GeneKind::GenBank, workspace::Topology::Linear,
         [&](const fs::path& out) {
             // The two numbers are typed in the order in which the batch tool takes them after the
             // kind of scan; the other scans follow the same pattern.
             chooseKind(GeneKind::GenBank);
             type("6");
             type("80");
             saveAsTable(out);
         },
         [](commands::Context& c) { commands::scanRichRegions(c, analysis::gcRichKind); },
         {"rich", "--format", "tsv", "--genbank", "gc", "6", "80"}},
        {"AT-rich scan", GeneKind::Fasta, workspace::Topology::Linear,
         [&](const fs::path& out) {
             screen.pushKey(kbEnter);
             type("5");
             type("80");
             saveAsTable(out);
         },
         [](commands::Context& c) { commands::scanRichRegions(c, analysis::atRichKind); },
         {"rich", "--format", "tsv", "--fasta", "at", "5", "80"}},
        {"purine-rich scan", GeneKind::Fasta, workspace::Topology::Linear,
         [&](const fs::path& out) {
             screen.pushKey(kbEnter);
             type("4");
             type("75");
             saveAsTable(out);
         },
         [](commands::Context& c) { commands::scanRichRegions(c, analysis::purineRichKind); },
         {"rich", "--format", "tsv", "--fasta", "purine", "4", "75"}},
        {"pyrimidine-rich scan", GeneKind::RawData, workspace::Topology::Linear,
         [&](const fs::path& out) {
             chooseKind(GeneKind::RawData);
             type("4");
             type("75");
             saveAsTable(out);
         },
         [](commands::Context& c) { commands::scanRichRegions(c, analysis::pyrimidineRichKind); },
         {"rich", "--format", "tsv", "--raw", "pyrimidine", "4", "75"}},
        {"restriction map of a circular GenBank gene", GeneKind::GenBank, workspace::Topology::Circular,
         [&](const fs::path& out) {
             chooseKind(GeneKind::GenBank);
             saveAsTable(out);
         },
         commands::mapRestrictionSites, {"sites", "--format", "tsv", "--genbank"}},
        {"six frames from GUG read as M, circular", GeneKind::Fasta, workspace::Topology::Circular,
         [&](const fs::path& out) {
             // Each group of keys answers one dialog, with one Down for each entry passed, so a
             // new entry in a list or a new dialog shifts the script. In the plasmid gtg stands at
             // 5..7, and cac at 29..31 reads gtg on the other strand.
             screen.pushKeys({kbDown, kbEnter});                          // SGC1
             screen.pushKeys({kbDown, kbDown, kbDown, kbDown, kbEnter});  // GUG
             screen.pushKeys({kbDown, kbDown, kbEnter});                  // six frames
             screen.pushKeys({kbDown, kbEnter});                          // M first
             screen.pushKey(kbEnter);                                      // FASTA
             saveAsTable(out);
         },
         commands::translateToProtein,
         {"translate", "--format", "tsv", "--code", "SGC1", "--start", "GUG", "--strand", "both", "--start-met",
          "--fasta"}},
        {"digest by EcoRI of a circular FASTA gene", GeneKind::Fasta, workspace::Topology::Circular,
         [&](const fs::path& out) {
             screen.pushKey(kbEnter);                             // FASTA
             screen.pushKeys({kbDown, kbDown, kbDown, kbEnter});  // by name
             type("ecori");
             // Space marks the enzyme and Enter accepts the list. The single cut opens the circle
             // of 50 bases into one fragment, enough for one row under the header.
             screen.pushKeys({kbSpace, kbEnter});
             saveAsTable(out);
         },
         commands::digestGene, {"digest", "--format", "tsv", "--enzymes", "EcoRI", "--fasta"}},
    };
    // Numbers the files of each row, so no row reads another's output and no Replace question
    // turns up that the script has no key for.
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the row before left behind, such as its gene, its topology and its last
        // answers, which could change the defaults the keys count from.
        workspace::resetProgramState();
        state = {};
        geneWorkspace.fastaName.assign("pDemo a small plasmid");
        geneWorkspace.genBankHeader.field(1).assign("PDEMO      50 bp    DNA     circular");
        geneWorkspace.sequence(row.kind).assign(plasmid);
        geneWorkspace.setTopology(row.kind, row.topology);
        // The gene's file, which names a Raw Data gene's record.
        const fs::path gene = root / ("gene " + std::to_string(++number) + ".txt");
        // Saved before the command runs, so both sides work on the same gene. The test stops if
        // this fails, as the batch tool would have nothing to read.
        ASSERT_FALSE(genefiles::saveGeneFile(row.kind, geneWorkspace, gene.string()).failed());
        // The menu side learns the file's name here; without it a Raw Data record could be named
        // differently in the two tables.
        workspace::noteSlotStored(row.kind, gene.string());

        const fs::path menu = root / ("menu" + std::to_string(number) + ".tsv");
        row.script(menu);
        row.command(context);
        expectScriptUsedUp();
        EXPECT_TRUE(program.note().find("a TSV table of ") != std::string::npos) << program.note();

        std::vector<std::string> args = row.batchArgs;
        // A GenBank row passes no option for the circle, so there the batch tool has only the gene
        // file to learn the shape from.
        if (row.topology == workspace::Topology::Circular && row.kind != GeneKind::GenBank) {
            args.push_back("--circular");
        }
        args.push_back((row.flatFile ? flat : gene).string());
        const std::string expected = batchOutput(args, root / ("batch" + std::to_string(number) + ".tsv"));
        // Guards against two tables that agree because both are empty: a header alone has one line
        // end, so at least two are needed.
        EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), 1) << expected; // a header and rows
        EXPECT_EQ(readBytes(menu), expected);
    }
}

// Unique Cutters writes what helixbench-batch cutters writes for the gene's
// file, over the origin of a circle too.
TEST_F(ResultTablesTest, UniqueCuttersListsWhatTheBatchToolLists)
{
    // EcoRI's site over the origin, PstI's once, AccII's three times.
    geneWorkspace.fastaName.assign("pDemo");
    // The gene ends in ga and begins with attc, so gaattc exists only when the ends are joined;
    // ctgcag stands at 7..12 in either shape.
    geneWorkspace.fastaSequence.assign("attcggctgcagcgcgcgttaaaaaaaaga");
    for (const bool circular : {false, true}) {
        SCOPED_TRACE(circular ? "circular" : "linear");
        geneWorkspace.setTopology(GeneKind::Fasta, circular ? workspace::Topology::Circular
                                                            : workspace::Topology::Linear);
        const fs::path gene = root / "cutters.txt";
        ASSERT_FALSE(genefiles::saveGeneFile(GeneKind::Fasta, geneWorkspace, gene.string()).failed());
        // Each shape gets its own file name, since a file already there would raise the Replace
        // question and use up keys meant for something else.
        const fs::path menu = root / (circular ? "circle.txt" : "line.txt");
        screen.pushKey(kbEnter);
        type(menu.string());
        commands::listCutters(context);
        expectScriptUsedUp();
        std::vector<std::string> args{"cutters", "--fasta", gene.string()};
        if (circular) {
            args.push_back("--circular");
        }
        const std::string expected = batchOutput(args, root / "batch.txt");
        EXPECT_EQ(readBytes(menu), expected);
        // EcoRI must be listed for the circle and missing for the line, so a topology ignored by
        // both sides alike still fails here.
        EXPECT_EQ(expected.find("EcoRI") != std::string::npos, circular) << expected;
        EXPECT_NE(expected.find("PstI"), std::string::npos) << expected;
        EXPECT_TRUE(program.note().ends_with(" triple cutters.")) << program.note();
    }
}

// The report stays the default; the layout chosen comes back when a No to
// Replace opens the Save dialog again.
TEST_F(ResultTablesTest, TheReportIsTheDefaultAndTheChoiceOutlivesANoToReplace)
{
    geneWorkspace.fastaName.assign("tiny");
    geneWorkspace.fastaSequence.assign("ttgaattcaa");
    const fs::path out = root / "out.txt";
    // An existing file makes the Save dialog ask about replacing it, and its old text shows later
    // whether it was replaced.
    writeBytes(out, "older\r\n");
    screen.pushKey(kbEnter);
    type("gaattc");
    screen.pushKey(kbEnter);
    // Queued between the search's answers and the Save dialog's keys, so the picture shows the
    // dialog before a layout is picked.
    screen.capture();
    saveAsTable(out);
    screen.pushKey(charKey('n'));  // "out.txt already exists. Replace it?"
    // No Alt-T this time: had the choice been lost, the file would hold the report instead of the
    // table.
    type(out.string());            // the Save dialog again, "TSV table" still chosen
    screen.pushKey(charKey('y'));
    commands::searchSequence(context);
    ASSERT_EQ(screen.captures().size(), 1u);
    const std::vector<std::string>& shown = screen.captures()[0];
    for (const std::string_view text : {"Write as", "(•) Report", "( ) TSV table"}) {
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        })) << text;
    }
    // gaattc starts at base 3 of ttgaattcaa and ends at 8. The strand was left at its default, so
    // only the + hit is listed, although the site reads the same on both strands. Table lines end
    // in a bare line feed, report lines in CR LF.
    EXPECT_EQ(readBytes(out), "record\tstart\tend\tstrand\tpattern\tmatched\ntiny\t3\t8\t+\tgaattc\tgaattc\n");

    const fs::path report = root / "report.txt";
    // A fresh search that touches no layout gives the report, the bare start position, so the
    // table chosen in the search before does not carry over.
    screen.pushKey(kbEnter);
    type("gaattc");
    screen.pushKey(kbEnter);
    type(report.string());
    commands::searchSequence(context);
    expectScriptUsedUp();
    EXPECT_EQ(readBytes(report), "3\r\n");
}

} // namespace
