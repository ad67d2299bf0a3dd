/*
 * Runs the Load, Save, Add and Delete commands from the chooser to the finished file, in a
 * temporary directory. Each test queues the answers to the dialogs in the order they will appear,
 * calls the command, and then compares file bytes, workspace, slot history and message text. The
 * workspace and its history are global, and so are the simulated write failure and stop signal, so
 * a test has to put them into a known state before a command and clear the simulated faults after
 * it. A slot whose contents differ from the last stored ones brings up a question before it is
 * replaced, which is why many tests store all slots first.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/AtomicFile.h"
#include "io/StopSignal.h"
#include "commands/GeneFileCommands.h"
#include "commands/WorkspaceCommands.h"
#include "genefiles/GeneFileFormat.h"
#include "genefiles/StandardFormats.h"
#include "tests/support/CommandsFixture.h"
#include "tests/hardening/WithoutRootPowers.h"
#include "tests/support/TemporaryDirectory.h"
#include "tui/Keys.h"
#include "workspace/GeneWorkspace.h"
#include "workspace/SlotHistory.h"

using namespace testsupport;
using namespace tui;
using workspace::GeneKind;
using workspace::GeneWorkspace;
using workspace::geneWorkspace;

namespace {

// The 63 Raw Data bases (61 g, t, u) are more than the 60 that fit on one line of a file, so a
// saved gene has a full line and a padded one.
GeneWorkspace filledWorkspace()
{
    return testsupport::filledWorkspace(
        {"abc", "acgu", std::string(61, 'g') + "tu", "field ", std::string(125, 'a') + "c"});
}

struct GeneCommandsTest : CommandsTest<> {
    TemporaryDirectory dir{"helix-genefiles"};

    // The slots are filled but not stored, so they count as unsaved until a test calls
    // storeAllSlots() or saves them.
    GeneCommandsTest() { geneWorkspace = filledWorkspace(); }
    // The failure setting outlives the fixture, so it is cleared here as well, for a test that an
    // ASSERT ends early.
    ~GeneCommandsTest() override { io::setWriteFailureAfterBytes(std::nullopt); }

    // The chooser (the kind by arrow from FASTA, then Ok) and a full path typed
    // over the file dialog's name field.
    void chooseKindAndFile(GeneKind kind, const std::string& path)
    {
        // Both calls only queue keys. The answers to later questions must be queued after them,
        // and the command called last.
        chooseKind(kind);
        type(path);
    }
};

constexpr GeneKind allKinds[] = {GeneKind::Fasta, GeneKind::RawData, GeneKind::GenBank};

TEST_F(GeneCommandsTest, EachKindSavedComesBackWhenLoaded)
{
    struct Row {
        GeneKind kind;
        std::string fileText;  // "" where the layout is checked elsewhere
    };
    // Lines are padded with blanks to 60 columns: acgu takes 4 + 56, and the 63 Raw Data bases
    // split into 60 and then 3 + 57.
    const Row rows[] = {
        {GeneKind::Fasta, "<abc>\r\nacgu" + std::string(56, ' ') + "\r\n"},
        {GeneKind::RawData, std::string(60, 'g') + "\r\ngtu" + std::string(57, ' ') + "\r\n"},
        {GeneKind::GenBank, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        const std::string file = dir.file("gene" + std::to_string(static_cast<int>(row.kind)) + ".txt");
        geneWorkspace = filledWorkspace();
        testsupport::storeAllSlots();
        chooseKindAndFile(row.kind, file);
        commands::saveGene(context);
        expectScriptUsedUp();
        // Saving must leave the workspace as it was.
        EXPECT_EQ(geneWorkspace, filledWorkspace());
        if (!row.fileText.empty()) {
            EXPECT_EQ(readBytes(file), row.fileText);
        }

        // As after a new start: an empty workspace, then Load.
        workspace::resetProgramState();
        state = {};
        chooseKindAndFile(row.kind, file);
        commands::loadGene(context);
        expectScriptUsedUp();
        // Only the loaded slot may differ from an empty workspace, so the expected one starts
        // empty and gets just what a file of this kind carries: the name for FASTA, the header for
        // GenBank, and for Raw Data the bases alone.
        GeneWorkspace expected;
        expected.clearSlot(row.kind);
        switch (row.kind) {
        case GeneKind::Fasta:
            expected.fastaName = filledWorkspace().fastaName;
            break;
        case GeneKind::RawData:
            break;
        case GeneKind::GenBank:
            expected.genBankHeader = filledWorkspace().genBankHeader;
            break;
        }
        expected.sequence(row.kind) = filledWorkspace().sequence(row.kind);
        EXPECT_EQ(geneWorkspace, expected);
        // The chooser's number for a kind is the value of its enumerator.
        EXPECT_EQ(state.geneKindChoice, static_cast<std::uint16_t>(row.kind));
    }
}

// Cancel in the Open dialog or a name that is not found leaves every slot,
// the chosen one too, as it was.
TEST_F(GeneCommandsTest, AGeneNotSavedIsReplacedOrDeletedOnlyAfterYes)
{
    // filledWorkspace() was never saved: each slot counts as changed.
    const std::string file = dir.file("new.txt");
    writeBytes(file, "ggggcccc\r\n");
    struct Row {
        const char* name;
        std::function<void()> script;  // up to the question
        testsupport::CommandRoutine command;
        std::string question;
        GeneKind kind;
    };
    const Row rows[] = {
        {"Add a FASTA gene", [&] { chooseKind(GeneKind::Fasta); }, commands::addGene,
         "abc is not saved. Replace it?", GeneKind::Fasta},
        {"Load a Raw Data gene", [&] { chooseKind(GeneKind::RawData); }, commands::loadGene,
         "The Raw Data gene is not saved. Replace it?", GeneKind::RawData},
        {"Delete the GenBank gene", [&] { chooseKind(GeneKind::GenBank); }, commands::deleteGene,
         "field is not saved. Delete it?", GeneKind::GenBank},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // No, the default (Enter): nothing changes.
        geneWorkspace = filledWorkspace();
        // Forgetting the history and then noting a source gives a slot that has a file name but no
        // stored contents, so it counts as changed. The name also allows the check that answering
        // No keeps the source.
        workspace::forgetAllSlots();
        workspace::noteSlotSource(row.kind, "typed.txt");
        row.script();
        screen.capture();
        screen.pushKey(kbEnter);
        row.command(context);
        expectScriptUsedUp();
        EXPECT_EQ(boxTextWithoutBlanks(screen.captures().back(), " Confirm "), withoutBlanks(row.question));
        EXPECT_EQ(geneWorkspace, filledWorkspace());
        EXPECT_EQ(workspace::slotFile(row.kind), "typed.txt");

        // Yes: the command goes on.
        row.script();
        screen.pushKey(charKey('y'));
        // After Yes the commands ask for different things: Add for a name and then a file, Load
        // for a file only, and Delete for nothing more. Keys queued for a dialog that never opens
        // would be left over.
        if (row.command != commands::deleteGene) {
            if (row.command == commands::addGene) {
                type("new");
            }
            type(file);
        }
        row.command(context);
        expectScriptUsedUp();
        // Yes must have had an effect. The next check then tells a deleted gene, with no bases,
        // from one read out of the file.
        EXPECT_FALSE(geneWorkspace == filledWorkspace());
        EXPECT_EQ(geneWorkspace.sequence(row.kind).sequence(),
                  row.command == commands::deleteGene ? "" : "ggggcccc");
    }
}

TEST_F(GeneCommandsTest, SaveOverAFileHoldingMoreAsksWithTheNumbers)
{
    // The first of three records (1320 of 2043 bases) loaded, then saved over its file.
    const std::string file = dir.file("three.fa");
    const std::string three = readBytes(std::string(HELIX_TEST_DATA_DIR) + "/genefiles/three-records.fa");
    writeBytes(file, three);
    // Without this, Load would first ask about the unsaved gene in the slot and take the keys
    // meant for its file dialog.
    testsupport::storeAllSlots();
    chooseKindAndFile(GeneKind::Fasta, file);
    screen.pushKey(kbEnter); // the note on the further records
    commands::loadGene(context);
    expectScriptUsedUp();
    ASSERT_EQ(geneWorkspace.fastaSequence.length(), 1320);

    chooseKindAndFile(GeneKind::Fasta, file);
    // Two questions follow each other: the first is about the existing file, the second about the
    // 2043 - 1320 = 723 bases that would be lost. No to the second must leave the file untouched.
    screen.pushKey(charKey('y')); // "three.fa already exists. Replace it?"
    screen.capture();
    screen.pushKey(kbEnter);      // No, the default
    commands::saveGene(context);
    expectScriptUsedUp();
    EXPECT_EQ(boxTextWithoutBlanks(screen.captures().back(), " Confirm "),
              withoutBlanks("three.fa holds 3 records and 2043 bases; the gene has 1320. Replace it?"));
    EXPECT_EQ(readBytes(file), three);

    chooseKindAndFile(GeneKind::Fasta, file);
    screen.pushKey(charKey('y'));
    screen.pushKey(charKey('y'));
    commands::saveGene(context);
    expectScriptUsedUp();
    // The file now holds one record in the slot's own layout, with as many bases as the gene.
    EXPECT_TRUE(readBytes(file).starts_with("<first>\r\n"));

    // A file that holds no more than the gene is replaced after the one question.
    chooseKindAndFile(GeneKind::Fasta, file);
    // Only one answer is queued: a second question would find no key left to close it.
    screen.pushKey(charKey('y'));
    commands::saveGene(context);
    expectScriptUsedUp();
}

TEST_F(GeneCommandsTest, SaveOffersTheStandardLayoutsBesideTheSlotsOwn)
{
    // A real GenBank record is loaded so that the standard layout has a LOCUS line to write.
    ASSERT_TRUE(genefiles::loadGeneFile(GeneKind::GenBank, std::string(HELIX_TEST_DATA_DIR) +
                                                              "/genefiles/ncbi-plasmid.gb", geneWorkspace));
    // A name of several words tells the FASTA layouts apart: the slot's own writes only the first
    // word, the standard one the whole name.
    geneWorkspace.fastaName.assign("pax6 the paired box gene");
    struct Row {
        const char* name;
        int downs;          // from FASTA, the default
        GeneKind kind;      // the slot written
        std::string first;  // the file's first line
    };
    // The number of Down keys is the item's place in the chooser: FASTA 0, Raw Data 1, Genbank 2,
    // FASTA (standard) 3, GenBank (standard) 4. The standard files end their lines with a line
    // feed alone.
    const Row rows[] = {
        {"FASTA, the default, as ever", 0, GeneKind::Fasta, "<pax6>\r\n"},
        {"FASTA (standard)", 3, GeneKind::Fasta, ">pax6 the paired box gene\n"},
        {"GenBank (standard)", 4, GeneKind::GenBank,
         "LOCUS       pHLX20                   180 bp    DNA     circular SYN 24-DEC-2026\n"},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = dir.file("saved" + std::to_string(++number) + ".txt");
        screen.capture();
        for (int i = 0; i < row.downs; ++i) {
            screen.pushKey(kbDown);
        }
        screen.pushKey(kbEnter);
        type(file);
        commands::saveGene(context);
        expectScriptUsedUp();
        const std::string written = readBytes(file);
        EXPECT_TRUE(written.starts_with(row.first)) << written.substr(0, 100);
        if (row.downs > 0) {
            // For the standard layouts the whole file must equal what the writer produces when
            // called directly, so the command may add or change nothing on the way.
            EXPECT_EQ(written, [&] {
                const std::string direct = dir.file("direct.txt");
                EXPECT_TRUE(genefiles::saveStandardGeneFile(row.kind, geneWorkspace, direct).written());
                return readBytes(direct);
            }());
        }
    }
    // The chooser lists the five layouts, the slots' own first.
    const auto& shown = screen.captures().front();
    std::string all;
    for (const std::string& line : shown) {
        all += line + "\n";
    }
    std::size_t at = 0;
    for (const char* item : {"FASTA", "Raw Data", "Genbank", "FASTA (standard)", "GenBank (standard)"}) {
        // Each search starts where the previous item was found, so the items have to appear in
        // this order. After a miss the position is npos and the later searches miss too.
        at = all.find(item, at);
        EXPECT_NE(at, std::string::npos) << item;
    }
}

TEST_F(GeneCommandsTest, LoadKeepsTheGeneUntilAFileIsChosenAndRead)
{
    for (const bool missing : {false, true}) {
        for (const GeneKind kind : allKinds) {
            SCOPED_TRACE(std::string(missing ? "missing file, kind " : "Cancel, kind ") +
                         std::to_string(static_cast<int>(kind)));
            geneWorkspace = filledWorkspace();
            // The slots count as saved here, so no question about replacing comes between the
            // chooser and the file dialog.
            testsupport::storeAllSlots();
            chooseKind(kind);
            if (missing) {
                screen.typeText(dir.file("absent.txt"));
                screen.pushKeys({kbEnter, kbEnter});  // the name, then Ok in "Cannot find file"
            } else {
                screen.pushKey(kbEsc);
            }
            commands::loadGene(context);
            expectScriptUsedUp();
            EXPECT_EQ(geneWorkspace, filledWorkspace());
        }
    }

    // Cancel in the chooser changes nothing.
    geneWorkspace = filledWorkspace();
    testsupport::storeAllSlots();
    // This Esc reaches the chooser itself, before a file dialog has opened.
    screen.pushKey(kbEsc);
    commands::loadGene(context);
    expectScriptUsedUp();
    EXPECT_EQ(geneWorkspace, filledWorkspace());
}

TEST_F(GeneCommandsTest, SaveAsksBeforeReplacingAnExistingFileAndCancelWritesNothing)
{
    const std::string file = dir.file("gene.txt");
    const std::string old = std::string(500, 'x') + "\r\n\0\xff";
    writeBytes(file, old);
    // Asked; Enter answers No, the Save dialog comes back and Esc ends the command.
    chooseKindAndFile(GeneKind::Fasta, file);
    screen.capture();
    // Enter takes the default, No, and the command goes back to the file dialog instead of ending.
    // The second capture shows that dialog, and Esc closes it.
    screen.pushKey(kbEnter);
    screen.capture();
    screen.pushKey(kbEsc);
    commands::saveGene(context);
    expectScriptUsedUp();
    EXPECT_EQ(boxTextWithoutBlanks(screen.captures().at(0), " Confirm "), "gene.txtalreadyexists.Replaceit?");
    EXPECT_NE(screen.captures().at(1)[2].find(" Save File "), std::string::npos);
    EXPECT_EQ(readBytes(file), old);
    // A save that was given up must not mark the gene as stored, or a later Load would replace it
    // without asking.
    EXPECT_TRUE(workspace::slotChanged(GeneKind::Fasta));

    // No by its letter, then the same name and Yes: replaced.
    chooseKindAndFile(GeneKind::Fasta, file);
    screen.pushKey(charKey('n'));
    // After No only the file name is typed again, since the kind chosen before still holds.
    type(file);
    screen.pushKey(charKey('y'));
    commands::saveGene(context);
    expectScriptUsedUp();
    EXPECT_EQ(readBytes(file), "<abc>\r\nacgu" + std::string(56, ' ') + "\r\n");
    // A completed save records the contents and the path together: the slot counts as unchanged
    // and knows its file.
    EXPECT_FALSE(workspace::slotChanged(GeneKind::Fasta));
    EXPECT_EQ(workspace::slotFile(GeneKind::Fasta), file);
    // The listing holds the target alone, so a temporary file used for the replacement must be
    // gone.
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"gene.txt"}));

    // The first script cancels in the chooser, the second accepts the kind and cancels in the file
    // dialog.
    for (const std::vector<KeyCode>& keys : {std::vector<KeyCode>{kbEsc}, std::vector<KeyCode>{kbEnter, kbEsc}}) {
        for (const KeyCode k : keys) {
            screen.pushKey(k);
        }
        commands::saveGene(context);
        expectScriptUsedUp();
    }
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"gene.txt"}));
    EXPECT_EQ(geneWorkspace, filledWorkspace());
}

// A circular gene saved is a saved gene: its shape is remembered with it, so
// that a later change of shape, and only that, counts as a change again.
TEST_F(GeneCommandsTest, ACircularGeneSavedCountsAsSaved)
{
    for (const GeneKind kind : {GeneKind::Fasta, GeneKind::RawData}) {
        SCOPED_TRACE(workspace::geneKindName(kind));
        geneWorkspace.setTopology(kind, workspace::Topology::Circular);
        // The slot was never saved, so this holds for any shape. The checks after the save are the
        // ones that depend on the shape being stored.
        EXPECT_TRUE(workspace::slotChanged(kind));
        chooseKindAndFile(kind, dir.file(std::string(workspace::geneKindName(kind)) + ".txt"));
        commands::saveGene(context);
        expectScriptUsedUp();
        EXPECT_FALSE(workspace::slotChanged(kind));
        // The bases stay the same, so only the shape can make the slot count as changed again.
        geneWorkspace.setTopology(kind, workspace::Topology::Linear);
        EXPECT_TRUE(workspace::slotChanged(kind));
    }
}

// A stop signal during a save cancels it: the old file stays, and the gene
// still counts as unsaved (so that a hangup rescues it), with no note that
// the file was written.
TEST_F(GeneCommandsTest, ASaveCancelledByAStopSignalLeavesTheGeneUnsaved)
{
    const std::string file = dir.file("gene.txt");
    writeBytes(file, "<old>\r\nacgt\r\n");
    chooseKindAndFile(GeneKind::Fasta, file);
    screen.pushKey(charKey('y')); // replace it
    // The signal is set before the command starts, so the save finds it already pending. It is
    // cleared straight after, because a later save in the same process would otherwise be
    // cancelled too.
    io::setStopSignalForTesting(SIGHUP);
    commands::saveGene(context);
    io::setStopSignalForTesting(0);
    expectScriptUsedUp();
    EXPECT_EQ(readBytes(file), "<old>\r\nacgt\r\n");
    // The cancelled save may leave no partly written file beside the old one.
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"gene.txt"}));
    EXPECT_TRUE(workspace::slotChanged(GeneKind::Fasta));
    // The screen is drawn again first, so that the last line shows the present state and a note of
    // a written file would be visible there.
    program.redraw();
    EXPECT_FALSE(screen.lines().back().starts_with(" Wrote ")) << screen.lines().back();
}

// A circular gene saved as standard FASTA says so with NCBI's modifier, and
// Load and Add take it back circular from that header.
TEST_F(GeneCommandsTest, TheStandardFastaHeaderKeepsACirclesShape)
{
    geneWorkspace.fastaName.assign("pDemo a plasmid");
    geneWorkspace.setTopology(GeneKind::Fasta, workspace::Topology::Circular);
    const std::string file = dir.file("standard.fa");
    screen.pushKeys({kbDown, kbDown, kbDown, kbEnter}); // FASTA (standard)
    type(file);
    commands::saveGene(context);
    // The modifier is appended to the name. Unlike the slot's own layout, this one does not pad
    // the line of bases.
    EXPECT_EQ(readBytes(file), ">pDemo a plasmid [topology=circular]\nacgu\n");

    for (const bool load : {true, false}) {
        SCOPED_TRACE(load ? "Load" : "Add");
        // The reset empties the slot, so no question is asked and a circular shape can only come
        // from the file's header.
        workspace::resetProgramState();
        if (load) {
            chooseKindAndFile(GeneKind::Fasta, file);
            commands::loadGene(context);
        } else {
            chooseKind(GeneKind::Fasta);
            type("pDemo");
            // The header outweighs the shape chosen in the dialog.
            type(file); // Linear, the default, is chosen
            commands::addGene(context);
        }
        expectScriptUsedUp();
        EXPECT_EQ(geneWorkspace.fastaSequence.sequence(), "acgu");
        EXPECT_TRUE(geneWorkspace.circular(GeneKind::Fasta));
    }
    // Saved again, the modifier is written once.
    const std::string again = dir.file("again.fa");
    screen.pushKeys({kbDown, kbDown, kbDown, kbEnter});
    type(again);
    commands::saveGene(context);
    // The last round was Add with the typed name pDemo, so "a plasmid" is gone. The modifier was
    // taken as the shape and not kept in the name, where a second save would repeat it.
    EXPECT_EQ(readBytes(again), ">pDemo [topology=circular]\nacgu\n");

    // A gene loaded in place of a circle has its own shape.
    const std::string plain = dir.file("plain.fa");
    writeBytes(plain, ">plain\r\nacgt\r\n");
    // Storing avoids the question about the circle that is still in the slot.
    testsupport::storeAllSlots();
    chooseKindAndFile(GeneKind::Fasta, plain);
    commands::loadGene(context);
    expectScriptUsedUp();
    EXPECT_EQ(geneWorkspace.fastaSequence.sequence(), "acgt");
    // The shape belongs to the gene that was replaced: a header without the modifier gives a
    // linear gene.
    EXPECT_FALSE(geneWorkspace.circular(GeneKind::Fasta));
}

// Whatever stops a save, the old file stays as it was, no temporary is left,
// the workspace is unchanged and the user reads which file failed and why.
TEST_F(GeneCommandsTest, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    const std::string oldText = "<old>\r\nacgt\r\n";
    struct Row {
        const char* name;
        std::function<void()> prepare;
        std::string typed;
        std::string target;  // what the message names
        std::string reason;
        bool needsNonRoot = false;
    };
    const std::string gene = dir.file("gene.txt");
    const std::string readOnly = dir.file("ro");
    // Most paths are typed without an extension, and the dialog adds .txt, which is why the
    // message names a different path from the typed one. The scripts run later, one for each round
    // of the loop, so a directory, link or FIFO does not exist before its row.
    const Row rows[] = {
        {"a write failing part-way", [&] { io::setWriteFailureAfterBytes(10); }, gene, gene,
         "No space left on device"},
        {"a read-only directory",
         [&] {
             std::filesystem::create_directory(readOnly);
             writeBytes(readOnly + "/gene.txt", oldText);
             ::chmod(readOnly.c_str(), 0555);
         },
         readOnly + "/gene", readOnly + "/gene.txt",
         "Permission denied (the directory " + readOnly +
             " does not allow a new file in it, and the old file is replaced only by a complete new one written "
             "beside it)",
         true},
        {"a link to /dev/full", [&] { std::filesystem::create_symlink("/dev/full", dir.file("full.txt")); },
         dir.file("full"), dir.file("full.txt"), "Is a character device, not a regular file"},
        {"a directory", [&] { std::filesystem::create_directory(dir.file("folder.txt")); }, dir.file("folder"),
         dir.file("folder.txt"), "Is a directory"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(dir.file("pipe.txt").c_str(), 0600), 0); }, dir.file("pipe"),
         dir.file("pipe.txt"), "Is a FIFO, not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Root writes into a read-only directory anyway: that row runs as the user nobody.
        std::optional<hardening::WithoutRootPowers> unprivileged;
        if (row.needsNonRoot) {
            // The directory has to be handed over while the process still has the rights to do so,
            // hence before the powers are dropped. The object lives for one round of the loop, so
            // the other rows are not affected.
            hardening::handToUnprivilegedUser(dir.path());
            unprivileged.emplace();
            if (!unprivileged->active()) {
                std::printf("skipped \"%s\": %s\n", row.name, unprivileged->reason().c_str());
                // Leaving here, before prepare(), means that the read-only directory is never
                // made. The code after the loop therefore asks whether it exists.
                continue;
            }
        }
        writeBytes(gene, oldText);
        row.prepare();
        // The listing is taken after prepare(), so what the row itself created does not count as
        // something the save left behind.
        const auto entriesBefore = dir.entries();
        chooseKindAndFile(GeneKind::GenBank, row.typed);
        // Only an existing regular file brings up the question about replacing. The check follows
        // links, so the link to /dev/full counts as a device and, like the directory and the FIFO,
        // leads straight to the error message.
        if (std::filesystem::is_regular_file(row.target)) {
            screen.pushKey(charKey('y'));  // replace it
        }
        screen.capture();
        screen.pushKey(kbEnter);
        commands::saveGene(context);
        // The limit is lifted before the checks and before the next row, which must fail for its
        // own reason only.
        io::setWriteFailureAfterBytes(std::nullopt);
        expectScriptUsedUp();
        ASSERT_FALSE(screen.captures().empty());
        EXPECT_EQ(boxTextWithoutBlanks(screen.captures().back()),
                  withoutBlanks("Cannot write " + row.target + ": " + row.reason));
        // gene.txt is the target of the first row only. In the others it must survive as a file
        // that merely lies nearby.
        EXPECT_EQ(readBytes(gene), oldText);
        EXPECT_EQ(dir.entries(), entriesBefore);
        EXPECT_EQ(geneWorkspace, filledWorkspace());
    }
    if (std::filesystem::exists(readOnly)) {
        EXPECT_EQ(readBytes(readOnly + "/gene.txt"), oldText);
        ::chmod(readOnly.c_str(), 0755);  // so that the directory can be removed
    }
    // The save must not have replaced the device behind the link with a regular file, nor the
    // directory with one.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder.txt")));
}

TEST_F(GeneCommandsTest, LoadSaysWhyAFileCannotBeRead)
{
    // Each row brings a file that cannot be read together with the reason expected in the message.
    // The reason is shown after the full path, and the gene in the slot stays.
    for (const UnreadableFile& row : makeUnreadableFiles(dir)) {
        SCOPED_TRACE(row.name);
        geneWorkspace = filledWorkspace();
        testsupport::storeAllSlots();
        chooseKindAndFile(GeneKind::RawData, row.file);
        screen.capture();
        screen.pushKey(kbEnter);
        commands::loadGene(context);
        expectScriptUsedUp();
        // Captures pile up over the rows, so the last one belongs to this row.
        EXPECT_EQ(boxTextWithoutBlanks(screen.captures().back()), withoutBlanks("Cannot read " + row.file + ": " + row.reason));
        EXPECT_EQ(geneWorkspace, filledWorkspace());
    }
}

TEST_F(GeneCommandsTest, LoadRefusesAFileOfAnotherLayoutNamingWhatItFound)
{
    const std::string genBank = dir.file("record.gb");
    writeBytes(genBank, "LOCUS       AB000263     368 bp    DNA     linear   PRI 05-FEB-1999\n"
                        "DEFINITION  Homo sapiens mRNA.\nORIGIN\n        1 acaagatgcc\n//\n");
    const std::string fasta = dir.file("record.fa");
    writeBytes(fasta, ">seq1 a FASTA record\nacgtacgt\n");
    struct Row {
        GeneKind kind;
        std::string file;
        std::string message;
    };
    // Each file is a proper record, but of a kind other than the chosen one. The message has to
    // name both the layout found, with the sign it was recognised by, and the one wanted.
    const std::vector<Row> rows = {
        {GeneKind::Fasta, genBank, genBank + " is a GenBank record (its first line begins LOCUS), not a FASTA gene file."},
        {GeneKind::RawData, fasta, fasta + " is a FASTA record (its first line begins \">\"), not a Raw Data gene file."},
        {GeneKind::GenBank, fasta, fasta + " is a FASTA record (its first line begins \">\"), not a GenBank gene file."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        geneWorkspace = filledWorkspace();
        testsupport::storeAllSlots();
        chooseKindAndFile(row.kind, row.file);
        screen.capture();
        screen.pushKey(kbEnter);
        commands::loadGene(context);
        expectScriptUsedUp();
        EXPECT_EQ(boxTextWithoutBlanks(screen.captures().back()), withoutBlanks(row.message));
        // The refusal must come before the slot is emptied, so the old gene is still complete.
        EXPECT_EQ(geneWorkspace, filledWorkspace());
    }
}

TEST_F(GeneCommandsTest, LoadSaysWhatTheFileHeldBesidesTheBases)
{
    std::string longText;
    // 201 lines of 70 letters make 14070. The first 200 lines are exactly the 14000 a that fit and
    // the last is all c, so a single c in the slot would show a cut in the wrong place.
    for (int line = 0; line < 201; ++line) {
        longText += std::string(70, line == 200 ? 'c' : 'a') + "\r\n";
    }
    // The n is the fifth of nine bases and must stay there, since dropping it would shift the ones
    // after it. Written twice into one file, the record also gives a second one to be reported as
    // not read.
    const std::string record = "LOCUS       X\r\nDEFINITION  d\r\nORIGIN\r\n        1 acgtnacgt\r\n//\r\n";
    const struct {
        const char* name;
        GeneKind kind;
        std::string text;
        std::string bases;
        std::string message; // "" when none is shown
    } rows[] = {
        {"more than 14000", GeneKind::RawData, longText, std::string(14000, 'a'),
         "The file holds more than 14000 bases; the first 14000 were kept."},
        {"FASTA records", GeneKind::Fasta, ">a\nacgt\n>b\nccc\n", "acgt",
         "1 more FASTA record in the file was not read."},
        {"GenBank records and an n", GeneKind::GenBank, record + record, "acgtnacgt",
         "The gene keeps 1 ambiguity letter in its place (1 n). 1 more GenBank record in the file was not read."},
        {"a GenBank record without ORIGIN", GeneKind::GenBank, "LOCUS       X\r\n        1 acgt\r\n//\r\n", "",
         "The file holds no bases."},
        {"a gene as Save writes it", GeneKind::Fasta, "<abc>\r\nacgu\r\n", "acgu", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        geneWorkspace = filledWorkspace();
        testsupport::storeAllSlots();
        const std::string file = dir.file("gene.txt");
        writeBytes(file, row.text);
        // The count is remembered because captures are never cleared between rows. A row with a
        // message must add exactly one and a row without a message none.
        const std::size_t before = screen.captures().size();
        chooseKindAndFile(row.kind, file);
        if (!row.message.empty()) {
            screen.capture();
            screen.pushKey(kbEnter);
        }
        commands::loadGene(context);
        expectScriptUsedUp();
        EXPECT_EQ(geneWorkspace.sequence(row.kind).sequence(), row.bases);
        ASSERT_EQ(screen.captures().size(), before + (row.message.empty() ? 0 : 1));
        if (!row.message.empty()) {
            // The title is Warning, as the file was read and the text only says what was left out
            // or is unusual.
            EXPECT_EQ(boxTextWithoutBlanks(screen.captures().back(), " Warning "), withoutBlanks(row.message));
        }
    }
}

} // namespace
