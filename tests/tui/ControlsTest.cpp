/*
 * Drives dialogs and their controls with scripted keys and clicks on a headless screen, then
 * checks focus, values, texts and the command that closed the dialog. Where a program takes part,
 * the steps are queued first and used up when execView runs the dialog, so each such script has to
 * end with a step that closes it. A capture is queued like a key and keeps the screen as it stands
 * at that point of the script. Other tests pass events straight to a dialog or to a lone control,
 * which shows the state after every single key.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tui/Controls.h"
#include "tui/Dialog.h"
#include "tui/HeadlessBackend.h"
#include "tui/Program.h"

using namespace tui;

namespace {

// A program on a headless 80x25 screen and a dialog shaped like the program's
// own: radio buttons, their label, an input line and its label, OK and Cancel.
struct DialogFixture : ::testing::Test {
    // Members are initialised in the order they are declared: the program must exist before the
    // screen can refer to its backend, and each control before the label that links to it.
    Program program{std::make_unique<HeadlessBackend>(80, 25)};
    // The cast holds because the line above gives the program a HeadlessBackend.
    HeadlessBackend& screen = static_cast<HeadlessBackend&>(program.backend());
    Dialog dialog{{18, 3, 62, 17}, "Test Dialog"};
    RadioButtons& radio =
        dialog.add<RadioButtons>(Rect{3, 3, 26, 7}, std::vector<std::string>{"~F~ASTA", "~R~aw Data", "~G~enbank", "~A~ll Genes"});
    Label& radioLabel = dialog.add<Label>(Rect{2, 2, 30, 3}, "~W~hich one?", &radio);
    InputLine& input = dialog.add<InputLine>(Rect{3, 9, 20, 10}, 20);
    Label& inputLabel = dialog.add<Label>(Rect{2, 8, 30, 9}, "~N~ame", &input);
    Button& ok = dialog.add<Button>(Rect{12, 11, 22, 13}, "~O~k", cmOK, true);
    Button& cancel = dialog.add<Button>(Rect{25, 11, 35, 13}, "Cancel", cmCancel);

    CommandId run() { return program.execView(dialog); }
    // Screen cell of a control-local point (the desktop starts on row 1).
    Point at(const View& v, int x = 0, int y = 0) const
    {
        // Adds the dialog's corner (18, 3), the desktop's row and the control's corner to the
        // point. For three cells into OK, at (12, 11), this gives 18 + 12 + 3 = 33 across and 1 +
        // 3 + 11 = 15 down.
        return {18 + v.bounds().x1 + x, 1 + 3 + v.bounds().y1 + y};
    }
};

TEST_F(DialogFixture, HowTheDialogEnds)
{
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;
        CommandId expected;
    };
    // From the radio one Tab reaches the input line, two reach OK and three reach Cancel. The last
    // case therefore types its letter while a button has the focus, where it isn't taken as text.
    const Case cases[] = {
        {"Enter on the radio presses the default", {kbEnter}, cmOK},
        {"Enter on the input line presses the default", {kbTab, kbEnter}, cmOK},
        {"Esc cancels", {kbEsc}, cmCancel},
        {"Enter on a focused Cancel presses it", {kbTab, kbTab, kbTab, kbEnter}, cmCancel},
        {"Alt+letter presses a button from the input line", {kbTab, kbAltO}, cmOK},
        {"the letter alone presses a button off the input line", {kbTab, kbTab, charKey('o')}, cmOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same dialog serves all the cases, so the focus goes back to where every script
        // starts counting its Tabs.
        dialog.setFocus(&radio);
        for (KeyCode k : c.keys) {
            screen.pushKey(k);
        }
        EXPECT_EQ(run(), c.expected);
        // Shows that the keys themselves closed the dialog, before the script ran out.
        EXPECT_FALSE(screen.ranDry());
    }
}

TEST_F(DialogFixture, LetterOnInputLineIsTextNotShortcut)
{
    screen.pushKeys({kbTab, charKey('o'), kbEnter});
    // Taking the letter as OK's shortcut would also end in cmOK, so only the text below tells the
    // two apart.
    EXPECT_EQ(run(), cmOK);
    EXPECT_EQ(input.text(), "o");
}

TEST_F(DialogFixture, TabOrderSkipsLabelsAndWraps)
{
    std::vector<View*> seen;
    for (int i = 0; i < 5; ++i) {
        screen.pushKey(kbTab);
    }
    screen.pushKey(kbShiftTab);
    screen.pushKey(kbShiftTab);
    screen.pushKey(kbEsc);
    // The dialog is made ready by hand here, since execView would run the whole script without a
    // stop between keys.
    dialog.beginModal();
    seen.push_back(dialog.focused());
    // Walk the keys by hand to see every focus on the way.
    while (screen.pendingSteps() > 1) {
        // Eight steps are queued and the loop leaves one, so seven keys are handled and Esc stays
        // unused. With the starting focus that makes eight entries to compare.
        dialog.handleKey(screen.waitEvent());
        seen.push_back(dialog.focused());
    }
    // The fourth Tab wraps from Cancel to the radio, and the second Shift+Tab wraps back from the
    // radio to Cancel.
    const std::vector<View*> expected{&radio, &input, &ok, &cancel, &radio, &input, &radio, &cancel};
    EXPECT_EQ(seen, expected);
}

TEST_F(DialogFixture, LabelAltLetterAndClickFocusTheLinkedControl)
{
    dialog.beginModal();
    EXPECT_EQ(dialog.focused(), &radio);
    dialog.handleKey(Event::keyPress(kbAltN));
    EXPECT_EQ(dialog.focused(), &input);
    dialog.handleKey(Event::keyPress(kbAltW));
    EXPECT_EQ(dialog.focused(), &radio);
    // The place of the click is the second argument, in the dialog's own coordinates, here (4, 8);
    // the event's own point is left at its default.
    dialog.handleMouse(Event::click({}), {inputLabel.bounds().x1 + 2, inputLabel.bounds().y1});
    EXPECT_EQ(dialog.focused(), &input);
    dialog.handleMouse(Event::click({}), {radioLabel.bounds().x1 + 2, radioLabel.bounds().y1});
    EXPECT_EQ(dialog.focused(), &radio);
}

TEST_F(DialogFixture, ClicksOnControls)
{
    // A click on a radio item selects it, on the input line focuses it, on a button presses it.
    const Point rawData = at(radio, radio.itemOrigin(1).x + 6, 1);
    screen.click(rawData.x, rawData.y);
    const Point field = at(input, 3);
    screen.click(field.x, field.y);
    // These letters reach the input line only because the click before them moved the focus there.
    screen.typeText("xy");
    const Point okCell = at(ok, 3);
    screen.click(okCell.x, okCell.y);
    EXPECT_EQ(run(), cmOK);
    EXPECT_EQ(radio.value(), 1);
    EXPECT_EQ(input.text(), "xy");
    EXPECT_FALSE(screen.ranDry());
}

TEST_F(DialogFixture, CloseMarkCancels)
{
    // The mark sits on the dialog's top row: 1 for the desktop plus 3 for the dialog. The column
    // is one cell in from the mark's left end.
    screen.click(18 + Dialog::closeMarkX1 + 1, 1 + 3);
    EXPECT_EQ(run(), cmCancel);
    EXPECT_FALSE(screen.ranDry());
}

TEST(RadioButtons, ElevenItemsInSixRowsFlowIntoTwoColumns)
{
    const std::vector<std::string> codons{"AUG", "AUA", "AUU", "AUC", "GUG", "UUA",
                                          "UUG", "CUG", "AAG", "ACG", "GUA"};
    Program program{std::make_unique<HeadlessBackend>()};
    auto& screen = static_cast<HeadlessBackend&>(program.backend());
    Dialog d({23, 4, 55, 17}, "RNA --> Protein");
    auto& r = d.add<RadioButtons>(Rect{3, 3, 21, 9}, codons);
    d.add<Button>(Rect{4, 10, 14, 12}, "~O~k", cmOK, true);
    // The group is 18 cells wide and 6 high. Items fill a column downwards before the next begins,
    // so item 10 lies in column 10 / 6 = 1 and row 10 % 6 = 4, at (9, 4).
    EXPECT_EQ(r.columnWidth(), 9);
    EXPECT_EQ(r.itemOrigin(5), (Point{0, 5}));
    EXPECT_EQ(r.itemOrigin(6), (Point{9, 0}));
    EXPECT_EQ(r.itemOrigin(10), (Point{9, 4}));
    // Must be queued before Esc, so that the picture is taken while the dialog is still open.
    screen.capture();
    screen.pushKey(kbEsc);
    program.execView(d);
    const auto& rows = screen.captures().at(0);
    // Dialog at desktop (23, 4): radio row 0 is screen row 1 + 4 + 3.
    EXPECT_EQ(rows[8].substr(0, 0), "");
    const auto row = [&](int y) { return rows[static_cast<std::size_t>(1 + 4 + 3 + y)]; };
    // Row 0 shows items 0 and 6 side by side. Row 5 has item 5 alone, as the second column holds
    // only five items.
    EXPECT_NE(row(0).find("AUG"), std::string::npos);
    EXPECT_NE(row(0).find("UUG"), std::string::npos);
    EXPECT_NE(row(4).find("GUA"), std::string::npos);
    EXPECT_NE(row(5).find("UUA"), std::string::npos);
    EXPECT_EQ(row(5).find("GUA"), std::string::npos);

    struct Case {
        std::uint16_t from;
        KeyCode key;
        std::uint16_t to;
    };
    // Up and Down step through the items in order and wrap at both ends. Right adds 6 (1 to 7);
    // from the second column it goes on to the first column one row lower (10 to 5), and from item
    // 5, with nothing beside it, to item 0. Left runs the same path backwards, so 1 leads to 6 and
    // 0 to 10.
    const Case moves[] = {
        {0, kbDown, 1}, {10, kbDown, 0}, {0, kbUp, 10}, {1, kbRight, 7}, {5, kbRight, 0},
        {4, kbRight, 10}, {10, kbRight, 5}, {7, kbLeft, 1}, {1, kbLeft, 6}, {0, kbLeft, 10},
    };
    for (const Case& c : moves) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
        // Sets the start of each move afresh, so no case depends on the one before.
        r.setValue(c.from);
        EXPECT_TRUE(r.handleKey(Event::keyPress(c.key)));
        EXPECT_EQ(r.value(), c.to);
    }
}

TEST(RadioButtons, LettersSelectAndBadValuesAreIgnored)
{
    RadioButtons r({0, 0, 20, 4}, {"~F~ASTA", "~R~aw Data", "~G~enbank", "~A~ll Genes"});
    EXPECT_TRUE(r.handleKey(Event::keyPress(charKey('g'))));
    EXPECT_EQ(r.value(), 2);
    EXPECT_TRUE(r.handleKey(Event::keyPress(charKey('A'))));
    EXPECT_EQ(r.value(), 3);
    EXPECT_TRUE(r.handleShortcut(Event::keyPress(kbAltR), true));
    EXPECT_EQ(r.value(), 1);
    EXPECT_FALSE(r.handleShortcut(Event::keyPress(charKey('f')), true));  // alone only while focused
    EXPECT_FALSE(r.handleKey(Event::keyPress(charKey('z'))));
    // Four items allow the values 0 to 3, so 9 changes nothing and the choice made by Alt+R stays.
    r.setValue(9);
    EXPECT_EQ(r.value(), 1);
}

TEST(InputLine, LoadedTextIsSelectedAndFirstKeyReplacesIt)
{
    Program program{std::make_unique<HeadlessBackend>()};
    auto& screen = static_cast<HeadlessBackend&>(program.backend());
    Dialog d({18, 6, 62, 15}, "Prompt");
    auto& in = d.add<InputLine>(Rect{3, 3, 40, 4}, 128);
    d.add<Button>(Rect{15, 6, 25, 8}, "~O~k", cmOK, true);
    in.setText(std::string(80, ' '));
    // Comes before the typing, so the picture shows the loaded blanks still selected.
    screen.capture();
    screen.typeText("abc");
    screen.pushKey(kbEnter);
    EXPECT_EQ(program.execView(d), cmOK);
    EXPECT_EQ(in.text(), "abc");
    // While the 80 blanks were shown selected, the field scrolled to their end.
    const std::string row = screen.captures().at(0)[1 + 6 + 3];
    // A field 37 cells wide can't show 80 blanks with the cursor behind them, so the left arrow
    // marks the part hidden before it.
    EXPECT_NE(row.find("\u25C4"), std::string::npos);

    // Confirming without typing keeps the loaded text.
    in.setText(std::string(80, ' '));
    screen.pushKey(kbEnter);
    EXPECT_EQ(program.execView(d), cmOK);
    EXPECT_EQ(in.text(), std::string(80, ' '));
}

TEST(InputLine, EditingKeys)
{
    struct Case {
        const char* name;
        std::string loaded;
        std::vector<KeyCode> keys;
        std::string expected;
    };
    // A loaded text starts selected with the cursor at its end. That is why Left in "ac" lands
    // between the letters and the b goes there, while Backspace at once removes all of "hello".
    const Case cases[] = {
        {"backspace on a selection empties", "hello", {kbBack}, ""},
        {"home then type inserts in front", "bc", {kbHome, charKey('a')}, "abc"},
        {"left keeps the text and clears the selection", "ac", {kbLeft, charKey('b')}, "abc"},
        {"delete at the cursor", "abc", {kbHome, kbDel}, "bc"},
        {"backspace before the cursor", "abc", {kbEnd, kbBack, kbBack}, "a"},
        {"delete at the end does nothing", "abc", {kbEnd, kbDel}, "abc"},
        {"right then type appends", "ab", {kbHome, kbRight, kbRight, charKey('c')}, "abc"},
        {"typed over, partly deleted", "", {charKey('a'), charKey('b'), charKey('c'), kbBack, charKey('d')}, "abd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputLine in({0, 0, 12, 1}, 20);
        in.setText(c.loaded);
        for (KeyCode k : c.keys) {
            in.handleKey(Event::keyPress(k));
        }
        EXPECT_EQ(in.text(), c.expected);
    }
}

TEST(InputLine, TheBlanksItOpensWithGiveWayToWhatIsTyped)
{
    // 80 blanks in a line of 128: Home (or a click) before typing used to keep
    // only 48 of the typed characters.
    const std::string primer = "acgtacgtacgtacgtacgtacgtacgtacgtacgtacgtacgtacgtacgtacgtacgt";
    struct Case {
        const char* name;
        std::vector<KeyCode> before;
        std::string typed;
        std::string expected;
    };
    // The line is full after 48 typed characters (80 + 48 = 128), and from then on each new one
    // pushes out a blank. Sixty characters cost 12 blanks and leave 68. After an arrow left, the
    // single blank behind the cursor goes too, so the typed text ends the line. In the last case
    // 86 characters fit, and nothing gives way.
    const Case cases[] = {
        {"home, then 60 characters", {kbHome}, primer, primer + std::string(68, ' ')},
        {"home, then 128 characters", {kbHome}, std::string(128, 'g'), std::string(128, 'g')},
        {"an arrow, then 60", {kbLeft}, primer, std::string(68, ' ') + primer},
        {"blanks typed in the text are kept", {kbHome}, "ab  cd", "ab  cd" + std::string(80, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputLine in({0, 0, 40, 1}, 128);
        in.setText(std::string(80, ' '));
        for (const KeyCode k : c.before) {
            in.handleKey(Event::keyPress(k));
        }
        for (const char ch : c.typed) {
            in.handleKey(Event::keyPress(charKey(ch)));
        }
        EXPECT_EQ(in.text(), c.expected.substr(0, 128));
    }
}

TEST(InputLine, NeverTakesMoreThanItsMaximumAndScrolls)
{
    InputLine in({0, 0, 12, 1}, 128);  // 10 visible characters between the arrows
    // A loaded text is cut to the maximum, just as the last two of the 130 keys typed below are
    // refused.
    in.setText(std::string(200, 'x'));
    EXPECT_EQ(in.text().size(), 128u);
    in.setText("");
    const std::string typed(130, 'a');
    for (char c : typed) {
        in.handleKey(Event::keyPress(charKey(c)));
    }
    EXPECT_EQ(in.text(), std::string(128, 'a'));
    EXPECT_EQ(in.cursorPosition(), 128u);
    // The cursor stands behind the last character, at 128, and needs a cell of its own: 128 - 10 +
    // 1 = 119.
    EXPECT_EQ(in.firstVisible(), 119u);  // the cursor stays in the last visible cell
    in.handleKey(Event::keyPress(kbHome));
    EXPECT_EQ(in.firstVisible(), 0u);

    // Cells 0 and 11 are kept for the arrows, and each shows one only while text is hidden on its
    // side.
    Canvas canvas(12, 1);
    DrawContext ctx(canvas, {0, 0}, {0, 0, 12, 1});
    in.draw(ctx);
    EXPECT_EQ(canvas.at(0, 0).ch, U' ');            // nothing more to the left
    EXPECT_EQ(canvas.at(11, 0).ch, glyph::arrowRight);
    in.handleKey(Event::keyPress(kbEnd));
    in.draw(ctx);
    EXPECT_EQ(canvas.at(0, 0).ch, glyph::arrowLeft);
    EXPECT_EQ(canvas.at(11, 0).ch, U' ');
}

TEST(InputLine, RefocusSelectsAgain)
{
    Dialog d({0, 0, 40, 10}, "x");
    auto& a = d.add<InputLine>(Rect{1, 1, 20, 2}, 20);
    auto& b = d.add<InputLine>(Rect{1, 3, 20, 4}, 20);
    a.setText("first");
    d.beginModal();
    // End drops the selection that came with the focus, so a selection seen later must come from
    // returning to the line.
    d.handleKey(Event::keyPress(kbEnd));
    EXPECT_FALSE(a.hasSelection());
    d.handleKey(Event::keyPress(kbTab));
    EXPECT_EQ(d.focused(), &b);
    d.handleKey(Event::keyPress(kbShiftTab));
    EXPECT_TRUE(a.hasSelection());
    // With the text selected again, z replaces "first" instead of being added to its end.
    d.handleKey(Event::keyPress(charKey('z')));
    EXPECT_EQ(a.text(), "z");
}

TEST(StaticText, WrapsAtWordsAndKeepsBlanks)
{
    // Line breaks at either end give empty lines, and blanks inside a line that fits are left as
    // they are.
    EXPECT_EQ(wrapText("\n   two  blanks\n", 40), (std::vector<std::string>{"", "   two  blanks", ""}));
    // The whole message needs 46 cells, so it breaks at the last blank that fits, and that blank
    // is dropped.
    EXPECT_EQ(wrapText("Cannot find file (/a/very/long/path/name.txt).", 34),
              (std::vector<std::string>{"Cannot find file", "(/a/very/long/path/name.txt)."}));
    // A word longer than the width has no blank to break at and is cut every 4 characters.
    EXPECT_EQ(wrapText("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
}

} // namespace
