/*
 * Plays queued keys into two modal dialogs, the gene kind chooser and the one-line text prompt,
 * and checks both their answers and where they are drawn. The chooser answers with an optional
 * kind, empty when cancelled; the prompt returns whether it was confirmed and puts the text in the
 * caller's PromptText. Keys go in before the call that consumes them, and a capture must be queued
 * ahead of the key that closes the dialog.
 */
#include <gtest/gtest.h>

#include "dialogs/SharedDialogs.h"
#include "tests/support/DialogsFixture.h"
#include "tui/Keys.h"

using namespace tui;

namespace {

using ChooserTest = DialogsFixture;

TEST_F(ChooserTest, OkUntouchedGivesFastaAndShowsTheLayout)
{
    screen.capture();
    screen.pushKey(kbEnter);
    EXPECT_EQ(dialogs::chooseGeneKind(program, "Load a Gene", "Type of Gene to Load?"), workspace::GeneKind::Fasta);
    EXPECT_FALSE(screen.ranDry());
    const auto& rows = screen.captures().at(0);
    // Bounds (18, 3, 55, 14) on the desktop, which starts at screen row 1.
    EXPECT_EQ(decodeUtf8(rows[4]).find(glyph::doubleTopLeft), 18u);
    // The right and bottom bounds are exclusive: column 55 - 1 = 54, and row 14 - 1 + 1 for the
    // desktop's offset = 14. Decoding first makes find() count cells, since a frame character
    // takes several bytes in UTF-8.
    EXPECT_EQ(decodeUtf8(rows[14]).find(glyph::doubleBottomRight), 54u);
    EXPECT_NE(rows[4].find("Load a Gene"), std::string::npos);
    EXPECT_NE(rows[6].find("Type of Gene to Load?"), std::string::npos);
    EXPECT_NE(rows[7].find("FASTA"), std::string::npos);
    EXPECT_NE(rows[8].find("Raw Data"), std::string::npos);
    EXPECT_NE(rows[9].find("Genbank"), std::string::npos);
    EXPECT_NE(rows[12].find("Ok"), std::string::npos);
    EXPECT_NE(rows[12].find("Cancel"), std::string::npos);
}

TEST_F(ChooserTest, ChoicesAndCancel)
{
    struct Row {
        const char* name;
        std::vector<KeyCode> keys;
        bool confirmed;
        std::uint16_t choice;
    };
    // The choice starts at 0, FASTA, so one Down gives 1, Raw Data, and the letter g gives 2,
    // Genbank. From the list, one Tab reaches Ok and a second one Cancel.
    const Row rows[] = {
        {"down once", {kbDown, kbEnter}, true, 1},
        {"letter G", {charKey('g'), kbEnter}, true, 2},
        {"alt R from the button", {kbTab, altKey('r'), kbEnter}, true, 1},
        {"esc after moving", {kbDown, kbEsc}, false, 0},
        {"cancel button", {kbDown, kbTab, kbTab, kbEnter}, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (KeyCode k : row.keys) {
            screen.pushKey(k);
        }
        const std::optional<workspace::GeneKind> kind =
            dialogs::chooseGeneKind(program, "Search for RE Sites", "Search which gene?");
        EXPECT_EQ(kind.has_value(), row.confirmed);
        // A cancelled chooser falls back to Fasta, which is also 0, so only the has_value() check
        // above tells it from a confirmed first choice.
        EXPECT_EQ(static_cast<std::uint16_t>(kind.value_or(workspace::GeneKind::Fasta)), row.choice);
        EXPECT_EQ(screen.pendingSteps(), 0u);
    }
    EXPECT_FALSE(screen.ranDry());
}

using TextPromptTest = DialogsFixture;

TEST_F(TextPromptTest, UntouchedTypedAndFullLength)
{
    const std::string full128(128, 'a');
    struct Row {
        const char* name;
        std::string typed;
        bool confirmed;
        std::string expected;
    };
    // An untouched prompt gives 80 blanks, yet typed text may reach 128 characters and keeps its
    // outer blanks, unlike a typed file name.
    const Row rows[] = {
        {"untouched", "", true, std::string(80, ' ')},
        {"typed replaces the blanks", "  acg t ", true, "  acg t "},
        {"128 characters", full128, true, full128},
        {"a 129th is refused", full128 + "c", true, full128},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starting from "old" shows that the prompt drops the earlier text even when nothing is
        // typed.
        workspace::PromptText text("old");
        screen.typeText(row.typed);
        screen.pushKey(kbEnter);
        EXPECT_EQ(dialogs::promptText(program, "Create a FASTA Gene", "Name of the Gene", text), row.confirmed);
        EXPECT_EQ(text.str(), row.expected);
    }
    EXPECT_FALSE(screen.ranDry());
}

TEST_F(TextPromptTest, CancelAndLayout)
{
    workspace::PromptText text("old");
    screen.typeText("gattaca");
    screen.capture();
    screen.pushKey(kbEsc);
    EXPECT_FALSE(dialogs::promptText(program, "Search for a Sequence", "What is the sequence?", text));
    EXPECT_FALSE(screen.ranDry());
    // Cancelling leaves neither "old" nor the typed letters, but the same 80 blanks as an
    // untouched prompt.
    EXPECT_EQ(text.str(), std::string(80, ' '));
    const auto& rows = screen.captures().at(0);
    // Bounds (18, 6, 62, 15): screen rows 7..15; the input line at (3, 3, 40, 4).
    EXPECT_EQ(decodeUtf8(rows[7]).find(glyph::doubleTopLeft), 18u);
    EXPECT_EQ(decodeUtf8(rows[15]).find(glyph::doubleBottomRight), 61u);
    EXPECT_NE(rows[9].find("What is the sequence?"), std::string::npos);
    // Screen row 10 is 6 + 3 + 1 for the desktop's offset. The input line begins at column 18 + 3
    // = 21 and its text one cell further in, at 22; the eighth cell, a blank, shows that the text
    // ends there.
    EXPECT_EQ(decodeUtf8(rows[10]).substr(22, 8), U"gattaca ");
}

} // namespace
