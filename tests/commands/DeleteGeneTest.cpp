/*
 * Runs the Delete Gene command on a workspace with every slot filled and compares the whole
 * workspace with an expected one, so a change to the wrong slot shows as well. The input, keys or
 * a mouse click, is queued before the command is called. Whether the command asks before deleting
 * depends on the slot history, which is kept apart from the workspace and therefore has to be set
 * up with it. The last test checks where the dialog draws its parts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/CommandsFixture.h"
#include "workspace/GeneWorkspace.h"
#include "commands/WorkspaceCommands.h"

using namespace tui;
using workspace::GeneKind;
using workspace::GeneWorkspace;

namespace {

// The values are the FASTA name and bases, the Raw Data bases, and the GenBank header and bases.
// The 14000 letters fill the Raw Data slot to its limit.
GeneWorkspace filledWorkspace()
{
    return testsupport::filledWorkspace({"gene one", "acgtacgt", std::string(14000, 'g'), "field ", "uuaacc"});
}

struct DeleteFixture : testsupport::CommandsTest<> {
    // Storing comes after filling, so that the slots count as saved with these contents. The
    // choice 2 is deliberately not the dialog's default: a result of 0 then shows that FASTA was
    // preselected afresh.
    DeleteFixture()
    {
        workspace::geneWorkspace = filledWorkspace();
        testsupport::storeAllSlots();
        state.geneKindChoice = 2;
    }
};

TEST_F(DeleteFixture, EachChoiceEmptiesItsSlots)
{
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;
        std::uint16_t choice;
        std::vector<GeneKind> emptied;
    };
    // In the last row the first Enter accepts the dialog and the second answers the question with
    // its default, No. The choice 3 is recorded all the same, while nothing is emptied.
    const Case cases[] = {
        {"FASTA as preselected", {kbEnter}, 0, {GeneKind::Fasta}},
        {"Raw Data by arrow", {kbDown, kbEnter}, 1, {GeneKind::RawData}},
        {"Genbank by letter", {charKey('g'), kbEnter}, 2, {GeneKind::GenBank}},
        {"All Genes by Alt letter and the Ok letter, then Yes to discard", {kbAltA, kbTab, charKey('o'), charKey('y')},
         3, {GeneKind::Fasta, GeneKind::RawData, GeneKind::GenBank}},
        {"All Genes, then No keeps them", {kbAltA, kbEnter, kbEnter}, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        workspace::geneWorkspace = filledWorkspace();
        // One slot is asked about by its name; all of them together.
        if (c.choice != 3) {
            testsupport::storeAllSlots();
        } else {
            // With the history forgotten the slots count as unsaved, which brings up the question
            // that the two All Genes rows answer.
            workspace::forgetAllSlots();
            workspace::noteSlotSource(GeneKind::Fasta, "typed.txt");
        }
        for (KeyCode k : c.keys) {
            screen.pushKey(k);
        }
        commands::deleteGene(context);
        EXPECT_FALSE(screen.ranDry());
        EXPECT_EQ(state.geneKindChoice, c.choice);
        GeneWorkspace expected = filledWorkspace();
        for (GeneKind k : c.emptied) {
            expected.clearSlot(k);
        }
        EXPECT_EQ(workspace::geneWorkspace, expected);
    }
}

TEST_F(DeleteFixture, AllGenesGivesTheStateOfNewButChoiceThree)
{
    screen.pushKeys({kbUp, kbEnter, kbAltY});  // up from FASTA wraps to All Genes; Yes, discard them
    commands::deleteGene(context);
    EXPECT_EQ(workspace::geneWorkspace, GeneWorkspace{});
    // An emptied name has length 80, not 0.
    EXPECT_EQ(workspace::geneWorkspace.fastaName.length(), 80u);
    EXPECT_EQ(state.geneKindChoice, 3);
}

TEST_F(DeleteFixture, CancelChangesNothing)
{
    struct Case {
        const char* name;
        std::vector<Event> input;
    };
    // The two Tabs go from the list past Ok to Cancel. The click lands at column 18 + 27 = 45 and
    // row 1 + 3 + 9 = 13: the desktop starts at row 1, the dialog at (18, 3) on it, and the
    // buttons are on the dialog's row 9.
    const Case cases[] = {
        {"Raw Data selected, then Esc", {Event::keyPress(kbDown), Event::keyPress(kbEsc)}},
        {"Raw Data selected, then the Cancel button",
         {Event::keyPress(kbDown), Event::keyPress(kbTab), Event::keyPress(kbTab), Event::keyPress(kbEnter)}},
        {"a click on Cancel", {Event::click({18 + 27, 1 + 3 + 9})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.geneKindChoice = 2;
        for (const Event& e : c.input) {
            screen.pushEvent(e);
        }
        commands::deleteGene(context);
        EXPECT_FALSE(screen.ranDry());
        EXPECT_EQ(workspace::geneWorkspace, filledWorkspace());
        // Neither the 2 set before the call nor the 1 selected by the arrow remains: the command
        // starts from 0 and a cancelled selection is not stored.
        EXPECT_EQ(state.geneKindChoice, 0);
    }
}

TEST_F(DeleteFixture, DialogShowsItsTextsAtItsBounds)
{
    screen.capture();
    screen.pushKey(kbEsc);
    commands::deleteGene(context);
    // The captured rows are UTF-8 bytes. Once decoded, a position found in a row is a screen
    // column, which a byte offset would not be after the multibyte frame characters.
    const auto& rows = screen.captures().at(0);
    // At (18, 3) on the desktop: screen column 18, row 4.
    const auto row = [&](int y) { return decodeUtf8(rows[static_cast<std::size_t>(4 + y)]); };
    EXPECT_EQ(row(0).find(glyph::doubleTopLeft), 18u);
    EXPECT_EQ(row(11).find(glyph::doubleBottomRight), 54u);
    EXPECT_NE(rows[4].find("Delete a Gene from Memory"), std::string::npos);
    EXPECT_EQ(row(2).find(U"Which Gene should we Delete?"), 18u + 2u);
    const std::vector<std::u32string> items{U"FASTA", U"Raw Data", U"Genbank", U"All Genes"};
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The labels start at column 18 + 3 + 5 = 26, on screen rows 7 to 10. The bullet of the
        // chosen item stands three columns before its label, at 23.
        EXPECT_EQ(row(3 + static_cast<int>(i)).find(items[i]), 18u + 3u + 5u) << i;
    }
    EXPECT_EQ(row(3)[18 + 3 + 2], glyph::bullet);  // FASTA preselected
    EXPECT_NE(rows[4 + 9].find("Ok"), std::string::npos);
    EXPECT_NE(rows[4 + 9].find("Cancel"), std::string::npos);
}

} // namespace
