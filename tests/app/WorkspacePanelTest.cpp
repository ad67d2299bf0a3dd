#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GeneApplication.h"
#include "tests/support/TemporaryDirectory.h"
#include "tui/Canvas.h"
#include "tui/HeadlessBackend.h"
#include "tui/files/NameHistory.h"
#include "workspace/GeneWorkspace.h"

using namespace tui;

namespace {

// The three rows of the panel at the two sizes it is checked at.
struct PanelText {
    std::vector<std::string> at80x25;
    std::vector<std::string> at40x12;
};

const std::string emptyFasta80 = "FASTA    (empty)" + std::string(60, ' ');
const std::string emptyRaw80 = "Raw Data (empty)" + std::string(60, ' ');
const std::string emptyGenBank80 = "GenBank  (empty)" + std::string(60, ' ');
const std::string emptyFasta40 = "FASTA    (empty)" + std::string(20, ' ');
const std::string emptyRaw40 = "Raw Data (empty)" + std::string(20, ' ');
const std::string emptyGenBank40 = "GenBank  (empty)" + std::string(20, ' ');

const PanelText allEmpty{{emptyFasta80, emptyRaw80, emptyGenBank80}, {emptyFasta40, emptyRaw40, emptyGenBank40}};

struct WorkspacePanelTest : ::testing::Test {
    testsupport::TemporaryDirectory scratch{"helix-panel"};
    // A folder name long enough that every file column shows the same end of the path.
    const std::filesystem::path folder = scratch.path() / "panel-files-in-a-folder-with-a-long-name";
    app::GeneApplication application{std::make_unique<HeadlessBackend>(80, 25)};
    HeadlessBackend& screen = static_cast<HeadlessBackend&>(application.backend());

    WorkspacePanelTest()
    {
        workspace::resetProgramState();
        files::forgetAllNames();
        std::filesystem::create_directory(folder);
        testsupport::writeBytes(folder / "seq.txt", "acgtgaattcgggatcc\r\n");  // 17 bases
    }

    void type(const std::string& text)
    {
        screen.typeText(text);
        screen.pushKey(kbEnter);
    }

    std::string at(const std::string& name) const { return (folder / name).string(); }

    // The screen as it stands after the steps queued so far, at 80x25 and at 40x12.
    void captureBothSizes()
    {
        screen.capture();
        screen.resize(40, 12);
        screen.capture();
        screen.resize(80, 25);
    }

    // The panel's three text rows in a capture: the frame's sides stripped.
    static std::vector<std::string> panelRows(const std::vector<std::string>& rows, std::size_t firstRow)
    {
        std::vector<std::string> inside;
        for (std::size_t y = firstRow; y < firstRow + 3; ++y) {
            const std::u32string cells = decodeUtf8(rows.at(y));
            EXPECT_EQ(cells.front(), glyph::vertical);
            EXPECT_EQ(cells.back(), glyph::vertical);
            std::string text;
            for (std::size_t x = 2; x + 2 < cells.size(); ++x) {
                text += encodeUtf8(cells[x]);
            }
            inside.push_back(text);
        }
        return inside;
    }
};

TEST_F(WorkspacePanelTest, FollowsAddLoadSaveNewAndDeleteAtBothSizes)
{
    struct Step {
        const char* name;
        PanelText expected;
    };
    std::vector<Step> steps;

    // Add a FASTA gene from a text file: the file it came from, not saved.
    screen.pushKeys({kbAltE, charKey('a'), kbEnter});
    type("lambda");
    type(at("seq.txt"));
    captureBothSizes();
    const std::string fastaAdded80 = "FASTA    lambda                17 bases ~er-with-a-long-name/seq.txt changed";
    const std::string fastaAdded40 = "FASTA    lambda     17 ~me/seq.txt *";
    steps.push_back({"Add FASTA", {{fastaAdded80, emptyRaw80, emptyGenBank80}, {fastaAdded40, emptyRaw40, emptyGenBank40}}});

    // Add a GenBank gene: its name is the LOCUS field.
    screen.pushKeys({kbAltE, charKey('a'), kbDown, kbDown, kbEnter});
    type("NC_001416");
    screen.pushKeys({kbEnter, kbEnter});
    type(at("seq.txt"));
    captureBothSizes();
    const std::string genBankAdded80 = "GenBank  NC_001416             17 bases ~er-with-a-long-name/seq.txt changed";
    const std::string genBankAdded40 = "GenBank  NC_001~    17 ~me/seq.txt *";
    steps.push_back({"Add GenBank", {{fastaAdded80, emptyRaw80, genBankAdded80}, {fastaAdded40, emptyRaw40, genBankAdded40}}});

    // Save the FASTA gene: now saved, in the file written.
    screen.pushKeys({kbAltE, charKey('s'), kbEnter});
    type(at("fasta.txt"));
    captureBothSizes();
    const std::string fastaSaved80 = "FASTA    lambda                17 bases ~-with-a-long-name/fasta.txt saved  ";
    const std::string fastaSaved40 = "FASTA    lambda     17 ~/fasta.txt  ";
    steps.push_back({"Save FASTA", {{fastaSaved80, emptyRaw80, genBankAdded80}, {fastaSaved40, emptyRaw40, genBankAdded40}}});

    // New: the GenBank gene was never saved, so it asks; Yes empties everything.
    screen.pushKeys({kbAltF, charKey('n'), charKey('y')});
    captureBothSizes();
    steps.push_back({"New", allEmpty});

    // Load the saved FASTA gene back.
    screen.pushKeys({kbAltE, charKey('l'), kbEnter});
    type(at("fasta.txt"));
    captureBothSizes();
    steps.push_back({"Load FASTA", {{fastaSaved80, emptyRaw80, emptyGenBank80}, {fastaSaved40, emptyRaw40, emptyGenBank40}}});

    // Load the first of two records: the gene holds less than its file, so it is "cut", not "saved".
    testsupport::writeBytes(at("two.fa"), ">lambda\nacgtgaattcgggatcc\n>second\nccc\n");
    screen.pushKeys({kbAltE, charKey('l'), kbEnter});
    type(at("two.fa"));
    screen.pushKey(kbEnter);  // the note on the further record
    captureBothSizes();
    const std::string fastaCut80 = "FASTA    lambda                17 bases ~der-with-a-long-name/two.fa cut    ";
    const std::string fastaCut40 = "FASTA    lambda     17 ~ame/two.fa ~";
    steps.push_back({"Load the first of two", {{fastaCut80, emptyRaw80, emptyGenBank80}, {fastaCut40, emptyRaw40, emptyGenBank40}}});

    // Delete it.
    screen.pushKeys({kbAltE, charKey('d'), kbEnter});
    captureBothSizes();
    steps.push_back({"Delete FASTA", allEmpty});

    screen.pushKey(kbAltX);  // all saved or empty: no question
    application.run();
    EXPECT_FALSE(screen.ranDry());
    EXPECT_EQ(screen.pendingSteps(), 0u);

    ASSERT_EQ(screen.captures().size(), 2 * steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].name);
        const auto& big = screen.captures()[2 * i];
        const auto& small = screen.captures()[2 * i + 1];
        ASSERT_EQ(big.size(), 25u);
        ASSERT_EQ(small.size(), 12u);
        // Along the bottom of the desktop, above the status line.
        EXPECT_NE(big[19].find(" Genes in memory "), std::string::npos);
        EXPECT_NE(small[6].find(" Genes (* changed) "), std::string::npos);
        EXPECT_EQ(panelRows(big, 20), steps[i].expected.at80x25);
        EXPECT_EQ(panelRows(small, 7), steps[i].expected.at40x12);
        EXPECT_EQ(decodeUtf8(big[23]).front(), glyph::bottomLeft);
        EXPECT_EQ(decodeUtf8(small[10]).front(), glyph::bottomLeft);
    }
}

} // namespace
