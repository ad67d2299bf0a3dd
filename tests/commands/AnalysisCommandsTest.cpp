/*
 * Runs the analysis commands (search, rich-region scan, restriction map, digest, translation,
 * flat-file search) against a headless screen and compares the result files, message boxes and
 * status-line notes they produce. A command runs to its end inside one call, so each case fills
 * the gene slots and queues its whole script of keys and screen captures before making that call.
 * Captures are themselves steps of the script and show the screen as it stood when the step was
 * reached. The gene slots, the injected write failure and the stop signal are shared state outside
 * the fixture, which is why cases reset them around a run.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/AnalysisCommands.h"
#include "commands/WorkspaceCommands.h"
#include "analysis/EnzymeTable.h"
#include "analysis/RichScanKind.h"
#include "io/AtomicFile.h"
#include "io/StopSignal.h"
#include "tests/hardening/WithoutRootPowers.h"
#include "tests/support/CommandsFixture.h"
#include "tests/support/Gzip.h"
#include "tests/support/TemporaryDirectory.h"
#include "tui/Canvas.h"
#include "tui/HeadlessBackend.h"
#include "tui/Keys.h"
#include "workspace/GeneWorkspace.h"

using namespace testsupport;
using namespace tui;
namespace fs = std::filesystem;
using workspace::geneWorkspace;

namespace {

// A headless screen that also keeps what stood on it each time a long command
// looked for Esc.
class PollRecordingScreen : public HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;

    // The snapshot is taken first, so it shows what the user would see at the moment of the poll.
    // The hook runs before the base class answers, so whatever it sets, such as a stop signal, is
    // already in force when the poll returns to the command.
    bool pollEscape() override
    {
        atPolls.push_back(lines());
        if (onPoll) {
            onPoll();
        }
        return HeadlessBackend::pollEscape();
    }

    // One entry per poll, each a full set of screen rows. The entries pile up over several
    // commands, so a case that counts polls must clear them before each run.
    std::vector<std::vector<std::string>> atPolls;
    std::function<void()> onPoll;  // e.g. a signal arriving while the command works
};

// Adds a scratch directory and screen-reading helpers to the shared command fixture. It is a
// struct, so its members are public and the free function expectRefusedMap can use them.
struct AnalysisCommandsTest : CommandsTest<PollRecordingScreen> {
    // Must stay declared before root: members are initialised in the order of declaration, and
    // root takes its value from this one.
    TemporaryDirectory scratch{"helix-anacmds"};
    const fs::path root = scratch.path();

    void TearDown() override
    {
        // The write failure is set through a function of the io namespace and would outlast the
        // fixture object. Clearing it here keeps a case that ends early on a failed ASSERT from
        // breaking the writes of the next one.
        io::setWriteFailureAfterBytes(std::nullopt);
        state.flatFileProgress = {};
    }

    // Types a full name into the file dialog's name field and confirms it.
    void chooseFile(const fs::path& path) { type(path.string()); }

    // Every name below `dir`, relative to it (hidden temporaries included).
    static std::set<std::string> namesIn(const fs::path& dir)
    {
        // A set makes the comparison independent of the order in which the directory iterator
        // yields entries, which the standard leaves open. Paths are made relative so that
        // expectations need not know the name of the scratch directory.
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            names.insert(entry.path().lexically_relative(dir).string());
        }
        return names;
    }

    // The screen column at which `text` starts in a captured row, or -1.
    static int columnOf(const std::string& row, std::u32string_view text)
    {
        // The row is decoded to code points before the search, because frame characters take
        // several bytes in UTF-8. In a row that starts "║ Ok" the byte offset of "Ok" is 4, but
        // its screen column is 2.
        const auto at = decodeUtf8(row).find(text);
        return at == std::u32string::npos ? -1 : static_cast<int>(at);
    }

    // Expects `text` in a captured row between the screen columns x1 and x2 (exclusive).
    static void expectWithin(const std::string& row, std::u32string_view text, int x1, int x2)
    {
        // Text that is absent gives -1, which fails the first check for any x1 of 0 or more, so no
        // separate test for presence is needed. The end column at + size may equal x2, since x2 is
        // exclusive.
        const int at = columnOf(row, text);
        EXPECT_GE(at, x1) << row;
        EXPECT_LE(at + static_cast<int>(text.size()), x2) << row;
    }

    static char32_t cellOf(const std::vector<std::string>& rows, int x, int y)
    {
        // Both lookups use at(), so a row or column outside the captured screen throws and fails
        // the case instead of reading past the end.
        return decodeUtf8(rows.at(static_cast<std::size_t>(y))).at(static_cast<std::size_t>(x));
    }
};

// Joins lines the way the commands write them: each one, the last included, ends in CR LF. An
// expected text built here therefore also checks the end of the file.
std::string crlf(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const auto& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// The restriction map of a gene whose only site is EcoRI's, cut before base 3.
std::string mapWithOnlyEcoRIAt3()
{
    // Walks the same enzyme table as the command, so the expected order and labels follow the
    // table. In ggaattcc the site gaattc begins at base 2, and G^AATTC is cut after its first
    // base, hence before base 3.
    std::string text;
    for (const auto& enzyme : analysis::enzymeTable()) {
        // The blank after the name is part of the comparison: without it a label such as that of
        // EcoRII would match as well.
        const bool ecoRI = enzyme.label.starts_with("EcoRI ");
        text += crlf({std::string(enzyme.label), ecoRI ? "   3" : "  No restriction sites in this gene", " "});
    }
    return text;
}

// A header line stands before the first LOCUS line and must not count as an entry. The pattern
// gaattc occurs at base 3 of ONE and at bases 1 and 11 of TWO; the blank between the groups of ten
// is not counted, so the second group starts at 11.
const std::string twoEntryFlatFile = crlf({
    "A release header line",
    "LOCUS       ONE        10 bp    DNA",
    "DEFINITION  first.",
    "ORIGIN",
    "        1 ccgaattcgg",
    "//",
    "LOCUS       TWO        16 bp    DNA",
    "ORIGIN",
    "        1 gaattcaaaa gaattc",
    "//",
});

// Covers the successful path of five commands with one loop. Each row names its slots, its keys,
// the exact bytes of the result and the end of the note, and the loop also checks that the gene
// slots come out unchanged.
TEST_F(AnalysisCommandsTest, EachCommandWritesItsResultFile)
{
    const fs::path flat = root / "flat.txt";
    writeBytes(flat, twoEntryFlatFile);
    const std::string proteinsHeader = crlf({
        "This file contains a listing of possible proteins.  Helixbench",
        "goes through the entire gene and looks for all possible open",
        "reading frames.",
        " ",
        "You have chosen to use SGC1 - The Vertebrate Mitochondrial Code.",
        " ",
    });
    // Slots and keys are given as functions because they must take effect inside the loop, after
    // the program state has been reset. Data set up while the table is built would be wiped by
    // that reset.
    struct Row {
        const char* name;
        std::function<void()> fillSlots;
        std::function<void(const fs::path& out)> script;
        std::function<void(commands::Context&)> command;
        std::string expected;
        std::string workSequenceAfter;  // the bases workSequence holds afterwards
        std::string noted;              // how the status line's note ends
    };
    const Row rows[] = {
        {"sequence search in the Raw Data gene",
         [] {
             // The FASTA slot holds a gene that also contains the pattern, at base 1. Reading the
             // wrong slot would give 1 instead of the expected 3 and 11.
             geneWorkspace.fastaSequence.assign("gaattc");
             geneWorkspace.rawDataSequence.assign("ttgaattcaagaattc");
         },
         [&](const fs::path& out) {
             // One Down moves from the FASTA item to Raw Data. The type helper also presses Enter,
             // so the further Enter below belongs to the strand dialog and not to the pattern.
             screen.pushKeys({kbDown, kbEnter});
             type("  GaATtc");  // as a biologist types it: blanks in front, capitals
             screen.pushKey(kbEnter);  // the forward strand
             chooseFile(out);
         },
         commands::searchSequence, "3\r\n11\r\n", "", ": 2 positions of gaattc."},
        {"GC-rich scan",
         [] { geneWorkspace.fastaSequence.assign("aagcgcgaat"); },
         [&](const fs::path& out) {
             // With windows of 4 bases at 75%, the window at base 1 (aagc) has 2 of 4 and fails,
             // while the one at base 2 (agcg) has 3 of 4 and just meets the limit. That is why the
             // region starts at 2, on an a.
             screen.pushKey(kbEnter);
             type("4");
             type("75");
             chooseFile(out);
         },
         [](commands::Context& c) { commands::scanRichRegions(c, analysis::gcRichKind); },
         crlf({"G-C Rich region", "start:  2", "finish: 7", " "}), "",
         ": 1 G-C Rich region in windows of 4+ bases at 75%."},
        {"restriction map of the GenBank gene",
         [] {
             // The FASTA gene here is a BamHI site. A map made from the wrong slot would list
             // BamHI as cutting and EcoRI as not.
             geneWorkspace.fastaSequence.assign("ggatcc");
             geneWorkspace.genBankSequence.assign("ggaattcc");
         },
         [&](const fs::path& out) {
             screen.pushKeys({kbDown, kbDown, kbEnter});
             chooseFile(out);
         },
         commands::mapRestrictionSites, mapWithOnlyEcoRIAt3(), "ggaattcc", ": 1 of 93 enzymes cut, at 1 site."},
        {"translation under SGC1 from AUA",
         [] { geneWorkspace.fastaSequence.assign("ataaaataa"); },
         [&](const fs::path& out) {
             // Under SGC1 the codon AUA is read as methionine, so ata aaa taa from base 1 gives
             // MK*. The second ata starts at base 6 and leaves a single base after it, so that
             // protein is a lone M without a stop. Each protein line is filled with blanks to 60
             // columns.
             screen.pushKeys({kbDown, kbEnter});  // SGC1
             screen.pushKeys({kbDown, kbEnter});  // AUA
             screen.pushKey(kbEnter);             // three frames of the gene
             screen.pushKey(kbEnter);             // the code's residue first
             screen.pushKey(kbEnter);             // FASTA
             chooseFile(out);
         },
         commands::translateToProtein,
         proteinsHeader + crlf({"Translation started at base 1", "MK*" + std::string(57, ' '), " ",
                                "Translation started at base 6", "M" + std::string(59, ' '), " "}),
         "", ": 2 proteins from aua."},
        {"flat-file search",
         [] { geneWorkspace.fastaSequence.assign("gaattc"); },
         [&](const fs::path& out) {
             // The pattern is typed in capitals and reported in lower case. Each hit repeats the
             // LOCUS line of its entry, so TWO appears twice, and workSequence is left holding the
             // bases of the last entry searched.
             type("GAATTC");
             chooseFile(flat);
             chooseFile(out);
         },
         commands::searchFlatFile,
         crlf({"LOCUS       ONE        10 bp    DNA", "3", " ", "LOCUS       TWO        16 bp    DNA", "1", " ",
               "LOCUS       TWO        16 bp    DNA", "11", " "}),
         "gaattcaaaagaattc", ": 3 occurrences of gaattc in 2 entries searched."},
    };
    // Numbers the result files so that each row writes to a new name. An existing file would bring
    // up the question whether to replace it, for which these scripts hold no key.
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The order matters: reset the shared slots, clear the command state, fill the slots, copy
        // them, and only then queue the keys and run. The copy has to come after fillSlots, or the
        // comparison below would report the row's own setup as a change.
        workspace::resetProgramState();
        state = {};
        row.fillSlots();
        const workspace::GeneWorkspace before = geneWorkspace;
        const fs::path out = root / ("result" + std::to_string(++number) + ".txt");
        row.script(out);
        row.command(context);
        // Keys left over mean that the command asked for fewer dialogs than expected. They would
        // also be taken by the next row's command, so the queue must be empty here.
        EXPECT_EQ(screen.pendingSteps(), 0u);
        EXPECT_EQ(readBytes(out), row.expected);
        EXPECT_TRUE(geneWorkspace == before);
        EXPECT_EQ(state.workSequence.sequence(), row.workSequenceAfter);
        // The note names the file (its beginning dropped if the line is too short) and counts what was found.
        const std::string note = program.note();
        // Only the beginning and the end of the note are compared, because a long scratch path may
        // lose its front part. The limit of 78 is counted in decoded characters, not bytes.
        EXPECT_TRUE(note.starts_with("Wrote ")) << note;
        EXPECT_TRUE(note.ends_with(out.filename().string() + row.noted)) << note;
        EXPECT_LE(decodeUtf8(note).size(), 78u);
    }
    EXPECT_FALSE(screen.ranDry());
}

// A search that finds nothing is still a success: the note says that the file is empty, and no
// message box needs a key. The gene ggccggccgg holds neither gaattc nor a single a or t, so both
// the search and the AT-rich scan come up empty.
TEST_F(AnalysisCommandsTest, AnEmptyResultIsNotedAsEmpty)
{
    const fs::path flat = root / "flat.txt";
    writeBytes(flat, twoEntryFlatFile);
    struct Row {
        const char* name;
        std::function<void()> script;
        std::function<void(commands::Context&)> command;
        std::string note;
    };
    const Row rows[] = {
        {"sequence search",
         [&] {
             screen.pushKey(kbEnter);
             type("gaattc");
             screen.pushKey(kbEnter);
             chooseFile(root / "search.txt");
         },
         commands::searchSequence, "No occurrence of gaattc; the result file is empty."},
        {"AT-rich scan",
         [&] {
             screen.pushKey(kbEnter);
             type("5");
             type("90");
             chooseFile(root / "at.txt");
         },
         [](commands::Context& c) { commands::scanRichRegions(c, analysis::atRichKind); },
         "No A-T Rich region in windows of 5+ bases at 90%: the result file is empty."},
        {"flat-file search",
         [&] {
             type("tttttttt");
             chooseFile(flat);
             chooseFile(root / "flat-result.txt");
         },
         commands::searchFlatFile, "No occurrence of tttttttt in 2 entries; the result file is empty."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        workspace::resetProgramState();
        state = {};
        geneWorkspace.fastaSequence.assign("ggccggccgg");
        row.script();
        row.command(context);
        expectScriptUsedUp();
        EXPECT_EQ(program.note(), row.note);
        // The note is first read from the program itself; the redraw then brings it onto the
        // screen. Row 24 is the last of the 25 rows, the status line, where the note follows one
        // blank.
        program.redraw();
        EXPECT_EQ(screen.row(24).substr(0, row.note.size() + 1), " " + row.note);
    }
}

TEST_F(AnalysisCommandsTest, APatternTypedAfterHomeIsSearchedWhole)
{
    // The prompt opens with 80 blanks; Home and a 60-base primer used to leave
    // only its first 48 bases, which the gene holds.
    const std::string primer = "ggccggccggccggccggccggccggccggccggccggccggccggccttttaaaacccc";
    // This gene has 52 bases and shares only the first 48 with the 60-base primer. A pattern cut
    // to 48 bases would be found at base 1, so an empty result shows that the whole primer was
    // used.
    geneWorkspace.fastaSequence.assign(primer.substr(0, 48) + "aaaa");
    screen.pushKey(kbEnter);
    screen.pushKey(kbHome);
    type(primer);
    screen.pushKey(kbEnter);
    chooseFile(root / "primer.txt");
    commands::searchSequence(context);
    expectScriptUsedUp();
    EXPECT_EQ(readBytes(root / "primer.txt"), "");
    EXPECT_TRUE(program.note().starts_with("No occurrence of ")) << program.note();

    // The counterpart with the whole primer in the gene, behind two extra bases, so that the hit
    // must be at 3. Without it, a search that found nothing at all would pass the check above.
    geneWorkspace.fastaSequence.assign("aa" + primer);
    screen.pushKey(kbEnter);
    screen.pushKey(kbHome);
    type(primer);
    screen.pushKey(kbEnter);
    chooseFile(root / "found.txt");
    commands::searchSequence(context);
    expectScriptUsedUp();
    EXPECT_EQ(readBytes(root / "found.txt"), "3\r\n");
}

// FASTA text has no LOCUS line, so nothing in it can be searched. The command warns about this by
// file name and still leaves an empty result file, unlike a read error, which leaves no new
// result.
TEST_F(AnalysisCommandsTest, AFlatFileWithoutEntriesIsSaidByName)
{
    const fs::path fasta = root / "three.fa";
    writeBytes(fasta, ">one\ngaattc\n>two\nccc\n");
    type("gaattc");
    chooseFile(fasta);
    chooseFile(root / "flat-result.txt");
    // The capture is queued after the last dialog's keys and before the Enter that closes the
    // warning, so it catches the box while it is open.
    screen.capture();
    screen.pushKey(kbEnter);
    commands::searchFlatFile(context);
    expectScriptUsedUp();
    EXPECT_EQ(boxTextWithoutBlanks(screen.captures().back(), " Warning "), withoutBlanks("three.fa holds no GenBank entry."));
    EXPECT_EQ(readBytes(root / "flat-result.txt"), "");
}

// Checks that hits and proteins on the other strand are reported in the numbering of the gene as
// stored. A hit there is written as complement(low..high), and the start of a protein is the base
// where reading begins.
TEST_F(AnalysisCommandsTest, StrandAndFrameChoicesReadTheOtherStrand)
{
    const std::string header = crlf({
        "This file contains a listing of possible proteins.  Helixbench",
        "goes through the entire gene and looks for all possible open",
        "reading frames.",
        " ",
        "You have chosen to use SGC0 - The Standard Code.",
        " ",
    });
    struct Row {
        const char* name;
        std::string gene;
        std::function<void(const fs::path& out)> script;
        std::function<void(commands::Context&)> command;
        std::string expected;
    };
    // catcc is ggatg's reverse complement; ttatttcac is gtgaaataa's.
    const std::string searched = "catccttaaaaaaggatg";
    // The gene equals its own reverse complement, so gtg aaa taa is read from base 1 on one strand
    // and from base 18 downwards on the other. GUG codes for valine in the standard code; the
    // choice of M first is what makes both proteins begin with M.
    const std::string bothWays = "gtgaaataattatttcac";
    const Row rows[] = {
        {"search of both strands", searched,
         [&](const fs::path& out) {
             screen.pushKey(kbEnter);
             type("ggatg");
             screen.pushKeys({kbDown, kbDown, kbEnter});
             chooseFile(out);
         },
         commands::searchSequence, "complement(1..5)\r\n14\r\n"},
        {"search of the other strand", searched,
         [&](const fs::path& out) {
             screen.pushKey(kbEnter);
             type("ggatg");
             screen.pushKeys({kbDown, kbEnter});
             chooseFile(out);
         },
         commands::searchSequence, "complement(1..5)\r\n"},
        {"six frames from GUG read as M", bothWays,
         [&](const fs::path& out) {
             screen.pushKey(kbEnter);                                      // SGC0
             screen.pushKeys({kbDown, kbDown, kbDown, kbDown, kbEnter});  // GUG
             screen.pushKeys({kbDown, kbDown, kbEnter});                  // six frames
             screen.pushKeys({kbDown, kbEnter});                          // M first
             screen.pushKey(kbEnter);                                      // FASTA
             chooseFile(out);
         },
         commands::translateToProtein,
         header + crlf({"Translation started at base 1", "MK*" + std::string(57, ' '), " ",
                        "Translation started at base 18 on the complementary strand", "MK*" + std::string(57, ' '),
                        " "})},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        workspace::resetProgramState();
        geneWorkspace.fastaSequence.assign(row.gene);
        const fs::path out = root / ("strands" + std::to_string(++number) + ".txt");
        row.script(out);
        row.command(context);
        expectScriptUsedUp();
        EXPECT_EQ(readBytes(out), row.expected);
    }
}

// The search's second dialog: the strands, the mismatches allowed and how the
// pattern's letters are compared; with mismatches each line names them.
TEST_F(AnalysisCommandsTest, TheSearchAllowsMismatchesAndIupacCodes)
{
    // The choices cover only the second dialog. The loop supplies the keys for the gene, the
    // pattern and the file, and places a capture before the choices so that the dialog is seen
    // with its defaults.
    struct Row {
        const char* name;
        std::string gene;
        workspace::Topology topology;
        std::string pattern;
        std::function<void()> choices; // the keys of the second dialog
        std::string expected;
        std::string note;
    };
    const Row rows[] = {
        {"one mismatch on the forward strand", "acgtacgtaa", workspace::Topology::Linear, "acgtac",
         [&] {
             // Tab leaves the strand choice at forward and goes to the mismatch field. The pattern
             // fits exactly at 1; at 5 the gene reads acgtaa, which differs from acgtac in its
             // last letter. The line gives the gene's position, then the gene's base, then the
             // pattern's: 10 a for c.
             screen.pushKey(kbTab);
             type("1");
         },
         "1 0 mismatches\r\n5 1 mismatch: 10 a for c\r\n", "2 positions of acgtac, up to 1 mismatch."},
        {"IUPAC codes without mismatches: the lines of the exact search", "ttgaattcaaggatc",
         workspace::Topology::Linear, "ggatn",
         [&] { screen.pushKeys({kbTab, kbTab, kbDown, kbEnter}); }, "11\r\n", "1 position of ggatn."},
        {"both strands of a circle, over its origin", "taccaaagaa", workspace::Topology::Circular, "gaattc",
         [&] {
             // From base 8 the circle reads g a a, then t a c from bases 1 to 3: gaatac, one
             // letter off gaattc. On the other strand the same bases read gtattc, again one letter
             // off. Both differences fall on gene base 2, but the letters are those of the strand
             // read, so a for t becomes t for a.
             screen.pushKeys({kbDown, kbDown, kbTab});
             type("1");
         },
         "8 1 mismatch: 2 a for t\r\ncomplement(join(8..10,1..3)) 1 mismatch: 2 t for a\r\n",
         "2 positions of gaattc, up to 1 mismatch."},
        {"a number past 128 is refused and asked again, the strands kept", "acgtacgtaa",
         workspace::Topology::Linear, "acgtac",
         [&] {
             // After the refusal the script goes straight to the number with one Tab and does not
             // choose the strands again. The complement(3..8) line in the result appears only if
             // the choice of both strands survived the message.
             screen.pushKeys({kbDown, kbDown, kbTab});
             type("129");
             screen.pushKey(kbEnter); // the message
             screen.pushKey(kbTab);
             type("1");
         },
         "1 0 mismatches\r\ncomplement(3..8) 0 mismatches\r\n5 1 mismatch: 10 a for c\r\n",
         "3 positions of acgtac, up to 1 mismatch."},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        workspace::resetProgramState();
        geneWorkspace.fastaSequence.assign(row.gene);
        // The topology is set after the reset and applies to the FASTA slot, the one chosen by the
        // first Enter below.
        geneWorkspace.setTopology(workspace::GeneKind::Fasta, row.topology);
        const fs::path out = root / ("mismatches" + std::to_string(++number) + ".txt");
        screen.pushKey(kbEnter); // FASTA
        type(row.pattern);
        screen.capture();
        row.choices();
        chooseFile(out);
        commands::searchSequence(context);
        expectScriptUsedUp();
        EXPECT_EQ(readBytes(out), row.expected);
        EXPECT_NE(program.note().find(row.note), std::string::npos) << program.note();
        // The last capture shows the dialog before any key of the row reached it, which is why the
        // mismatch field is expected to read 0 in rows that later type another number.
        const auto& asked = screen.captures().back();
        for (const std::string_view text : {"Search which strand?", "Mismatches allowed: 0", "Pattern letters:",
                                            "Exact letters, as typed", "IUPAC codes (r, y, n, ...)"}) {
            EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [&](const std::string& line) {
                return line.find(text) != std::string::npos;
            })) << text;
        }
    }
}

// Follows one circular gene through search, rich-region scan and map, then turns it back to
// linear. The topology belongs to the slot and outlives a new assign of bases, so the three genes
// put in below are all read as circles.
TEST_F(AnalysisCommandsTest, ACircularGeneIsSearchedAndMappedOverItsOrigin)
{
    // gaattc from 9 over the origin of a circle of 10 bases.
    geneWorkspace.fastaSequence.assign("attcaaaaga");
    screen.capture();
    screen.pushKey(kbEnter);  // FASTA
    screen.capture();
    screen.pushKeys({kbDown, kbEnter});  // circular
    commands::chooseTopology(context);
    EXPECT_TRUE(geneWorkspace.circular(workspace::GeneKind::Fasta));
    EXPECT_EQ(program.note(), "The FASTA gene is circular.");
    ASSERT_EQ(screen.captures().size(), 2u);
    const auto& asked = screen.captures()[1];
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const std::string& row) {
        return row.find("Linear or circular?") != std::string::npos;
    }));

    const fs::path search = root / "circle-search.txt";
    screen.pushKey(kbEnter);
    type("gaattc");
    screen.pushKeys({kbDown, kbDown, kbEnter});  // both strands
    chooseFile(search);
    commands::searchSequence(context);
    EXPECT_EQ(readBytes(search), "9\r\ncomplement(join(9..10,1..4))\r\n");

    // agcgc at the end and cgg at the start: one GC-rich region from 17 over the origin.
    geneWorkspace.fastaSequence.assign("cggaattaatattaatagcgc");
    const fs::path rich = root / "circle-rich.txt";
    screen.pushKey(kbEnter);
    type("4");
    type("75");
    chooseFile(rich);
    commands::scanRichRegions(context, analysis::gcRichKind);
    EXPECT_EQ(readBytes(rich), "G-C Rich region\r\nstart:  17\r\nfinish: 3\r\n \r\n");
    // Puts the first gene back for the map. Its EcoRI site starts at base 9 and is cut after the
    // g, so the position is 10, although the rest of the site lies beyond the origin.
    geneWorkspace.fastaSequence.assign("attcaaaaga");

    const fs::path map = root / "circle-map.txt";
    screen.pushKey(kbEnter);
    chooseFile(map);
    commands::mapRestrictionSites(context);
    EXPECT_NE(readBytes(map).find("EcoRI --   G^AATTC\r\n   10\r\n \r\n"), std::string::npos);

    // Linear again: the design's answers.
    screen.pushKeys({kbEnter, kbEnter});  // FASTA, linear (the circle's item preselected, so Up first)
    commands::chooseTopology(context);
    // Two plain Enters change nothing, which shows that the dialog opens with the current topology
    // selected. Going back to linear takes the Up in the next script.
    EXPECT_TRUE(geneWorkspace.circular(workspace::GeneKind::Fasta));
    screen.pushKeys({kbEnter, kbUp, kbEnter});
    commands::chooseTopology(context);
    EXPECT_FALSE(geneWorkspace.circular(workspace::GeneKind::Fasta));
    expectScriptUsedUp();
}

TEST_F(AnalysisCommandsTest, DigestListsTheFilteredEnzymesAndWritesTheCheckedOnesFragments)
{
    // EcoRI cuts before 3 and 16, BamHI before 9; the gene is made circular.
    geneWorkspace.fastaSequence.assign("agaattcggatccagaattcaa");
    geneWorkspace.setTopology(workspace::GeneKind::Fasta, workspace::Topology::Circular);
    const fs::path out = root / "digest.txt";
    screen.pushKey(kbEnter);                             // FASTA
    screen.pushKeys({kbDown, kbDown, kbDown, kbEnter});  // by name
    type("ECO");                                         // Eco47III, Eco52I, Eco81I, EcoRI, ... in the list
    // Taken after the filter has been typed and before any enzyme is checked, hence the empty
    // brackets expected before EcoRI. The filter ignores case: ECO brings up the Eco names and
    // leaves out BamHI, although that enzyme cuts this gene too.
    screen.capture();
    screen.pushKeys({kbDown, kbDown, kbDown, kbSpace});  // the fourth: EcoRI
    screen.pushKey(kbEnter);
    chooseFile(out);
    commands::digestGene(context);
    expectScriptUsedUp();
    ASSERT_EQ(screen.captures().size(), 1u);
    const auto& shown = screen.captures()[0];
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& row) {
        return row.find("[ ] EcoRI      2 sites") != std::string::npos;
    }));
    EXPECT_FALSE(std::any_of(shown.begin(), shown.end(), [](const std::string& row) {
        return row.find("BamHI") != std::string::npos;
    }));
    const std::string text = readBytes(out);
    EXPECT_NE(text.find("(22 bases, circular) with EcoRI\r\n2 fragments\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("        16         2         9  EcoRI       EcoRI\r\n"), std::string::npos) << text;
    EXPECT_TRUE(program.note().ends_with("digest.txt: 2 fragments.")) << program.note();

    // A write stopped by a stop signal leaves no file and notes nothing as written.
    const fs::path stopped = root / "stopped.txt";
    screen.pushKey(kbEnter);                             // FASTA
    screen.pushKeys({kbEnter, kbSpace, kbEnter});        // all enzymes, the first checked
    chooseFile(stopped);
    // The signal is already set when the command starts, yet the dialogs still use up all their
    // keys; what it stops is the writing of the file. It must be set back to 0 before the next
    // digest.
    io::setStopSignalForTesting(SIGHUP);
    commands::digestGene(context);
    io::setStopSignalForTesting(0);
    expectScriptUsedUp();
    EXPECT_FALSE(fs::exists(stopped));
    // The note may still be the one from the earlier digest, so the check is only that it does not
    // name the stopped file.
    EXPECT_EQ(program.note().find("stopped.txt"), std::string::npos) << program.note();

    // Nothing checked: said so, no file.
    const fs::path none = root / "none.txt";
    // With no enzyme checked the command ends at a message and does not ask for a file name, so
    // the script holds none.
    screen.pushKeys({kbEnter, kbEnter, kbEnter});  // FASTA, all enzymes, OK with none checked
    screen.pushKey(kbEnter);                       // the message box
    commands::digestGene(context);
    expectScriptUsedUp();
    EXPECT_FALSE(fs::exists(none));
}

// Pins the layout of the first two translation dialogs. The first is captured and confirmed, the
// second captured and cancelled, so no gene is needed and nothing is written.
TEST_F(AnalysisCommandsTest, TranslationDialogsStandAtTheirBoundsWithTheirItems)
{
    screen.capture();
    screen.pushKey(kbEnter);
    screen.capture();
    screen.pushKey(kbEsc);
    commands::translateToProtein(context);
    EXPECT_FALSE(screen.ranDry());
    ASSERT_EQ(screen.captures().size(), 2u);
    constexpr int top = 1;  // the desktop's first screen row

    // The genetic-code dialog at (7, 3, 70, 19).
    const auto& codes = screen.captures()[0];
    // The bounds are given as left, top, right, bottom, with the last two exclusive: a dialog at
    // (7, 3, 70, 19) has its lower right corner in column 69 and desktop row 18. Adding top turns
    // desktop rows into screen rows.
    EXPECT_EQ(cellOf(codes, 7, top + 3), glyph::doubleTopLeft);
    EXPECT_EQ(cellOf(codes, 69, top + 18), glyph::doubleBottomRight);
    EXPECT_GT(columnOf(codes[top + 3], U" Translate RNA --> Protein "), 7);
    expectWithin(codes[top + 5], U"Which Genetic Code", 7 + 2, 7 + 30);
    // The order is part of what is checked, since item i must stand in row top + 6 + i. Scripts
    // elsewhere choose a code by the number of Down keys and depend on that order; the list goes
    // from SGC6 straight to SGC8.
    const char32_t* codeItems[] = {U"SGC0 - The Standard Code",
                                   U"SGC1 - The Vertebrate Mitochondrial Code",
                                   U"SGC2 - The Yeast Mitochondrial Code",
                                   U"SGC3 - Mold Mitochondrial & Mycoplasma Code",
                                   U"SGC4 - The Invertebrate Mitochondrial Code",
                                   U"SGC5 - Ciliate Macronuclear & Dasycladacean Code",
                                   U"SGC6 - Protozoan Mitochondrial Code",
                                   U"SGC8 - Echinoderm Mitochondrial Code",
                                   U"SGC9 - Euplotid Macronuclear Code"};
    const int codeColumn = columnOf(codes[top + 6], codeItems[0]);
    EXPECT_GT(codeColumn, 7 + 3);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(columnOf(codes[static_cast<std::size_t>(top + 6 + i)], codeItems[i]), codeColumn) << i;
    }
    EXPECT_GE(columnOf(codes[top + 16], U"Ok"), 7 + 17);
    EXPECT_GE(columnOf(codes[top + 16], U"Cancel"), 7 + 30);

    // The start-codon dialog at (23, 4, 55, 17): eleven codons in two columns of six rows.
    const auto& starts = screen.captures()[1];
    EXPECT_EQ(cellOf(starts, 23, top + 4), glyph::doubleTopLeft);
    EXPECT_EQ(cellOf(starts, 54, top + 16), glyph::doubleBottomRight);
    EXPECT_GT(columnOf(starts[top + 4], U" RNA --> Protein "), 23);
    expectWithin(starts[top + 6], U"Which Start Codon to use?", 23 + 2, 23 + 30);
    const char32_t* codons[] = {U"AUG", U"AUA", U"AUU", U"AUC", U"GUG", U"UUA",
                                U"UUG", U"CUG", U"AAG", U"ACG", U"GUA"};
    // Both column positions are measured in the first row of items and then serve for all the
    // codons. AUG heads the first column and UUG, the seventh codon, the second.
    const int first = columnOf(starts[top + 7], U"AUG");
    const int second = columnOf(starts[top + 7], U"UUG");
    EXPECT_GT(first, 23 + 3);
    EXPECT_GT(second, first);
    EXPECT_LT(second + 3, 23 + 21);
    for (int i = 0; i < 11; ++i) {
        // The items run down the first column and then down the second. For i = 7, CUG, the row is
        // 7 % 6 = 1 and the column is the second, so it stands beside AUA.
        const std::string& row = starts[static_cast<std::size_t>(top + 7 + i % 6)];
        const std::u32string cells = decodeUtf8(row);
        const int column = i < 6 ? first : second;
        EXPECT_EQ(cells.substr(static_cast<std::size_t>(column), 3), codons[i]) << i;
    }
    EXPECT_GE(columnOf(starts[top + 14], U"Ok"), 23 + 4);
    EXPECT_GE(columnOf(starts[top + 14], U"Cancel"), 23 + 17);
}

// Each command's dialogs in the order it asks them, each with its whole title
// on its top frame row and its label two rows below.
TEST_F(AnalysisCommandsTest, EachCommandAsksItsDialogsInOrderWithTheirTitlesAndLabels)
{
    geneWorkspace.fastaSequence.assign("gaattc");
    // Describes one expected dialog and the answer that the script gives it. An empty typed text
    // still sends Enter, which accepts the default of a chooser.
    struct Asked {
        std::string title;
        std::string label;  // empty for a file dialog, which is centred
        int y1;             // the dialog's top row on the desktop
        std::string typed;  // typed before Enter; "esc" ends the command
    };
    // Ends each list that reaches the save dialog. Escaping there lets a command go through all of
    // its questions without leaving a file.
    const Asked save{"Save File", "", 0, "esc"};
    const auto chooser = [](std::string title, std::string label) { return Asked{title, label, 3, ""}; };
    const auto prompt = [](std::string title, std::string label, std::string typed) {
        return Asked{title, label, 6, typed};
    };
    struct Row {
        const char* name;
        std::function<void(commands::Context&)> command;
        std::vector<Asked> dialogs;
    };
    std::vector<Row> rows = {
        {"sequence search", commands::searchSequence,
         {chooser("Search for a Sequence", "Search which gene?"),
          prompt("Search for a Sequence", "What is the sequence?", "a"),
          chooser("Search for a Sequence", "Search which strand?"), save}},
        {"flat-file search", commands::searchFlatFile,
         {prompt("Search for a Sequence", "What is the sequence?", "a"), {"Open File", "", 0, "esc"}}},
        {"restriction map", commands::mapRestrictionSites,
         {chooser("Search for RE Sites", "Search which gene?"), save}},
        {"translation", commands::translateToProtein,
         {{"Translate RNA --> Protein", "Which Genetic Code", 3, ""},
          {"RNA --> Protein", "Which Start Codon to use?", 4, ""},
          {"RNA --> Protein", "Which reading frames?", 4, ""},
          chooser("Search for a Sequence", "Search which gene?"), save}},
    };
    for (const analysis::RichScanKind* kind :
         {&analysis::gcRichKind, &analysis::atRichKind, &analysis::purineRichKind, &analysis::pyrimidineRichKind}) {
        const std::string title(kind->title);
        // The lambda copies the pointer and not the loop variable by reference, so each row keeps
        // its own kind after the loop has moved on. The four kinds share their prompts and differ
        // here only in the title.
        rows.push_back({kind->title.data(), [kind](commands::Context& c) { commands::scanRichRegions(c, *kind); },
                        {chooser(title, "Which Type of Gene?"), prompt(title, "What is the minimum length?", "4"),
                         prompt(title, "What is the minimum percentage?", "50"), save}});
    }
    constexpr std::size_t top = 1;  // the desktop's first screen row
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Captures are kept over all rows, so this row's pictures begin at the count reached so
        // far. Dialog i of the row is found at shot + i.
        const std::size_t shot = screen.captures().size();
        for (const auto& asked : row.dialogs) {
            // One capture goes in front of each answer, so the picture shows the dialog before it
            // is confirmed. Equal numbers of captures and dialogs then also show that no question
            // was added or dropped.
            screen.capture();
            if (asked.typed == "esc") {
                screen.pushKey(kbEsc);
            } else {
                type(asked.typed);
            }
        }
        row.command(context);
        EXPECT_EQ(screen.pendingSteps(), 0u);
        ASSERT_EQ(screen.captures().size(), shot + row.dialogs.size());
        for (std::size_t i = 0; i < row.dialogs.size(); ++i) {
            const Asked& asked = row.dialogs[i];
            const auto& shown = screen.captures()[shot + i];
            // The file dialogs have no fixed top row in the table, so their title is looked for in
            // any row. The others must show the title at y and the label exactly two rows below.
            if (asked.label.empty()) {
                EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const std::string& r) {
                    return r.find(asked.title) != std::string::npos;
                })) << asked.title;
                continue;
            }
            const std::size_t y = top + static_cast<std::size_t>(asked.y1);
            EXPECT_NE(shown.at(y).find(asked.title), std::string::npos) << shown.at(y);
            EXPECT_NE(shown.at(y + 2).find(asked.label), std::string::npos) << shown.at(y + 2);
        }
        EXPECT_TRUE(namesIn(root).empty());
    }
    EXPECT_FALSE(screen.ranDry());
}

TEST_F(AnalysisCommandsTest, CancelInAnyTranslationDialogLeavesNoFile)
{
    // The gene translates to MK and a stop under the default choices, so there would be a result
    // to write if the command went on after Esc.
    geneWorkspace.fastaSequence.assign("atgaaataa");
    const workspace::GeneWorkspace before = geneWorkspace;
    struct Row {
        const char* dialog;
        int confirmedBefore;  // dialogs confirmed with Enter before Esc
    };
    const Row rows[] = {
        {"genetic code", 0}, {"start codon", 1}, {"reading frames", 2}, {"gene chooser", 3}, {"save dialog", 4}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dialog);
        for (int i = 0; i < row.confirmedBefore; ++i) {
            screen.pushKey(kbEnter);
        }
        if (row.confirmedBefore == 4) {
            // Uses typeText instead of the type helper because the helper would press Enter and so
            // confirm the name. The Esc that follows must discard a complete, valid file name.
            screen.typeText((root / "out.txt").string());  // typed, never confirmed
        }
        screen.pushKey(kbEsc);
        commands::translateToProtein(context);
        EXPECT_EQ(screen.pendingSteps(), 0u);
        EXPECT_TRUE(namesIn(root).empty());
        EXPECT_TRUE(geneWorkspace == before);
    }
    EXPECT_FALSE(screen.ranDry());
}

TEST_F(AnalysisCommandsTest, AnAnalysisOfAnEmptySlotSaysSoAndWritesNoFile)
{
    // Only the FASTA slot is filled. A command that looked at the wrong slot would find a gene, go
    // on to its next dialog and leave the message unseen.
    geneWorkspace.fastaSequence.assign("gaattc");
    struct Row {
        const char* name;
        // The translation asks for code, start codon and frames before the gene, hence its three
        // extra Enters. The other commands ask for the gene first and complain at once, before any
        // pattern, limit or file name.
        std::vector<tui::KeyCode> keys;  // the choices up to the gene kind
        std::function<void(commands::Context&)> command;
        std::string message;
    };
    const Row rows[] = {
        {"sequence search of the Raw Data slot", {kbDown, kbEnter}, commands::searchSequence,
         "The Raw Data slot is empty."},
        {"GC-rich scan of the GenBank slot", {kbDown, kbDown, kbEnter},
         [](commands::Context& c) { commands::scanRichRegions(c, analysis::gcRichKind); }, "The GenBank slot is empty."},
        {"restriction map of the Raw Data slot", {kbDown, kbEnter}, commands::mapRestrictionSites,
         "The Raw Data slot is empty."},
        {"translation of the GenBank slot", {kbEnter, kbEnter, kbEnter, kbDown, kbDown, kbEnter},
         commands::translateToProtein, "The GenBank slot is empty."},
        {"digest of the Raw Data slot", {kbDown, kbEnter}, commands::digestGene, "The Raw Data slot is empty."},
        {"unique cutters of the GenBank slot", {kbDown, kbDown, kbEnter}, commands::listCutters,
         "The GenBank slot is empty."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t shot = screen.captures().size();
        for (const tui::KeyCode key : row.keys) {
            screen.pushKey(key);
        }
        screen.capture();
        screen.pushKey(kbEnter);  // the message box
        row.command(context);
        EXPECT_EQ(screen.pendingSteps(), 0u);
        ASSERT_EQ(screen.captures().size(), shot + 1);
        EXPECT_EQ(boxTextWithoutBlanks(screen.captures()[shot]), withoutBlanks(row.message));
        EXPECT_TRUE(namesIn(root).empty());
    }
    EXPECT_FALSE(screen.ranDry());
}

TEST_F(AnalysisCommandsTest, RefusedScanLimitShowsWhyAndCreatesNoFile)
{
    geneWorkspace.fastaSequence.assign("aagcgcgaat");
    const std::string lengthTooSmall = "The minimum length must be a whole number of at least 1.";
    const std::string percentTooSmall = "The minimum percentage must be a whole number of at least 1.";
    // Each limit must lie between 1 and 32767. Blank text, letters, zero and negative numbers
    // share the message about the lower bound, while a number too large for 16 bits gets one that
    // names both bounds.
    struct Row {
        const char* name;
        std::string length;
        std::optional<std::string> percentage;  // none: refused at the first prompt
        std::string message;
    };
    const Row rows[] = {
        {"length 0", "0", std::nullopt, lengthTooSmall},
        {"length left blank", "", std::nullopt, lengthTooSmall},
        {"length not a number", "ab", std::nullopt, lengthTooSmall},
        {"negative length", "-5", std::nullopt, lengthTooSmall},
        {"length beyond 16 bits", "40000", std::nullopt, "The minimum length must lie between 1 and 32767."},
        {"percentage 0", "4", "0", percentTooSmall},
        {"negative percentage", "4", "-1", percentTooSmall},
        {"percentage beyond 16 bits", "4", "99999", "The minimum percentage must lie between 1 and 32767."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t shot = screen.captures().size();
        screen.pushKey(kbEnter);
        type(row.length);
        // A percentage is present only when the length before it is acceptable. Without one the
        // script goes straight on to the message about the length.
        if (row.percentage) {
            type(*row.percentage);
        }
        screen.capture();
        screen.pushKey(kbEnter);  // the message box
        // The second capture shows the prompt that comes back after the message. It must be the
        // one that was refused, with the refused text still in its input line, so that the user
        // can correct it instead of starting over.
        screen.capture();
        screen.pushKey(kbEsc);    // the same prompt again: Cancel ends the command
        commands::scanRichRegions(context, analysis::gcRichKind);
        EXPECT_FALSE(screen.ranDry());
        EXPECT_EQ(screen.pendingSteps(), 0u);
        ASSERT_EQ(screen.captures().size(), shot + 2);
        EXPECT_EQ(boxTextWithoutBlanks(screen.captures()[shot]), withoutBlanks(row.message));
        const auto& again = screen.captures()[shot + 1];
        // Title, label and input stand in screen rows 7, 9 and 10. The prompt's top row is 6 on
        // the desktop, and the desktop begins at screen row 1.
        EXPECT_NE(again[7].find("Search for a GC Rich Region"), std::string::npos);
        EXPECT_NE(again[9].find(row.percentage ? "What is the minimum percentage?" : "What is the minimum length?"),
                  std::string::npos);
        EXPECT_NE(again[10].find(row.percentage ? *row.percentage : row.length), std::string::npos);
        EXPECT_TRUE(namesIn(root).empty());
    }
}

// A refusal repeats only its own prompt: after -1 the percentage is asked again while the length
// of 4 stands. The corrected limits, 4 and 75, must then give the same region as a scan that got
// them right the first time.
TEST_F(AnalysisCommandsTest, RefusedScanLimitAskedAgainTakesTheCorrectedValue)
{
    geneWorkspace.fastaSequence.assign("aagcgcgaat");
    screen.pushKey(kbEnter);
    type("0");                  // refused
    screen.pushKey(kbEnter);    // the message
    type("4");                  // typed over the selected refusal
    type("-1");                 // refused
    screen.pushKey(kbEnter);
    type("75");
    chooseFile(root / "gc.txt");
    commands::scanRichRegions(context, analysis::gcRichKind);
    expectScriptUsedUp();
    EXPECT_EQ(readBytes(root / "gc.txt"), "G-C Rich region\r\nstart:  2\r\nfinish: 7\r\n \r\n");
}

// Runs the restriction map of the Raw Data gene into `target`, which cannot be
// written, and checks the message and that the workspace stayed as it was.
void expectRefusedMap(AnalysisCommandsTest& test, const fs::path& target, const std::string& reason)
{
    // The gene has an EcoRI site, but what it contains matters little here: the map lists enzymes
    // without a site too, so there is always text to write and the refusal must come from the
    // target.
    geneWorkspace.rawDataSequence.assign("ggaattcc");
    const workspace::GeneWorkspace before = geneWorkspace;
    const std::size_t shot = test.screen.captures().size();
    test.screen.pushKeys({kbDown, kbEnter});
    test.chooseFile(target);
    // Only an existing regular file brings up the question whether to replace it. A dangling link
    // and a FIFO do not count as regular files, and an extra y in their scripts would upset the
    // steps that follow.
    if (fs::is_regular_file(target)) {
        test.screen.pushKey(charKey('y'));  // replace it
    }
    test.screen.capture();
    test.screen.pushKey(kbEnter);
    commands::mapRestrictionSites(test.context);
    EXPECT_FALSE(test.screen.ranDry());
    EXPECT_EQ(test.screen.pendingSteps(), 0u);
    // An ASSERT leaves only this helper, not the calling test. It is here to keep the index below
    // within the captures when no message box appeared.
    ASSERT_GT(test.screen.captures().size(), shot);
    EXPECT_EQ(boxTextWithoutBlanks(test.screen.captures()[shot]),
              withoutBlanks("Cannot write " + target.string() + ": " + reason));
    EXPECT_TRUE(geneWorkspace == before);
}

TEST_F(AnalysisCommandsTest, UnwritableResultFileIsReportedAndTheOlderFileStays)
{
    struct Row {
        const char* name;
        // Run inside the loop, after the scratch directory has been emptied, because it creates
        // the very obstacle that the row is about.
        std::function<fs::path()> prepare;  // returns the name to type
        std::string reason;
        std::set<std::string> namesAfter;
    };
    const Row rows[] = {
        {"a link into a missing directory",
         [&] {
             fs::create_symlink(root / "missing" / "out.txt", root / "link.txt");
             return root / "link.txt";
         },
         "No such file or directory", {"link.txt"}},
        {"a FIFO",
         [&] {
             EXPECT_EQ(::mkfifo((root / "pipe.txt").c_str(), 0600), 0);
             return root / "pipe.txt";
         },
         "Is a FIFO, not a regular file", {"pipe.txt"}},
        {"the disk full halfway",
         [&] {
             writeBytes(root / "old.txt", "older\r\n");
             // The failure comes after 100 bytes. The map writes three lines for each enzyme in
             // the table and is far longer, so the write breaks off with part of the new text
             // already out. The older file must survive that whole.
             io::setWriteFailureAfterBytes(100);
             return root / "old.txt";
         },
         "No space left on device", {"old.txt"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty directory, so the names found afterwards come from that
        // row alone. A leftover temporary file would show up in the comparison.
        fs::remove_all(root);
        fs::create_directory(root);
        const fs::path target = row.prepare();
        expectRefusedMap(*this, target, row.reason);
        // The failure is lifted as soon as the command is done, so that it cannot reach files
        // written later.
        io::setWriteFailureAfterBytes(std::nullopt);
        EXPECT_EQ(namesIn(root), row.namesAfter);
    }
    // Holds only because the row with old.txt is the last one: each round empties the directory at
    // its start.
    EXPECT_EQ(readBytes(root / "old.txt"), "older\r\n");
}

TEST_F(AnalysisCommandsTest, ResultFileInAReadOnlyDirectoryIsReportedAndTheOlderFileStays)
{
    const fs::path dir = root / "locked";
    fs::create_directory(dir);
    writeBytes(dir / "old.txt", "older\r\n");
    // The owner may list and enter the directory but not create names in it. The older file is
    // written first, since afterwards there would be no permission to do so.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    // Root could write into it anyway: the command runs as a user whom the
    // permissions bind, the owner of the directory.
    fs::permissions(root, fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec, fs::perm_options::add);
    // Done while the process still has its original rights. The group and other permissions added
    // to root above let the new owner pass through the parent directory to reach this one.
    hardening::handToUnprivilegedUser(dir);
    {
        // The block limits how long the guard lives. The checks on the older file come after its
        // end, and the skip leaves the test where the rights cannot be given up.
        const hardening::WithoutRootPowers unprivileged;
        if (!unprivileged.active()) {
            GTEST_SKIP() << unprivileged.reason();
        }
        expectRefusedMap(*this, dir / "old.txt",
                         "Permission denied (the directory " + dir.string() +
                             " does not allow a new file in it, and the old file is replaced only by a complete "
                             "new one written beside it)");
    }
    EXPECT_EQ(readBytes(dir / "old.txt"), "older\r\n");
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"old.txt"});
}

TEST_F(AnalysisCommandsTest, FlatFileSearchShowsProgressAndEscKeepsTheOlderFile)
{
    const fs::path flat = root / "flat.txt";
    const fs::path out = root / "out.txt";
    std::string entries;
    constexpr int entryCount = 3000;
    // Each of the 3000 entries holds exactly one gaattc, at base 3, so the finished result has
    // 3000 hits of three lines each, 9000 line ends in all.
    for (int i = 0; i < entryCount; ++i) {
        entries += crlf({"LOCUS       E" + std::to_string(i), "ORIGIN", "        1 ccgaattcgg", "//"});
    }
    writeBytes(flat, entries);
    writeBytes(out, "older\r\n");
    // The box at once; no update but the last one, which counts every byte.
    state.flatFileProgress = {std::chrono::milliseconds(0), std::chrono::milliseconds(60000)};
    program.redraw();
    const std::vector<std::string> idle = screen.lines();

    // Esc, Ctrl-C or a stop signal during the search: the older result stays,
    // nothing else is left, no message.
    program.setStopCheck(&io::stopRequested);
    for (const char* stop : {"Esc", "Ctrl-C", "SIGTERM"}) {
        SCOPED_TRACE(stop);
        screen.atPolls.clear();
        type("gaattc");
        chooseFile(flat);
        chooseFile(out);
        screen.pushKey(charKey('y'));  // replace the older result
        if (std::string_view(stop) == "SIGTERM") {
            // A signal has no place in the key queue, so it is raised from inside the poll. Esc
            // and Ctrl-C are queued behind the y instead and are still waiting when the search
            // looks for them.
            screen.onPoll = [] { io::setStopSignalForTesting(SIGTERM); };
        } else {
            screen.pushKey(std::string_view(stop) == "Esc" ? kbEsc : kbCtrlC);
        }
        commands::searchFlatFile(context);
        screen.onPoll = nullptr;
        // The signal must be cleared before the next round, or that search would be stopped by it
        // and not by its own key.
        io::setStopSignalForTesting(0);
        EXPECT_EQ(screen.pendingSteps(), 0u);
        ASSERT_FALSE(screen.atPolls.empty());
        EXPECT_EQ(screen.atPolls.size(), 1u);
        const auto& during = screen.atPolls[0];
        EXPECT_TRUE(std::any_of(during.begin(), during.end(), [](const std::string& r) {
            return columnOf(r, U"Searching the flat file: 100% done") >= 0;
        }));
        EXPECT_EQ(readBytes(out), "older\r\n");
        // The names include hidden ones, so this also shows that no half-written temporary file
        // stays behind in the directory.
        EXPECT_EQ(namesIn(root), (std::set<std::string>{"flat.txt", "out.txt"}));
        EXPECT_EQ(screen.lines(), idle);
    }
    program.setStopCheck(nullptr);

    // Without Esc the same search runs to its end and replaces the file.
    screen.atPolls.clear();
    type("gaattc");
    chooseFile(flat);
    chooseFile(out);
    screen.pushKey(charKey('y'));
    commands::searchFlatFile(context);
    EXPECT_FALSE(screen.ranDry());
    EXPECT_FALSE(screen.atPolls.empty());
    const std::string result = readBytes(out);
    EXPECT_EQ(std::count(result.begin(), result.end(), '\n'), 3 * entryCount);
    EXPECT_TRUE(result.starts_with(crlf({"LOCUS       E0", "3", " ", "LOCUS       E1", "3", " "})));
    // The desktop as before; the status line now notes what was written.
    program.redraw();
    const auto after = screen.lines();
    // The last row is left out of the comparison because the status line now carries the note. The
    // rest must match the desktop as it was, with the progress box gone.
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.end() - 1),
              std::vector<std::string>(idle.begin(), idle.end() - 1));
    EXPECT_TRUE(after.back().starts_with(" Wrote ")) << after.back();
}

TEST_F(AnalysisCommandsTest, UnreadableFlatFileIsReportedAndNoResultIsWritten)
{
    if (!fs::exists("/proc/self/mem")) {
        GTEST_SKIP() << "no /proc/self/mem to fail a read";
    }
    // A regular file whose first read fails with EIO.
    const fs::path flat = root / "mem.txt";
    // Reading a process's own memory file from offset 0 fails because nothing is mapped at that
    // address. The link gives this file a name in the scratch directory, and the message must show
    // the name that was typed, not the link's target.
    fs::create_symlink("/proc/self/mem", flat);
    const fs::path out = root / "out.txt";
    writeBytes(out, "older\r\n");
    type("gaattc");
    chooseFile(flat);
    chooseFile(out);
    // The question about replacing out.txt is answered before the input fails to read, so the
    // older result has to survive although its replacement was already agreed to.
    screen.pushKey(charKey('y'));
    screen.capture();
    screen.pushKey(kbEnter);
    commands::searchFlatFile(context);
    EXPECT_FALSE(screen.ranDry());
    EXPECT_EQ(screen.pendingSteps(), 0u);
    ASSERT_EQ(screen.captures().size(), 1u);
    EXPECT_EQ(boxTextWithoutBlanks(screen.captures()[0]),
              withoutBlanks("Cannot read " + flat.string() + ": Input/output error"));
    EXPECT_EQ(readBytes(out), "older\r\n");
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"mem.txt", "out.txt"}));
}

// A gzip flat file is searched as its plain form, whatever its name; a damaged
// one is reported by name and reason, and the older result stays.
TEST_F(AnalysisCommandsTest, CompressedFlatFileIsSearchedAsItsPlainForm)
{
    // The same two entries as the plain file used elsewhere, so the expected hits are those of the
    // plain search: 3 in ONE, then 1 and 11 in TWO.
    const std::string member = testsupport::gzipMember(twoEntryFlatFile);
    const std::string expected = crlf({"LOCUS       ONE        10 bp    DNA", "3", " ", "LOCUS       TWO        16 bp    DNA",
                                       "1", " ", "LOCUS       TWO        16 bp    DNA", "11", " "});
    const struct {
        const char* name;
        std::string bytes;
        std::string error; // empty: the search succeeds
    } rows[] = {
        {"release.seq", member, ""},
        {"bgzf.gz", testsupport::bgzf(twoEntryFlatFile, 40), ""},
        {"cut.gz", member.substr(0, member.size() - 5), "is damaged: unexpected end of the compressed data"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path flat = root / row.name;
        const fs::path out = root / "out.txt";
        writeBytes(flat, row.bytes);
        writeBytes(out, "older\r\n");
        type("gaattc");
        chooseFile(flat);
        chooseFile(out);
        screen.pushKey(charKey('y'));
        const std::size_t shown = screen.captures().size();
        // Only the damaged file opens a message box. For the others a further capture and Enter
        // would stay in the queue and fail the check on pending steps.
        if (!row.error.empty()) {
            screen.capture();
            screen.pushKey(kbEnter);
        }
        commands::searchFlatFile(context);
        EXPECT_EQ(screen.pendingSteps(), 0u);
        if (row.error.empty()) {
            EXPECT_EQ(readBytes(out), expected);
        } else {
            ASSERT_EQ(screen.captures().size(), shown + 1);
            EXPECT_EQ(boxTextWithoutBlanks(screen.captures().back()), withoutBlanks(flat.string() + " " + row.error));
            EXPECT_EQ(readBytes(out), "older\r\n");
        }
        fs::remove(flat);
    }
    EXPECT_FALSE(screen.ranDry());
}

TEST_F(AnalysisCommandsTest, EntriesCutShortAreNotedAsAWarningAfterTheResultIsWritten)
{
    // An entry of 240 numbered lines of `letters` bases: the search stops after its
    // first 231 lines, or at 14000 bases.
    const auto entry = [](const std::string& name, int letters) {
        std::string text = "LOCUS       " + name + "       14400 bp    DNA\r\nORIGIN\r\n";
        for (int line = 0; line < 240; ++line) {
            // Line numbers are those of the first base and are set flush right in nine columns.
            // With 60 letters the second line begins at 61, which gets seven blanks in front.
            std::string number = std::to_string(line * letters + 1);
            text += std::string(9 - number.size(), ' ') + number;
            for (int group = 0; group < letters / 10; ++group) {
                text += " acgtacgtac";
            }
            text += "\r\n";
        }
        return text + "//\r\n";
    };
    const struct {
        std::string flat;
        std::string note;
    } rows[] = {
        {entry("LONG", 60), "1 entry was searched over its first 13860 bases only."},
        {entry("FORTY", 40) + entry("EIGHTY", 80) + entry("SIXTY", 60),
         "3 entries were searched over their first 14000 (1), 13860 (1) or 9240 (1) bases only."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        const fs::path input = root / "long.seq";
        const fs::path out = root / "hits.txt";
        // Removes the result of the row before, so that the file dialog asks nothing about
        // replacing it and the check for existence below speaks for this row alone.
        fs::remove(out);
        writeBytes(input, row.flat);
        type("gaattc");
        chooseFile(input);
        chooseFile(out);
        const std::size_t shown = screen.captures().size();
        screen.capture();
        screen.pushKey(kbEnter);
        commands::searchFlatFile(context);
        EXPECT_EQ(screen.pendingSteps(), 0u);
        ASSERT_EQ(screen.captures().size(), shown + 1);
        EXPECT_EQ(boxTextWithoutBlanks(screen.captures().back(), " Warning "), withoutBlanks(row.note));
        // The warning does not cancel the search: the result file is there, even though the
        // repeated acgtacgtac holds no gaattc and the file is therefore empty.
        EXPECT_TRUE(fs::exists(out));
        EXPECT_FALSE(screen.ranDry());
    }
}

// Checks how the typed text becomes a number, apart from any command. The program owns the screen,
// so the reference taken from it is good for as long as the program lives.
TEST(PromptNumber, ReadsTheConfirmedTextAndReportsCancel)
{
    Program program{std::make_unique<HeadlessBackend>(80, 25)};
    auto& screen = static_cast<HeadlessBackend&>(program.backend());
    struct Row {
        const char* typed;  // nullptr: Esc
        std::optional<std::int16_t> value;
        bool inRange;
    };
    const Row rows[] = {
        {"50", 50, true}, {"12 34", 12, true}, {"5 0", 5, true}, {"-7", -7, true},
        {"$1F", 31, true}, {"x1", 0, true}, {"70000", 0, false}, {nullptr, std::nullopt, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed ? row.typed : "Esc");
        if (row.typed != nullptr) {
            screen.typeText(row.typed);
            screen.pushKey(kbEnter);
        } else {
            screen.pushKey(kbEsc);
        }
        const auto number = commands::promptNumber(program, "Search for a GC Rich Region", "What is the minimum length?");
        // Esc must give an empty optional and not the number 0. The ASSERT also protects the lines
        // below, which read row.value on the strength of number being present.
        ASSERT_EQ(number.has_value(), row.value.has_value());
        if (number) {
            EXPECT_EQ(number->value, *row.value);
            EXPECT_EQ(number->inRange, row.inRange);
        }
    }
    EXPECT_FALSE(screen.ranDry());
}

} // namespace
