// Add a Gene and Load a Gene of a file that takes long to read: the progress
// box shows, Esc or Ctrl-C stop the read, and a stopped read changes no slot.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/GeneFileCommands.h"
#include "commands/WorkspaceCommands.h"
#include "dialogs/WorkProgress.h"
#include "tests/support/Gzip.h"
#include "tests/support/CommandsFixture.h"
#include "tests/support/TemporaryDirectory.h"
#include "tui/HeadlessBackend.h"
#include "tui/Keys.h"
#include "workspace/GeneWorkspace.h"

using namespace testsupport;
using namespace tui;
using workspace::GeneKind;
using workspace::geneWorkspace;

namespace {

// A headless screen that keeps what stood on it each time a long read looked for Esc.
class PollRecordingScreen : public HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    bool pollEscape() override
    {
        atPolls.push_back(text());
        return HeadlessBackend::pollEscape();
    }
    std::vector<std::string> atPolls;
};

struct LongReadTest : CommandsTest<PollRecordingScreen> {
    TemporaryDirectory dir{"helix-long-read"};
    LongReadTest() { dialogs::setReadProgressTiming({std::chrono::milliseconds(0), 1}); }
    ~LongReadTest() override { dialogs::setReadProgressTiming({}); }

    // `text`, then a hole of 32 MiB: many blocks to read, no disk used.
    std::string longFile(const std::string& name, const std::string& text)
    {
        const std::string path = dir.file(name);
        writeBytes(path, text);
        std::filesystem::resize_file(path, 32u << 20);
        return path;
    }
};

TEST_F(LongReadTest, ProgressShowsAndEscOrCtrlCStopTheReadWithoutChangingTheSlot)
{
    const workspace::GeneWorkspace before =
        filledWorkspace({"old fasta", "gggggg", "cccccc", "old field ", "tttttt"});
    const std::string raw = longFile("raw.txt", "acgt\r\n");
    const std::string fasta = longFile("fasta.txt", "<new>\r\nacgt\r\n");
    struct Row {
        const char* name;
        testsupport::CommandRoutine command;
        GeneKind kind;
        const std::string& file;
        KeyCode stop;  // kbNoKey: the read runs to its end
        std::string boxTitle;
    };
    const Row rows[] = {
        {"Add, Esc", commands::addGene, GeneKind::RawData, raw, kbEsc, " Add a Gene "},
        {"Add, Ctrl-C", commands::addGene, GeneKind::RawData, raw, kbCtrlC, " Add a Gene "},
        {"Add to its end", commands::addGene, GeneKind::RawData, raw, kbNoKey, " Add a Gene "},
        {"Load, Esc", commands::loadGene, GeneKind::Fasta, fasta, kbEsc, " Load a Gene "},
        {"Load, Ctrl-C", commands::loadGene, GeneKind::Fasta, fasta, kbCtrlC, " Load a Gene "},
        {"Load to its end", commands::loadGene, GeneKind::Fasta, fasta, kbNoKey, " Load a Gene "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        geneWorkspace = before;
        testsupport::storeAllSlots();
        screen.atPolls.clear();
        chooseKind(row.kind);
        type(row.file);
        if (row.stop != kbNoKey) {
            screen.pushKey(row.stop);
        }
        row.command(context);
        expectScriptUsedUp();
        ASSERT_FALSE(screen.atPolls.empty());
        const std::string& during = screen.atPolls.front();
        EXPECT_NE(during.find(row.boxTitle), std::string::npos) << during;
        EXPECT_NE(during.find("Reading the file: 0% done"), std::string::npos) << during;
        EXPECT_NE(during.find("Esc stops the reading."), std::string::npos) << during;
        EXPECT_EQ(screen.text().find("Reading the file"), std::string::npos) << "the box stayed";
        EXPECT_EQ(screen.text().find(" Error "), std::string::npos);
        if (row.stop != kbNoKey) {
            // Stopped at the first look: nothing of the file reached the slot,
            // which holds what it held before the command (Add and Load both
            // replace it only once the file is read whole).
            EXPECT_EQ(screen.atPolls.size(), 1u);
            const auto same = [&](const workspace::GeneWorkspace& w) {
                return geneWorkspace.sequence(row.kind).sequence() == w.sequence(row.kind).sequence() &&
                       geneWorkspace.fastaName.view() == w.fastaName.view();
            };
            EXPECT_TRUE(same(before));
        } else {
            EXPECT_EQ(geneWorkspace.sequence(row.kind).sequence(), "acgt");
            EXPECT_GT(screen.atPolls.size(), 100u);
        }
        for (const GeneKind other : {GeneKind::Fasta, GeneKind::RawData, GeneKind::GenBank}) {
            if (other != row.kind) {
                EXPECT_EQ(geneWorkspace.sequence(other).sequence(), before.sequence(other).sequence());
            }
        }
    }
}

// The note on what a long read left out (or its error) stands alone: the
// progress box is gone before it shows.
TEST_F(LongReadTest, TheProgressBoxIsGoneBeforeTheNoteOrTheError)
{
    const std::string raw = longFile("n.txt", "acgtn\r\n");
    const std::string fasta = longFile("n.fa", "<n>\r\nacgtn\r\n");
    const std::string damaged = dir.file("damaged.gz");
    std::string bases;
    for (int i = 0; i < (1 << 20); ++i) {
        bases += "acgt"; // 4 MiB, read in many blocks
    }
    const std::string member = gzipMember(bases);
    writeBytes(damaged, member.substr(0, member.size() - 100));
    const struct {
        const char* name;
        testsupport::CommandRoutine command;
        GeneKind kind;
        const std::string& file;
        const char* boxTitle;
    } rows[] = {
        {"Add, a note", commands::addGene, GeneKind::RawData, raw, " Warning "},
        {"Load, a note", commands::loadGene, GeneKind::Fasta, fasta, " Warning "},
        {"Load, an error", commands::loadGene, GeneKind::Fasta, damaged, " Error "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        screen.atPolls.clear();
        const std::size_t shown = screen.captures().size();
        chooseKind(row.kind);
        type(row.file);
        screen.capture();
        screen.pushKey(kbEnter);
        row.command(context);
        expectScriptUsedUp();
        ASSERT_FALSE(screen.atPolls.empty()) << "no long read";
        ASSERT_EQ(screen.captures().size(), shown + 1);
        std::string atNote;
        for (const std::string& line : screen.captures().back()) {
            atNote += line + "\n";
        }
        EXPECT_NE(atNote.find(row.boxTitle), std::string::npos) << atNote;
        // One window on the desktop: the message box's (the box of the read
        // would stand out around it).
        std::size_t corners = 0;
        for (std::size_t at = atNote.find("╔"); at != std::string::npos; at = atNote.find("╔", at + 1)) {
            ++corners;
        }
        EXPECT_EQ(corners, 1u) << atNote;
    }
}

} // namespace
