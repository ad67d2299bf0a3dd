/*
 * Runs commands::addGene against a scripted screen and checks what it leaves in the gene slots. A
 * test queues its keys, typed text and screen captures first, then calls the command, which uses
 * them up while it shows its dialogs; ranDry and pendingSteps tell whether the script was too
 * short or too long. The result is read from the global geneWorkspace, from the slot history and
 * from the captured screens. Because geneWorkspace outlives a single Add, tables of cases that
 * need a known start refill it and call storeAllSlots before queueing the next script.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/CommandsFixture.h"
#include "tests/support/TemporaryDirectory.h"
#include "tui/Keys.h"
#include "workspace/GeneWorkspace.h"
#include "workspace/SlotHistory.h"
#include "commands/WorkspaceCommands.h"

using namespace testsupport;
using namespace tui;
using workspace::GeneKind;
using workspace::GeneWorkspace;
using workspace::geneWorkspace;

namespace {

// The five texts differ from one another, so a gene that lands in the wrong slot, or a slot that
// was wrongly cleared, shows in a comparison. The call must stay qualified: inside this namespace
// the plain name finds this function, which takes no arguments.
GeneWorkspace filledWorkspace()
{
    return testsupport::filledWorkspace({"old fasta", "gggggg", "cccccc", "old field ", "tttttt"});
}

// Gives the text as a GenBank header field holds it, exactly 80 characters: "sixchr" gets 74
// blanks behind it, and 100 characters lose their last 20.
std::string padded(const std::string& text)
{
    std::string s = text.substr(0, 80);
    s.resize(80, ' ');
    return s;
}

// Starts a test with all slots filled and stored, so that an Add has something to replace. The
// scripts it builds are only queued here; nothing is typed until addGene runs.
struct AddGeneTest : CommandsTest<> {
    TemporaryDirectory dir{"helix-add-gene"};

    AddGeneTest()
    {
        geneWorkspace = filledWorkspace();
        testsupport::storeAllSlots();
    }

    // A full path typed over the Open dialog's name field, and Enter.
    void openFile(const std::string& path) { type(path); }

    // One GenBank page: `typed[i]` into line i (Tab between), then Enter.
    void fillPage(const std::vector<std::string>& typed = {})
    {
        // Tab goes between lines and not after the last one, so {"", "", "ref"} becomes Tab, Tab,
        // "ref", Enter and fills the third line. An empty text types nothing and leaves its line
        // as it is; an empty list is just Enter, which accepts the page untouched.
        for (std::size_t i = 0; i < typed.size(); ++i) {
            if (i > 0) {
                screen.pushKey(kbTab);
            }
            screen.typeText(typed[i]);
        }
        screen.pushKey(kbEnter);
    }
};

// Compares the whole workspace, not just the FASTA slot, so the test also fails if an Add touches
// the Raw Data or GenBank gene. The file's "ACGU" must arrive as "acgu": lower case, with the u
// kept and the line end dropped.
TEST_F(AddGeneTest, FastaTakesTheNameAsTypedAndTheFileLetters)
{
    const std::string file = dir.file("gene.txt");
    writeBytes(file, "ACGU\r\n");
    struct Row {
        const char* name;
        std::string typed;
        std::string expectedName;
    };
    // The 100 characters change from x to y after the 60th, so the expected 60 x and 20 y show
    // that the end is cut off, not the beginning. A prompt confirmed untouched gives 80 blanks and
    // not the old gene's name.
    const Row rows[] = {
        {"a short name", "abc", "abc"},
        {"blanks kept", " my gene ", " my gene "},
        {"100 characters keep 80", std::string(60, 'x') + std::string(40, 'y'),
         std::string(60, 'x') + std::string(20, 'y')},
        {"confirmed untouched", "", std::string(80, ' ')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        geneWorkspace = filledWorkspace();
        testsupport::storeAllSlots();
        chooseKind(GeneKind::Fasta);
        screen.typeText(row.typed);
        screen.pushKey(kbEnter);
        openFile(file);
        commands::addGene(context);
        EXPECT_FALSE(screen.ranDry());
        EXPECT_EQ(screen.pendingSteps(), 0u);
        // Built afresh from the filled workspace, with only the name and the bases of the FASTA
        // slot changed.
        GeneWorkspace expected = filledWorkspace();
        expected.fastaName.assign(row.expectedName);
        expected.fastaSequence.assign("acgu");
        EXPECT_EQ(geneWorkspace, expected);
        // The kind chosen is remembered in the state: 0 after FASTA here, 2 after GenBank in the
        // next test.
        EXPECT_EQ(state.geneKindChoice, 0);
    }
}

TEST_F(AddGeneTest, RawDataAndGenBankTakeTheWholeFile)
{
    // The last line has no line end and must still be read. From "acgt 12" and "TTuu" come "acgt"
    // and "ttuu", joined to "acgtttuu"; the digits and the blank are dropped, and so are the
    // letters of "Locus", some of which could pass for bases.
    const std::string file = dir.file("seq.txt");
    // A FASTA header line holds no bases; the rest of the file is bases.
    writeBytes(file, ">Locus 12\r\nacgt 12\r\nTTuu");
    geneWorkspace = filledWorkspace();
    testsupport::storeAllSlots();
    chooseKind(GeneKind::RawData);
    openFile(file);
    commands::addGene(context);
    EXPECT_EQ(geneWorkspace.rawDataSequence.sequence(), "acgtttuu");

    // The second Add goes on from the first without refilling the workspace. Three pages accepted
    // untouched come before the Open dialog, since the GenBank header is asked for ahead of the
    // file.
    chooseKind(GeneKind::GenBank);
    fillPage();
    fillPage();
    fillPage();
    openFile(file);
    screen.pushKey(kbEnter); // the note that the file is a FASTA record
    commands::addGene(context);
    EXPECT_FALSE(screen.ranDry());
    EXPECT_EQ(geneWorkspace.genBankSequence.sequence(), "acgtttuu");
    EXPECT_EQ(state.geneKindChoice, 2);
}

// A file given to the GenBank slot whose first line shows a layout of its own
// is told: a FASTA record or a GenBank record is read under the header typed,
// with a note; the FASTA gene file's "<name>" line is refused, since its
// name's letters would be taken as bases, and the slot stays as it was.
TEST_F(AddGeneTest, GenBankSaysWhatKindOfFileItWasGiven)
{
    const std::string file = dir.file("given.txt");
    // The first row has two records, so its message counts one more that was not read; the second
    // has one record and no such sentence, and its three bytes before the ">" must not hide the
    // FASTA header. In the refused row "tttttt" is the old gene's bases, not something read from
    // the file. Plain text shows no box at all.
    const struct {
        const char* name;
        std::string text;
        std::string bases;   // the GenBank slot's bases after the Add
        std::string box;     // " Warning ", " Error " or "" for none
        std::string message;
    } rows[] = {
        {"a FASTA record", ">rec1 a record\r\nacgt\r\n>rec2\r\nggg\r\n", "acgt", " Warning ",
         file + " is a FASTA record (its first line begins \">\"): the bases of its first record were read, under "
                "the header typed. 1 more FASTA record in the file was not read."},
        {"a FASTA record after a byte-order mark", "\xef\xbb\xbf>rec1\nacgt\n", "acgt", " Warning ",
         file + " is a FASTA record (its first line begins \">\"): the bases of its first record were read, under "
                "the header typed."},
        {"a GenBank record", "LOCUS       X1     4 bp    DNA\r\nDEFINITION  four bases.\r\nORIGIN\r\n        1 acgt\r\n//\r\n",
         "acgt", " Warning ",
         file + " is a GenBank record: its bases were read, under the header typed (Load a Gene reads the record's "
                "header too)."},
        {"the FASTA gene file", "<gene1>\r\nacgt\r\n", "tttttt", " Error ",
         file + " is a FASTA gene file (its first line begins \"<\"), not a GenBank gene file."},
        {"plain text", "acgt\r\n", "acgt", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        geneWorkspace = filledWorkspace();
        testsupport::storeAllSlots();
        writeBytes(file, row.text);
        chooseKind(GeneKind::GenBank);
        fillPage({"typed locus"});
        fillPage();
        fillPage();
        openFile(file);
        // Captures add up over the rows of the table, so the count is taken for each row and
        // compared with one more after the command.
        const std::size_t before = screen.captures().size();
        // The capture is queued ahead of Enter, because Enter closes the box. A row without a
        // message queues neither, as a spare Enter would be left over in pendingSteps.
        if (!row.box.empty()) {
            screen.capture();
            screen.pushKey(kbEnter);
        }
        commands::addGene(context);
        EXPECT_FALSE(screen.ranDry());
        EXPECT_EQ(screen.pendingSteps(), 0u);
        EXPECT_EQ(geneWorkspace.genBankSequence.sequence(), row.bases);
        // A refusal must also throw away the header that was already typed, so the whole workspace
        // is compared. In the other rows the typed locus, filled up to 80 characters, stands in
        // field 1 even when the file is a GenBank record with a LOCUS of its own.
        if (row.box == " Error ") {
            EXPECT_EQ(geneWorkspace, filledWorkspace());
        } else {
            EXPECT_EQ(geneWorkspace.genBankHeader.field(1).view(), padded("typed locus"));
        }
        if (!row.box.empty()) {
            ASSERT_EQ(screen.captures().size(), before + 1);
            // Blanks are taken out on both sides, so the comparison does not depend on how the box
            // wraps a message that contains a file path.
            EXPECT_EQ(boxTextWithoutBlanks(screen.captures().back(), row.box), withoutBlanks(row.message));
        }
    }
}

// The FASTA gene file given to the FASTA or Raw Data slot is refused too: its
// "<name>" line would be read as bases. The slot stays as it was.
TEST_F(AddGeneTest, FastaAndRawDataRefuseTheFastaGeneFile)
{
    const std::string file = dir.file("gene1.txt");
    writeBytes(file, "<gene1>\r\nacgt\r\n");
    const std::string refusal = file + " is a FASTA gene file (its first line begins \"<\"): its first line is a "
                                       "gene's name, not bases. Load a Gene reads it.";
    // The scripts are functions so that a row's keys are queued in its own turn of the loop;
    // queued while the table is built, they would all run together. FASTA asks for a name before
    // the file, Raw Data goes straight to the Open dialog.
    const struct {
        const char* name;
        std::function<void()> script;
    } rows[] = {
        {"FASTA", [&] { chooseKind(GeneKind::Fasta); type("new"); openFile(file); }},
        {"Raw Data", [&] { chooseKind(GeneKind::RawData); openFile(file); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        geneWorkspace = filledWorkspace();
        testsupport::storeAllSlots();
        row.script();
        screen.capture();
        screen.pushKey(kbEnter);
        // Taken after capture() was called and yet one less than the count expected below:
        // capture() only queues a step, and the picture is made while addGene runs.
        const std::size_t before = screen.captures().size();
        commands::addGene(context);
        expectScriptUsedUp();
        EXPECT_EQ(geneWorkspace, filledWorkspace());
        ASSERT_EQ(screen.captures().size(), before + 1);
        EXPECT_EQ(boxTextWithoutBlanks(screen.captures().back(), " Error "), withoutBlanks(refusal));
    }
}

// Each way out before the bases are read leaves the slot, its file and its
// history as they were: the new gene replaces it only once its file is read.
TEST_F(AddGeneTest, EscAtAnyStepLeavesTheSlotAsItWas)
{
    const std::string file = dir.file("gene.txt");
    writeBytes(file, "acgt\r\n");
    struct Row {
        const char* name;
        std::function<void()> script;
        std::function<void(GeneWorkspace&)> change;  // applied to the filled workspace: none
    };
    // Within each kind the rows go one step further each time, so every dialog before the reading
    // of the file is left once with Esc. The missing file is the one row that ends in a message,
    // and its last key closes it.
    const Row rows[] = {
        {"Cancel in the chooser", [&] { screen.pushKey(kbEsc); }, [](GeneWorkspace&) {}},
        {"FASTA, Cancel in the name prompt",
         [&] {
             chooseKind(GeneKind::Fasta);
             screen.typeText("new");
             screen.pushKey(kbEsc);
         },
         [](GeneWorkspace&) {}},
        {"FASTA, Cancel in the Open dialog",
         [&] {
             chooseKind(GeneKind::Fasta);
             screen.typeText("new");
             // Enter accepts the name and Esc then meets the Open dialog, so a name that was
             // already accepted must be dropped too.
             screen.pushKeys({kbEnter, kbEsc});
         },
         [](GeneWorkspace&) {}},
        {"Raw Data, Cancel in the Open dialog",
         [&] {
             chooseKind(GeneKind::RawData);
             screen.pushKey(kbEsc);
         },
         [](GeneWorkspace&) {}},
        {"Raw Data, a missing file",
         [&] {
             chooseKind(GeneKind::RawData);
             openFile(dir.file("absent.txt"));
             screen.pushKey(kbEnter);  // "Cannot find file"
         },
         [](GeneWorkspace&) {}},
        {"GenBank, Cancel on page 1",
         [&] {
             chooseKind(GeneKind::GenBank);
             screen.typeText("locus");
             screen.pushKey(kbEsc);
         },
         [](GeneWorkspace&) {}},
        {"GenBank, OK on page 1 and Cancel on page 2",
         [&] {
             chooseKind(GeneKind::GenBank);
             fillPage({"locus"});
             screen.typeText("organism");
             screen.pushKey(kbEsc);
         },
         [](GeneWorkspace&) {}},
        {"GenBank, OK on page 2 and Cancel on page 3",
         [&] {
             chooseKind(GeneKind::GenBank);
             fillPage();
             // Two Tabs lead to the third line of page 2, and Enter accepts the page; the Esc
             // after it falls on page 3, when two pages of header have already been taken in.
             fillPage({"", "", "ref"});
             screen.pushKey(kbEsc);
         },
         [](GeneWorkspace&) {}},
        {"GenBank, Cancel in the Open dialog",
         [&] {
             chooseKind(GeneKind::GenBank);
             fillPage();
             fillPage();
             fillPage();
             screen.pushKey(kbEsc);
         },
         [](GeneWorkspace&) {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        geneWorkspace = filledWorkspace();
        testsupport::storeAllSlots();
        // The file names are noted after storeAllSlots and just before the script, and differ by
        // slot, so the checks below see both a lost name and one given to the wrong slot.
        workspace::noteSlotStored(GeneKind::Fasta, "old.fa");
        workspace::noteSlotStored(GeneKind::RawData, "old.txt");
        workspace::noteSlotStored(GeneKind::GenBank, "old.gb");
        row.script();
        commands::addGene(context);
        EXPECT_FALSE(screen.ranDry());
        EXPECT_EQ(screen.pendingSteps(), 0u);
        GeneWorkspace expected = filledWorkspace();
        row.change(expected);
        EXPECT_EQ(geneWorkspace, expected);
        EXPECT_EQ(workspace::slotFile(GeneKind::Fasta), "old.fa");
        EXPECT_EQ(workspace::slotFile(GeneKind::RawData), "old.txt");
        EXPECT_EQ(workspace::slotFile(GeneKind::GenBank), "old.gb");
        // A cancelled Add must not mark a slot as changed, even though the genes themselves
        // compare equal.
        EXPECT_TRUE(workspace::unsavedSlots().empty());
    }
}

// A FASTA or Raw Data gene's shape is chosen in Add's Open dialog, linear
// unless Circular is chosen, and never taken from the gene it replaces; Esc
// there leaves the slot, its shape included, as it was.
TEST_F(AddGeneTest, TheOpenDialogAsksTheNewGenesTopology)
{
    const std::string file = dir.file("plasmid.txt");
    writeBytes(file, "acgt\r\n");
    // There are two outcomes to tell apart: a gene added with the dialog's linear choice is
    // expected to have the topology Unknown, and only Alt-C followed by Enter gives Circular.
    const auto circular = workspace::Topology::Circular;
    const auto unknown = workspace::Topology::Unknown;
    struct Row {
        const char* name;
        GeneKind kind;
        std::function<void()> script;
        bool added;
        workspace::Topology expected;
    };
    // The rows that choose a shape type the path with typeText and not openFile, because openFile
    // ends with Enter and would close the dialog before Alt-C or Alt-L. In the row left with Esc,
    // the Circular expected is the shape the old gene had.
    const Row rows[] = {
        {"FASTA, Circular chosen", GeneKind::Fasta,
         [&] {
             chooseKind(GeneKind::Fasta);
             type("pDemo");
             screen.typeText(file);
             screen.pushKeys({kbAltC, kbEnter});
         },
         true, circular},
        {"Raw Data, the default over a circular gene", GeneKind::RawData,
         [&] {
             chooseKind(GeneKind::RawData);
             openFile(file);
         },
         true, unknown},
        {"Raw Data, Circular chosen, then Esc", GeneKind::RawData,
         [&] {
             chooseKind(GeneKind::RawData);
             screen.pushKeys({kbAltC, kbEsc});
         },
         false, circular},
        {"FASTA, Circular, then Linear again", GeneKind::Fasta,
         [&] {
             chooseKind(GeneKind::Fasta);
             type("pDemo");
             screen.typeText(file);
             screen.pushKeys({kbAltC, kbAltL, kbEnter});
         },
         true, unknown},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        geneWorkspace = filledWorkspace();
        // Only the Raw Data gene is made circular beforehand, so the row that accepts the default
        // there shows that the old gene's shape is not handed on to the new one.
        geneWorkspace.setTopology(GeneKind::RawData, circular);
        testsupport::storeAllSlots();
        const GeneWorkspace before = geneWorkspace;
        row.script();
        commands::addGene(context);
        expectScriptUsedUp();
        EXPECT_EQ(geneWorkspace.topology(row.kind), row.expected);
        // When the dialog was left with Esc the bases must be the old ones; the comparison below
        // then covers the rest of the workspace, topology included.
        EXPECT_EQ(geneWorkspace.sequence(row.kind).sequence(), row.added ? "acgt" : before.sequence(row.kind).sequence());
        if (!row.added) {
            EXPECT_EQ(geneWorkspace, before);
        }
    }
}

TEST_F(AddGeneTest, GenBankPagesShowTheirLabelsAndFillEighteenFieldsOf80)
{
    const std::string file = dir.file("gene.txt");
    writeBytes(file, "acgt\r\n");
    chooseKind(GeneKind::GenBank);
    // Queued before the page's first key, so the picture shows the page as it opens. The same
    // holds for the captures ahead of pages 2 and 3.
    screen.capture();
    // Page 1: line 1 untouched, six characters, typed and partly deleted,
    // 100 characters, emptied, the last line typed.
    screen.pushKey(kbTab);
    screen.typeText("sixchr");
    screen.pushKey(kbTab);
    screen.typeText("abcdefgh");
    // Two Backspaces turn "abcdefgh" into "abcdef", Left moves the cursor before the f, and the
    // third Backspace removes the e: "abcdf" is left.
    screen.pushKeys({kbBack, kbBack, kbLeft, kbBack});
    screen.pushKey(kbTab);
    screen.typeText(std::string(100, 'k'));
    screen.pushKeys({kbTab, kbDel, kbTab});
    screen.typeText("Homo sapiens");
    screen.pushKey(kbEnter);
    screen.capture();
    fillPage({"line 7"});
    screen.capture();
    // Five empty texts make five Tabs, so "bases" goes into the sixth line of page 3, which is
    // field 18.
    fillPage({"", "", "", "", "", "bases"});
    openFile(file);
    commands::addGene(context);
    EXPECT_FALSE(screen.ranDry());
    EXPECT_EQ(screen.pendingSteps(), 0u);

    // In the order of the header's fields, six to a page. The blank before the closing bracket in
    // two of the labels is part of the text looked for.
    const std::vector<std::vector<std::string>> labels = {
        {"LOCUS", "DEFINITION", "ACCESSION", "KEYWORDS", "SOURCE", "ORGANISM (line 1 of 3 )"},
        {"ORGANISM (line 2 of 3)", "ORGANISM (line 3 of 3)", "REFERENCE", "AUTHORS", "TITLE (line 1 of 3)",
         "TITLE (line 2 of 3 )"},
        {"TITLE (line 3 of 3)", "JOURNAL", "STANDARD", "COMMENT (line 1 of 2)", "COMMENT (line 2 of 2)",
         "BASECOUNT"},
    };
    ASSERT_EQ(screen.captures().size(), 3u);
    for (std::size_t page = 0; page < 3; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        const auto& rows = screen.captures()[page];
        // The page's top frame row is the desktop's first row, right below the menu bar.
        ASSERT_NE(rows[1].find(" Add a GenBank Gene "), std::string::npos);
        for (std::size_t i = 0; i < 6; ++i) {
            // A field takes three screen rows, and the first label stands two rows below the
            // page's top frame: the six labels are on rows 3, 6, 9, 12, 15 and 18, and the buttons
            // on row 21.
            const std::string& row = rows[1 + 2 + 3 * i];
            EXPECT_NE(row.find(" " + labels[page][i] + " "), std::string::npos) << row;
        }
        EXPECT_NE(rows[1 + 20].find("Ok"), std::string::npos);
        EXPECT_NE(rows[1 + 20].find("Cancel"), std::string::npos);
    }

    const std::vector<std::string> fields = {
        "", "sixchr", "abcdf", std::string(80, 'k'), "", "Homo sapiens",
        "line 7", "", "", "", "", "",
        "", "", "", "", "", "bases",
    };
    // Fields are numbered from 1 and the table from 0, hence f - 1 below. Lines left alone must
    // hold 80 blanks, not an empty text.
    for (int f = 1; f <= workspace::genBankFieldCount; ++f) {
        SCOPED_TRACE("field " + std::to_string(f));
        EXPECT_EQ(geneWorkspace.genBankHeader.field(f).str(), padded(fields[static_cast<std::size_t>(f - 1)]));
    }
    EXPECT_EQ(geneWorkspace.genBankSequence.sequence(), "acgt");
}

TEST_F(AddGeneTest, OneMessageSaysWhatTheFileHeldBesidesTheBases)
{
    // Lines of 70, c first.
    const auto letters = [](int count) {
        // A line ends after every 70th letter, so 14000 letters make 200 full lines and 14001
        // leave one letter on a line without an end. The single c in front shows that it is the
        // beginning of the file that is kept.
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += i == 0 ? 'c' : 'A';
            if (i % 70 == 69) {
                text += "\r\n";
            }
        }
        return text;
    };
    // Only bases count towards the 14000, not line ends. In "everything at once" the record holds
    // 3 + 14001 bases, and the 14000 kept are nnn, the c and 13996 a; its message gives the limit
    // first, then the ambiguity letters, then the records not read. The x of the header ">x" is
    // not counted among the skipped letters.
    const struct {
        const char* name;
        std::string text;
        std::string bases;
        std::string message; // "" when none is shown
    } rows[] = {
        {"14000 letters", letters(14000), "c" + std::string(13999, 'a'), ""},
        {"14001 letters", letters(14001), "c" + std::string(13999, 'a'),
         "The file holds more than 14000 bases; the first 14000 were kept."},
        {"one line of 20000", "c" + std::string(19999, 'g'), "c" + std::string(13999, 'g'),
         "The file holds more than 14000 bases; the first 14000 were kept."},
        {"n and r kept in place, x skipped", ">x\r\nacnngrtx\r\n", "acnngrt",
         "The gene keeps 3 ambiguity letters in their places (2 n, 1 r). "
         "1 letter that is no IUPAC code was skipped (1 x)."},
        {"three FASTA records", ">a\nacgt\n>b\nccc\n>c\nggg\n", "acgt", "2 more FASTA records in the file were not read."},
        {"everything at once", ">a\nNNN\n" + letters(14001) + "\n>b\n", "nnnc" + std::string(13996, 'a'),
         "The file holds more than 14000 bases; the first 14000 were kept. The gene keeps 3 ambiguity letters in "
         "their places (3 n). 1 more FASTA record in the file was not read."},
        {"no bases", "1234 .,;:\r\n", "", "The file holds no bases."},
        {"a GenBank record", "LOCUS       X\r\nDEFINITION  all words here.\r\nORIGIN\r\n        1 acgt\r\n//\r\n",
         "acgt", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The workspace is not refilled here, so a row replaces the gene of the row before. That
        // makes the file without bases a real case: the slot must end up empty, although it held
        // 14000 bases just before.
        testsupport::storeAllSlots();
        const std::string file = dir.file("gene.txt");
        writeBytes(file, row.text);
        const std::size_t before = screen.captures().size();
        chooseKind(GeneKind::RawData);
        openFile(file);
        if (!row.message.empty()) {
            screen.capture();
            screen.pushKey(kbEnter);
        }
        commands::addGene(context);
        // Without a message box nothing waits for input, so the script cannot run dry.
        EXPECT_FALSE(screen.ranDry());
        EXPECT_EQ(screen.pendingSteps(), 0u);
        EXPECT_EQ(geneWorkspace.rawDataSequence.sequence(), row.bases);
        if (!row.message.empty()) {
            ASSERT_EQ(screen.captures().size(), before + 1);
            EXPECT_EQ(boxTextWithoutBlanks(screen.captures().back(), " Warning "), withoutBlanks(row.message));
        }
    }
}

// The read fails only after all three header pages were accepted, so the typed locus must be lost
// with it and the old GenBank gene kept. The message is put together from the file and the reason
// that the table gives.
TEST_F(AddGeneTest, AnUnreadableFileIsReportedAndLeavesTheSlotAsItWas)
{
    for (const UnreadableFile& row : makeUnreadableFiles(dir)) {
        SCOPED_TRACE(row.name);
        geneWorkspace = filledWorkspace();
        testsupport::storeAllSlots();
        chooseKind(GeneKind::GenBank);
        fillPage({"locus"});
        fillPage();
        fillPage();
        openFile(row.file);
        // Queued before the Enter that closes the error box; the last capture is therefore the box
        // of this row.
        screen.capture();
        screen.pushKey(kbEnter);
        commands::addGene(context);
        EXPECT_FALSE(screen.ranDry());
        EXPECT_EQ(screen.pendingSteps(), 0u);
        EXPECT_EQ(boxTextWithoutBlanks(screen.captures().back(), " Error "), withoutBlanks("Cannot read " + row.file + ": " + row.reason));
        EXPECT_EQ(geneWorkspace, filledWorkspace());
    }
}

} // namespace
