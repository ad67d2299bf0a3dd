/*
 * Drives a tui::Program from a script: keys, captures and resizes are queued on a HeadlessBackend,
 * then a modal call such as messageBox, askYesNo or execView takes them in order until it ends.
 * Results are checked through the returned command, the captured rows and the current screen.
 * pendingSteps() shows how much of the script is unread, and ranDry() whether a loop wanted more
 * than there was. Steps therefore have to be queued before the call that uses them, for that call
 * returns only when its dialog ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tui/Controls.h"
#include "tui/Dialog.h"
#include "tui/HeadlessBackend.h"
#include "tui/MessageBox.h"
#include "tui/Program.h"

using namespace tui;

namespace {

// The cells of a captured row, so that columns can be checked.
std::u32string cells(const std::string& row)
{
    // A box-drawing glyph takes several bytes in UTF-8, so an offset found in the raw row would
    // not be its column; after decoding, each code point is one element.
    return decodeUtf8(row);
}

struct ProgramFixture : ::testing::Test {
    Program program{std::make_unique<HeadlessBackend>(80, 25)};
    // Has to stay below program, since members are initialised in order of declaration and this
    // one is taken from it. The cast holds because program was given a HeadlessBackend.
    HeadlessBackend& screen = static_cast<HeadlessBackend&>(program.backend());
};

TEST_F(ProgramFixture, MessageBoxIsCentredWithWrappedTextAndOneOkButton)
{
    // Queued ahead of Enter, so the picture is taken while the box is still open.
    screen.capture();
    screen.pushKey(kbEnter);
    EXPECT_EQ(messageBox(program, "Cannot find file (/home/ana/some/missing/file.txt)."), cmOK);
    EXPECT_FALSE(screen.ranDry());
    const auto& rows = screen.captures().at(0);
    // 40 by 9 on the 80 by 23 desktop: columns 20..59, screen rows 8..16.
    EXPECT_EQ(cells(rows[8]).find(glyph::doubleTopLeft), 20u);
    // The left edge is (80 - 40) / 2 = 20 and the top (23 - 9) / 2 = 7, plus 1 for the screen row
    // above the desktop. The last corner is then at column 20 + 40 - 1 = 59 and row 8 + 9 - 1 =
    // 16.
    EXPECT_EQ(cells(rows[16]).find(glyph::doubleBottomRight), 59u);
    // With the same check on row 17, this rules out a box that is taller than its text needs.
    EXPECT_EQ(cells(rows[7]).find(glyph::doubleHorizontal), std::u32string::npos);
    EXPECT_NE(rows[8].find(" Error "), std::string::npos);
    EXPECT_NE(rows[10].find("Cannot find file"), std::string::npos);
    // The path does not fit beside the words before it, so wrapping moves it whole to the next
    // row.
    EXPECT_NE(rows[11].find("(/home/ana/some/missing/file.txt)."), std::string::npos);
    EXPECT_NE(rows[14].find("OK"), std::string::npos);
    EXPECT_EQ(cells(rows[17]).find(glyph::doubleHorizontal), std::u32string::npos);
    // Nothing of it stays on the screen afterwards.
    program.redraw();
    EXPECT_EQ(screen.text().find("Error"), std::string::npos);
}

TEST_F(ProgramFixture, YesNoQuestionAnswersYesOnlyWhenAsked)
{
    struct Row {
        const char* name;
        std::vector<KeyCode> keys;
        bool yes;
    };
    const Row rows[] = {
        {"Enter takes No, the default", {kbEnter}, false},
        {"Esc", {kbEsc}, false},
        {"the letter Y", {charKey('y')}, true},
        {"Alt-Y", {kbAltY}, true},
        {"the letter N", {charKey('n')}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const KeyCode key : row.keys) {
            screen.pushKey(key);
        }
        EXPECT_EQ(askYesNo(program, "gene.txt already exists. Replace it?"), row.yes);
        // A key left over would be read by the next row's question, as all rows share one screen.
        EXPECT_EQ(screen.pendingSteps(), 0u);
    }
    EXPECT_FALSE(screen.ranDry());
}

TEST_F(ProgramFixture, ALongQuestionMakesItsBoxTallerSoThatItsEndShows)
{
    // The run of 200 letters has no blank to wrap at and is wider than the screen, so the question
    // must be broken inside the word and still keep its last words visible.
    const std::string question = std::string(200, 'x') + ".txt already exists. Replace it?";
    screen.capture();
    screen.pushKey(kbEsc);
    EXPECT_FALSE(askYesNo(program, question));
    const auto& rows = screen.captures().at(0);
    std::string all;
    for (const auto& r : rows) {
        all += r;
    }
    EXPECT_NE(all.find("Replace it?"), std::string::npos);
    EXPECT_NE(all.find("Yes"), std::string::npos);
    EXPECT_NE(all.find("No"), std::string::npos);
}

TEST_F(ProgramFixture, ScriptRunningDryUnwindsEveryModalLoop)
{
    // A routine that opens a dialog from inside a dialog: both end with Cancel.
    Dialog outer({5, 2, 45, 12}, "Outer");
    Dialog inner({10, 4, 40, 10}, "Inner");
    std::vector<CommandId> results;
    // On Enter this button runs a second modal loop from within its own key handler, so the outer
    // loop waits on the call stack until the inner dialog ends.
    struct Opener : Button {
        using Button::Button;
        Program* program = nullptr;
        Dialog* inner = nullptr;
        std::vector<CommandId>* results = nullptr;
        bool handleKey(const Event& key) override
        {
            // The pointers are used unchecked, so they must be set before the outer dialog runs.
            if (key.key == kbEnter) {
                results->push_back(program->execView(*inner));
            }
            return false;
        }
    };
    // add() returns a reference to the view it made, through which the pointers are filled in.
    auto& opener = outer.add<Opener>(Rect{2, 2, 12, 4}, "~G~o", CommandId{200});
    opener.program = &program;
    opener.inner = &inner;
    opener.results = &results;
    screen.pushKey(kbEnter);  // opens the inner dialog, then the script is empty
    results.push_back(program.execView(outer));
    EXPECT_TRUE(screen.ranDry());
    // The first entry comes from the inner dialog, stored by the button before the outer execView
    // returns.
    EXPECT_EQ(results, (std::vector<CommandId>{cmCancel, cmCancel}));
    // Once dry, a further dialog and the main loop end at once too.
    EXPECT_EQ(program.execView(inner), cmCancel);
    // The check here is that the call returns at all.
    program.run();
}

TEST_F(ProgramFixture, CapturesShowTheDialogWhileOpen)
{
    Dialog d({18, 3, 55, 15}, "Delete a Gene from Memory");
    d.add<Button>(Rect{12, 9, 22, 11}, "~O~k", cmOK, true);
    screen.capture();
    screen.pushKey(kbEsc);
    screen.capture();
    program.execView(d);
    // Repaints without the dialog, so that row(4) below reads the bare desktop while the capture
    // keeps the earlier picture.
    program.redraw();
    ASSERT_EQ(screen.captures().size(), 1u);  // the second capture was never reached inside the loop
    // The title is on the dialog's top edge: desktop row 3, plus 1 for the screen row above the
    // desktop.
    EXPECT_NE(screen.captures()[0][4].find("Delete a Gene from Memory"), std::string::npos);
    EXPECT_EQ(screen.row(4).find("Delete"), std::string::npos);
}

TEST_F(ProgramFixture, SmallerAndLargerScreensClipWithoutHarm)
{
    for (Point size : {Point{20, 6}, Point{132, 50}, Point{1, 1}}) {
        SCOPED_TRACE(size.x);
        // At 44 by 23 it has room on the 132 by 50 screen alone; the other two still have to draw
        // something and obey Esc.
        Dialog d({18, 0, 62, 23}, "A Tall Dialog");
        d.add<InputLine>(Rect{3, 3, 41, 4}, 128);
        screen.resize(size.x, size.y);
        screen.capture();
        screen.pushKey(kbEsc);
        EXPECT_EQ(program.execView(d), cmCancel);
        EXPECT_EQ(screen.lines().size(), static_cast<std::size_t>(size.y));
        EXPECT_EQ(screen.size(), size);
    }
}

TEST(DialogPlacement, CentredOnLargeScreensKeptWholeOnSmallOnes)
{
    struct Row {
        const char* name;
        // The third and fourth numbers are the right and bottom edges, one past the last cell: 18
        // to 55 is 37 columns.
        Rect design;
        // The screen less two rows, so a 40 row screen gives 38.
        Point desktop;
        Rect placed;
    };
    // A larger desktop centres along that direction: (120 - 37) / 2 = 41 and (38 - 11) / 2 = 13,
    // rounded down. At 80 by 23 or less the design place is kept, then moved left or up just far
    // enough: a right edge of 62 on 60 columns moves the box by 2, from 18 to 16. The top never
    // goes above 0, even if the bottom is then cut off.
    const Row rows[] = {
        {"80x25 keeps the design place", {18, 3, 55, 14}, {80, 23}, {18, 3, 55, 14}},
        {"120x40 centres both ways", {18, 3, 55, 14}, {120, 38}, {41, 13, 78, 24}},
        {"wider only: centred across, kept down", {18, 3, 55, 14}, {120, 23}, {41, 3, 78, 14}},
        {"60x20: the prompt moves left to stay whole", {18, 6, 62, 15}, {60, 18}, {16, 6, 60, 15}},
        {"60x20: the chooser already fits", {18, 3, 55, 14}, {60, 18}, {18, 3, 55, 14}},
        {"short desktop: moved up", {18, 6, 62, 15}, {80, 8}, {18, 0, 62, 9}},
        {"taller than the desktop starts at the top", {18, 0, 62, 23}, {60, 18}, {16, 0, 60, 23}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(placeOnDesktop(row.design, row.desktop), row.placed);
    }
}

TEST_F(ProgramFixture, DialogCentredAt120x40AndNoticeWhenItCannotFit)
{
    screen.resize(120, 40);
    Dialog chooser({18, 3, 55, 14}, "Add a Gene");
    chooser.add<Button>(Rect{12, 8, 22, 10}, "~O~k", cmOK, true);
    screen.capture();
    screen.pushKey(kbEnter);
    EXPECT_EQ(program.execView(chooser), cmOK);
    // The 37 by 11 box on the 120 by 38 desktop: columns 41..77, screen rows 14..24.
    const auto& big = screen.captures().at(0);
    EXPECT_EQ(cells(big[14]).find(glyph::doubleTopLeft), 41u);
    EXPECT_EQ(cells(big[24]).find(glyph::doubleBottomRight), 77u);
    // Screen row 22 is 1 above the desktop, 13 down to the box and 8 down to the button.
    EXPECT_NE(big[22].find("Ok"), std::string::npos);
    EXPECT_EQ(chooser.bounds(), (Rect{18, 3, 55, 14}));  // its own bounds again afterwards

    // 60x20: a GenBank page (44 by 23) cannot fit; a resize to 80x25 brings it back, where Enter works.
    screen.resize(60, 20);
    Dialog page({18, 0, 62, 23}, "Add a GenBank Gene");
    page.add<Button>(Rect{15, 20, 25, 22}, "~O~k", cmOK, true);
    screen.capture();
    screen.pushKey(kbEnter);  // ignored while the page cannot be seen
    screen.capture();
    // A resize is a step like a key and takes effect in its turn, so the two captures before it
    // see 60 by 20 and the one after it sees the page.
    screen.resize(80, 25);
    screen.capture();
    screen.pushKey(kbEnter);
    EXPECT_EQ(program.execView(page), cmOK);
    const auto& caps = screen.captures();
    // One capture from the chooser and three from the page. Had the first Enter closed the page,
    // the later captures would not have been reached.
    ASSERT_EQ(caps.size(), 4u);
    for (std::size_t i : {1u, 2u}) {
        // Joins the middle rows, so the check does not depend on which of them holds the notice.
        const std::string all = caps[i][8] + caps[i][9] + caps[i][10] + caps[i][11];
        EXPECT_NE(all.find("of at least 60 columns and 25 rows."), std::string::npos) << i;
        EXPECT_EQ(all.find("Add a GenBank Gene"), std::string::npos);
    }
    EXPECT_NE(caps[3][1].find("Add a GenBank Gene"), std::string::npos);

    // Esc cancels while only the notice shows.
    screen.resize(60, 20);
    screen.pushKey(kbEsc);
    EXPECT_EQ(program.execView(page), cmCancel);
    EXPECT_FALSE(screen.ranDry());
}

TEST_F(ProgramFixture, EscapeCheckAndProgressBox)
{
    screen.pushKey(charKey('a'));
    EXPECT_FALSE(program.escapePressed());  // another key stays for whoever waits for it
    EXPECT_EQ(screen.pendingSteps(), 1u);
    // Takes the letter out of the script; left in front, it would hide the Esc queued next from
    // escapePressed().
    screen.waitEvent();
    screen.pushKey(kbEsc);
    EXPECT_TRUE(program.escapePressed());
    EXPECT_EQ(screen.pendingSteps(), 0u);

    program.redraw();
    const std::string before = screen.text();
    {
        // The box paints itself when built and again in setText(), with no event loop or redraw()
        // in between, and takes itself off the screen at the end of this block.
        ProgressBox box(program, "Working", "Scanning entry 1");
        EXPECT_NE(screen.text().find("Scanning entry 1"), std::string::npos);
        box.setText("Scanning entry 2");
        EXPECT_NE(screen.text().find("Scanning entry 2"), std::string::npos);
    }
    EXPECT_EQ(screen.text(), before);
}

TEST_F(ProgramFixture, CursorOnlyInAFocusedInputLine)
{
    Dialog d({10, 2, 50, 12}, "x");
    auto& r = d.add<RadioButtons>(Rect{3, 2, 20, 4}, std::vector<std::string>{"one", "two"});
    d.add<InputLine>(Rect{3, 5, 20, 6}, 10);
    (void)r;
    std::vector<bool> shown;
    struct Probe : View {
        using View::View;
        void draw(DrawContext&) override {}
    };
    screen.pushKey(kbTab);
    screen.pushKey(kbEsc);
    // The dialog is driven by hand here instead of through execView, so that the cursor can be
    // looked at between two keys.
    d.beginModal();
    program.addWindow(d);
    program.redraw();
    shown.push_back(screen.cursor().has_value());
    // Hands the Tab to the dialog, which moves the focus from the radio buttons to the input line.
    d.handleKey(screen.waitEvent());
    program.redraw();
    shown.push_back(screen.cursor().has_value());
    program.removeWindow(d);
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
    // Column of the field's first text cell: dialog 10 + field 3 + 1; row: desktop 1 + 2 + 5.
    program.addWindow(d);
    // beginModal() is not repeated, so the field still has the focus that the Tab gave it.
    d.handleKey(Event::keyPress(kbHome));
    program.redraw();
    EXPECT_EQ(screen.cursor(), (Point{14, 8}));
    program.removeWindow(d);
}

} // namespace

namespace {

// A program that keeps the commands its event loop dispatched.
struct RecordingProgram : Program {
    using Program::Program;
    std::vector<CommandId> dispatched;
    // Only records: the event is left as it is and the base version is not called.
    void handleCommand(Event& event) override
    {
        if (event.type == EventType::Command) {
            dispatched.push_back(event.command);
        }
    }
};

} // namespace

// Ctrl-C cancels a dialog like Esc; on the desktop it sends the quit command,
// the one Alt-X and File Exit send, so whatever Exit does it does too.
TEST(CtrlC, CancelsADialogAndOnTheDesktopQuits)
{
    // Not the fixture's program, which is a plain Program and would not record commands.
    RecordingProgram program(std::make_unique<HeadlessBackend>(80, 25));
    auto& screen = static_cast<HeadlessBackend&>(program.backend());
    Dialog dialog({5, 2, 45, 12}, "Asked");
    dialog.add<Button>(Rect{2, 2, 12, 4}, "~O~k", cmOK, true);
    screen.pushKey(kbCtrlC);
    EXPECT_EQ(program.execView(dialog), cmCancel);
    EXPECT_FALSE(screen.ranDry());

    screen.pushKey(kbCtrlC);
    screen.pushKey(charKey('x'));  // never reached: run() has ended
    program.run();
    // Exactly one command: the Ctrl-C that closed the dialog above did not send a quit as well.
    EXPECT_EQ(program.dispatched, (std::vector<CommandId>{cmQuit}));
    EXPECT_EQ(screen.pendingSteps(), 1u);
    EXPECT_FALSE(screen.ranDry());

    // Ctrl-C stops long work as Esc does.
    screen.waitEvent();
    // The leftover letter had to be read first, since escapePressed() leaves another key where it
    // is.
    screen.pushKey(kbCtrlC);
    EXPECT_TRUE(program.escapePressed());
}

// Once the stop check says so, every open dialog ends with Cancel, long work
// sees Esc, and the main loop ends; keys still queued are never read.
TEST(StopCheck, EndsEveryLoop)
{
    Program program(std::make_unique<HeadlessBackend>(80, 25));
    auto& screen = static_cast<HeadlessBackend&>(program.backend());
    bool stop = false;
    // The flag is captured by reference, so the button can raise it later, in the middle of the
    // dialog's loop.
    program.setStopCheck([&stop] { return stop; });
    Dialog outer({5, 2, 45, 12}, "Outer");
    struct StopsOnKey : Button {
        using Button::Button;
        bool* stop = nullptr;
        bool handleKey(const Event& key) override
        {
            if (key.key == charKey('s')) {
                *stop = true;
                return true;
            }
            return false;
        }
    };
    // Sets the pointer before the dialog runs, as handleKey() writes through it unchecked.
    outer.add<StopsOnKey>(Rect{2, 2, 12, 4}, "~G~o", CommandId{200}).stop = &stop;
    screen.pushKeys({charKey('s'), kbEnter});
    // The flag is still down and the next key is an s, so the answer is no and the s stays queued
    // for the dialog.
    EXPECT_FALSE(program.escapePressed());
    EXPECT_EQ(program.execView(outer), cmCancel);
    // The s was read and raised the flag; the Enter behind it must stay unread here and to the end
    // of the test.
    EXPECT_EQ(screen.pendingSteps(), 1u);
    EXPECT_TRUE(program.escapePressed());
    Dialog later({5, 2, 45, 12}, "Later");
    EXPECT_EQ(program.execView(later), cmCancel);
    program.run();
    EXPECT_EQ(screen.pendingSteps(), 1u);
}
