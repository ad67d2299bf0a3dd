/*
 * Drives the whole application on a screen without a terminal, from scripted keys and clicks to
 * dispatched commands and drawn cells. A test queues its input and its captures first, then calls
 * run or dispatchCommand, which use up the queue, and afterwards looks at the captures. Where only
 * the way to a command matters, recording routines replace the real ones and note their numbers in
 * a shared list. The fixture resets that list and the program's global state for each test. Tests
 * that loop over several cases share one application and must clear what they compare.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/Commands.h"
#include "app/GeneApplication.h"
#include "commands/CommandContext.h"
#include "tests/support/HeadlessCommands.h"
#include "tui/Canvas.h"
#include "tui/HeadlessBackend.h"
#include "workspace/GeneWorkspace.h"
#include "workspace/SlotHistory.h"

using namespace tui;

namespace {

// Kept in ascending order, because the table's numbers are sorted before the comparison.
const std::vector<std::uint16_t> allCommands{100, 101, 105, 107, 117, 118, 119, 120, 121,
                                             122, 126, 129, 130, 131, 132, 140, 142, 144, 145, 146};

// The command table with routines that only record that they ran.
std::vector<std::uint16_t> ran;
// A routine is handed the context alone and cannot learn which command it serves, so each row gets
// a function of its own with the row's index compiled in.
template <std::size_t I>
void record(commands::Context&)
{
    ran.push_back(app::commandTable()[I].number);
}
// Copies the rows of the real table and then replaces just the routine in each, so numbers, menus
// and labels stay those of the program.
template <std::size_t... I>
std::array<app::CommandEntry, sizeof...(I)> makeRecordingTable(std::index_sequence<I...>)
{
    std::array<app::CommandEntry, sizeof...(I)> table{app::commandTable()[I]...};
    ((table[I].routine = record<I>), ...);
    return table;
}
// The count must match the number of rows in the command table; with a smaller one the last
// commands would have no recorder.
const auto recordingTable = makeRecordingTable(std::make_index_sequence<20>{});

// The application is a member and so already exists when the constructor body resets the global
// state and the list of recorded commands.
struct AppFixture : ::testing::Test {
    AppFixture() { workspace::resetProgramState(); ran.clear(); }
    app::GeneApplication application{std::make_unique<HeadlessBackend>(80, 25)};
    // Refers to the backend owned by the application, so it must be declared after it. The cast
    // holds because the line above creates exactly this type.
    HeadlessBackend& screen = static_cast<HeadlessBackend&>(application.backend());

    void useRecorder() { application.setRoutines(recordingTable); }
    // Runs the main loop over the queued script; it must end by quitting, not by running dry.
    void runToQuit()
    {
        // Goes behind everything the test has queued. Alt-X quits without a question only while no
        // gene is unsaved; tests with unsaved genes queue their own answer and call run
        // themselves.
        screen.pushKey(kbAltX);
        application.run();
        EXPECT_FALSE(screen.ranDry());
    }
    // Turns UTF-8 into one element per character, so that an index is a screen column. Frame
    // characters take several bytes, which would shift the columns in the raw string.
    static std::u32string cells(const std::string& row) { return decodeUtf8(row); }
};

TEST_F(AppFixture, CommandTableHoldsExactlyTheTwentyCommands)
{
    std::vector<std::uint16_t> numbers;
    for (const auto& entry : app::commandTable()) {
        EXPECT_NE(entry.routine, nullptr);
        numbers.push_back(entry.number);
    }
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, allCommands);
}

TEST_F(AppFixture, MenuBarShowsEveryTableRowInItsMenu)
{
    const auto& menus = application.menuBar()->menus();
    ASSERT_EQ(menus.size(), app::menuTitles().size());
    std::size_t items = 0;
    for (const auto& menu : menus) {
        for (const auto& item : menu.items) {
            // Separators and Exit have no row in the command table, so they are left out of the
            // count. Equal totals together with the loop below show that the menus hold no further
            // commands.
            items += item.separator || item.command == cmQuit ? 0 : 1;
        }
    }
    EXPECT_EQ(items, app::commandTable().size());
    for (const auto& entry : app::commandTable()) {
        SCOPED_TRACE(entry.label);
        // The menu's enum value serves as an index, so its values must follow the order of the
        // menu bar.
        const auto& shown = menus[static_cast<std::size_t>(entry.menu)].items;
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const MenuItem& item) {
            return item.command == entry.number && item.label == entry.label;
        }));
    }
}

// A highlighted letter opens one item of its menu: two items of one menu may
// not share it (Exit, which the menu bar adds to File, included).
TEST_F(AppFixture, EveryItemOfAMenuHasALetterOfItsOwn)
{
    for (const auto& menu : application.menuBar()->menus()) {
        std::set<char> letters;
        for (const auto& item : menu.items) {
            // The letter after the first tilde is the highlighted one: "~N~ew" gives n. Labels
            // without one are skipped.
            const std::size_t tilde = item.label.find('~');
            if (item.separator || tilde == std::string::npos || tilde + 1 >= item.label.size()) {
                continue;
            }
            // Compared in lower case, so that N and n count as the same letter. The inner cast is
            // needed because tolower is undefined for negative char values.
            const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(item.label[tilde + 1])));
            EXPECT_TRUE(letters.insert(letter).second) << "'" << letter << "' twice, at " << item.label;
        }
    }
}

TEST_F(AppFixture, DispatchRunsEveryTableCommandAndLeavesOthersAlone)
{
    useRecorder();
    for (std::uint16_t number : allCommands) {
        SCOPED_TRACE(number);
        // Emptied for each number, so that the list shows this dispatch alone and a command that
        // ran twice would be seen.
        ran.clear();
        Event e = Event::commandEvent(number);
        application.dispatchCommand(e);
        EXPECT_EQ(ran, std::vector<std::uint16_t>{number});
        // Dispatch marks a command as handled by clearing the event; the numbers without a row
        // below must keep theirs.
        EXPECT_EQ(e.type, EventType::Nothing);  // handled
    }
    // These numbers lie between those of the table but belong to no row.
    for (std::uint16_t number : {std::uint16_t{102}, std::uint16_t{104}, std::uint16_t{128}, std::uint16_t{133}}) {
        SCOPED_TRACE(number);
        ran.clear();
        Event e = Event::commandEvent(number);
        application.dispatchCommand(e);
        EXPECT_TRUE(ran.empty());
        EXPECT_TRUE(e.isCommand(number));  // reached the application, not handled
    }
}

TEST_F(AppFixture, RealRoutinesRunOnAnEmptyScript)
{
    // Every real routine returns (its dialogs end with Cancel on the dry script).
    for (const auto& entry : app::commandTable()) {
        // The routines share one application and workspace, so each starts from whatever the ones
        // before it left.
        SCOPED_TRACE(entry.number);
        Event e = Event::commandEvent(entry.number);
        application.dispatchCommand(e);
        EXPECT_EQ(e.type, EventType::Nothing);
    }
}

TEST_F(AppFixture, NewEmptiesAFilledWorkspace)
{
    workspace::geneWorkspace.fastaName.assign("abc");
    workspace::geneWorkspace.rawDataSequence.assign("acgt");
    workspace::geneWorkspace.genBankHeader.field(18).assign("x");
    application.commandState().geneKindChoice = 2;
    // Queued before the dispatch, because the question is asked and answered inside
    // dispatchCommand.
    screen.pushKey(charKey('y'));  // Genes not saved: discard them
    Event e = Event::commandEvent(app::cmNew);
    application.dispatchCommand(e);
    EXPECT_FALSE(screen.ranDry());
    // Compared with a newly made workspace, so that any slot or header field left filled would be
    // noticed.
    EXPECT_EQ(workspace::geneWorkspace, workspace::GeneWorkspace{});
    // The kind last chosen in a dialog belongs to the command state, not to the genes, and New
    // leaves it alone.
    EXPECT_EQ(application.commandState().geneKindChoice, 2);
}

// Each row prepares the slots, then leaves the program by each exit key and finally uses New. The
// three ways must agree on whether to ask.
TEST_F(AppFixture, DiscardQuestionComesExactlyWhenAGeneChangedSinceSavedOrLoaded)
{
    using workspace::GeneKind;
    auto& w = workspace::geneWorkspace;
    struct Row {
        const char* name;
        std::function<void()> prepare;
        std::string question;  // "" where nothing is asked
    };
    // noteSlotSource tells where a gene came from but does not count as saving; noteSlotStored
    // does. What counts after that is the content: a base changed and changed back asks nothing,
    // while a new name alone asks. An emptied slot has nothing to lose. Several kinds are named in
    // slot order, so Raw Data comes before GenBank although the row fills GenBank first.
    const Row rows[] = {
        {"all empty", [] {}, ""},
        {"added, never saved",
         [&] {
             w.fastaSequence.assign("acgt");
             workspace::noteSlotSource(GeneKind::Fasta, "/data/seq.txt");
         },
         "Genes not saved: FASTA. Discard them?"},
        {"saved", [&] {
             w.fastaSequence.assign("acgt");
             workspace::noteSlotStored(GeneKind::Fasta, "/data/gene.txt");
         },
         ""},
        {"its name changed after saving",
         [&] {
             w.fastaSequence.assign("acgt");
             workspace::noteSlotStored(GeneKind::Fasta, "/data/gene.txt");
             w.fastaName.assign("other");
         },
         "Genes not saved: FASTA. Discard them?"},
        {"changed and changed back",
         [&] {
             w.rawDataSequence.assign("acgt");
             workspace::noteSlotStored(GeneKind::RawData, "/data/raw.txt");
             w.rawDataSequence.assign("acgg");
             w.rawDataSequence.assign("acgt");
         },
         ""},
        {"a GenBank header typed, no bases", [&] { w.genBankHeader.field(5).assign("x"); },
         "Genes not saved: GenBank. Discard them?"},
        {"two kinds, in slot order",
         [&] {
             w.genBankSequence.assign("ggg");
             w.rawDataSequence.assign("ttt");
         },
         "Genes not saved: Raw Data, GenBank. Discard them?"},
        {"a loaded gene emptied", [&] {
             w.fastaSequence.assign("acgt");
             workspace::noteSlotStored(GeneKind::Fasta, "/data/gene.txt");
             w.clearSlot(GeneKind::Fasta);
         },
         ""},
    };
    const KeyCode exits[] = {kbAltX, kbCtrlC};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool asks = !row.question.empty();
        for (const KeyCode exit : exits) {
            // The genes survive an exit, so each pass has to start again from empty slots.
            workspace::resetProgramState();
            row.prepare();
            const workspace::GeneWorkspace before = workspace::geneWorkspace;
            // Captures pile up over all rows and exits, so the checks below count from here.
            const std::size_t shots = screen.captures().size();
            screen.pushKey(exit);
            // Where a question is expected, the script leaves twice: Enter takes the default No
            // and the program must go on to read the second exit key, which y then confirms.
            // Without a question the single key must be enough.
            if (asks) {
                screen.capture();
                screen.pushKey(kbEnter);  // No, the default: the program goes on
                screen.pushKey(exit);
                screen.pushKey(charKey('y'));
            }
            application.run();
            ASSERT_FALSE(screen.ranDry());
            // Steps left over would mean that the program ended too early, for example at the
            // first exit key in spite of the answer No.
            EXPECT_EQ(screen.pendingSteps(), 0u);
            // Stops the test on a missing capture, as the next check reads the last one.
            ASSERT_EQ(screen.captures().size(), shots + (asks ? 1 : 0));
            if (asks) {
                // Blanks are dropped on both sides because the box may break the question over
                // several lines.
                EXPECT_EQ(testsupport::boxTextWithoutBlanks(screen.captures().back(), " Confirm "),
                          testsupport::withoutBlanks(row.question));
            }
            EXPECT_EQ(workspace::geneWorkspace, before);  // leaving keeps the genes in memory
        }

        // New asks the same; No keeps the genes, Yes (or no question) empties them.
        workspace::resetProgramState();
        row.prepare();
        const workspace::GeneWorkspace before = workspace::geneWorkspace;
        if (asks) {
            // Dispatched directly, so the answer is the only input needed and no key has to end a
            // main loop.
            screen.pushKey(charKey('n'));
            Event no = Event::commandEvent(app::cmNew);
            application.dispatchCommand(no);
            EXPECT_EQ(workspace::geneWorkspace, before);
            screen.pushKey(charKey('y'));
        }
        // Rows without a question queue no key here; a question that came all the same would run
        // the script dry.
        Event yes = Event::commandEvent(app::cmNew);
        application.dispatchCommand(yes);
        ASSERT_FALSE(screen.ranDry());
        EXPECT_EQ(screen.pendingSteps(), 0u);
        EXPECT_EQ(workspace::geneWorkspace, workspace::GeneWorkspace{});
        // Empty slots count as having nothing unsaved, so a second New or an exit would not ask
        // again.
        EXPECT_TRUE(workspace::unsavedSlots().empty());
    }
}

TEST_F(AppFixture, MenuBarAndStatusLineTexts)
{
    // Four captures in one run: the File menu, Rest. Enz., the menu that F10 opens, and Search,
    // reached from File by two steps to the right. Esc closes each menu before the next key opens
    // another.
    screen.pushKey(kbAltF);
    screen.capture();
    screen.pushKey(kbEsc);
    screen.pushKey(kbAltR);
    screen.capture();
    screen.pushKey(kbEsc);
    screen.pushKey(kbF10);
    screen.capture();
    screen.pushKey(kbRight);
    screen.pushKey(kbRight);
    screen.capture();
    screen.pushKey(kbEsc);
    runToQuit();
    const auto& shots = screen.captures();
    ASSERT_EQ(shots.size(), 4u);
    const auto& file = shots[0];
    EXPECT_EQ(file[0].substr(0, 50), "  File  Edit Gene  Search  Rest. Enz.  Translation");
    EXPECT_EQ(file[24].substr(0, 26), " Alt-X Exit  F10 Menu Bar ");
    // In screen order from row 2, below the menu bar and the top of the box. The empty text stands
    // for the separator, which takes a row of its own.
    const std::vector<std::string> fileItems{"New", "", "Change Directory", "View a File...", "About", "Exit"};
    for (std::size_t i = 0; i < fileItems.size(); ++i) {
        SCOPED_TRACE(i);
        const std::u32string row = cells(file[2 + i]);
        if (fileItems[i].empty()) {
            // The File box begins at column 0, so its frame is the first cell of the row.
            EXPECT_EQ(row[0], glyph::teeLeft);  // the separator between New and Change Directory
        } else {
            EXPECT_NE(file[2 + i].find(fileItems[i]), std::string::npos);
        }
    }
    // Exit is the sixth entry, at row 2 + 5, and shows its key beside the label.
    EXPECT_NE(file[7].find("Alt-X"), std::string::npos);
    EXPECT_EQ(file[24].substr(0, 35), " Alt-X Exit  F10 Menu Bar  F3 View ");
    EXPECT_NE(shots[1][2].find("Find Rest. Sites"), std::string::npos);
    EXPECT_NE(shots[2][2].find("New"), std::string::npos);  // F10 opens the first menu
    const std::vector<std::string> searchItems{"For a Sequence", "Flat file", "For GC rich regions",
                                               "For AT rich regions", "For Purine rich regions",
                                               "For Pyrimidine rich regions"};
    for (std::size_t i = 0; i < searchItems.size(); ++i) {
        EXPECT_NE(shots[3][2 + i].find(searchItems[i]), std::string::npos) << searchItems[i];
    }
}

// Checks that keys and clicks in the menus end in the right command number. The recorders keep the
// real dialogs from opening and using up the script.
TEST_F(AppFixture, MenuChoicesReachDispatch)
{
    useRecorder();
    struct Case {
        const char* name;
        std::vector<Event> input;
        std::vector<std::uint16_t> expected;
    };
    // Four steps up from New pass Exit, About and View a File and stop at Change Directory, 132;
    // the separator is never a stop. Left from File wraps round to the last menu, whose first item
    // is 126. The click at column 22 falls on Search, and row 4 is its third item, since the items
    // begin at row 2.
    const Case cases[] = {
        {"letter alone picks in an open menu", {Event::keyPress(kbAltE), Event::keyPress(charKey('d'))}, {107}},
        {"arrows and Enter", {Event::keyPress(kbAltS), Event::keyPress(kbDown), Event::keyPress(kbEnter)}, {101}},
        {"up wraps past the separator", {Event::keyPress(kbAltF), Event::keyPress(kbUp), Event::keyPress(kbUp),
                                         Event::keyPress(kbUp), Event::keyPress(kbUp), Event::keyPress(kbEnter)},
         {132}},
        {"View a File by its letter", {Event::keyPress(kbAltF), Event::keyPress(charKey('v'))}, {140}},
        {"left moves to the neighbouring menu", {Event::keyPress(kbAltF), Event::keyPress(kbLeft),
                                                 Event::keyPress(kbEnter)}, {126}},
        {"click on a title, then on an item", {Event::click({22, 0}), Event::click({22, 4})}, {118}},
        {"click elsewhere closes", {Event::click({3, 0}), Event::click({60, 15})}, {}},
        {"Esc closes", {Event::keyPress(kbAltT), Event::keyPress(kbEsc)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the application, so the list must be empty before each.
        ran.clear();
        for (const Event& e : c.input) {
            screen.pushEvent(e);
        }
        runToQuit();
        EXPECT_EQ(ran, c.expected);
    }
}

TEST_F(AppFixture, DownAndEnterOrF4ShowTheGeneOfTheChosenSlot)
{
    workspace::geneWorkspace.rawDataSequence.assign("acgtacgtacgtaaccggtt");
    // The first slot, FASTA, is chosen at the start, and Down moves on to Raw Data.
    screen.pushKeys({kbDown, kbEnter});  // Raw Data, shown
    screen.capture();
    screen.pushKeys({kbEsc, kbUp, kbF4});  // FASTA, empty: said so
    screen.capture();
    screen.pushKeys({kbEnter, kbAltX, charKey('y')});  // and discard the gene not saved
    // Called directly instead of through runToQuit, because the unsaved gene makes Alt-X ask and
    // the y has to follow it.
    application.run();
    EXPECT_FALSE(screen.ranDry());
    ASSERT_EQ(screen.captures().size(), 2u);
    const auto& shown = screen.captures()[0];
    // The 20 bases fit in one row: the number of the first base, then two blocks of ten.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& row) {
        return row.find("    1 acgtacgtac gtaaccggtt") != std::string::npos;
    }));
    EXPECT_EQ(testsupport::boxText(screen.captures()[1], " Information "), "The FASTA slot is empty.");
}

TEST_F(AppFixture, WaysToQuit)
{
    struct Case {
        const char* name;
        std::vector<Event> input;
    };
    // The status line is the last of 25 rows, row 24, and column 3 lies within its Alt-X. An open
    // menu must not swallow the key.
    const Case cases[] = {
        {"Alt-X", {Event::keyPress(kbAltX)}},
        {"File, Exit", {Event::keyPress(kbAltF), Event::keyPress(charKey('x'))}},
        {"a click on the status line's Alt-X", {Event::click({3, 24})}},
        {"Alt-X inside an open menu", {Event::keyPress(kbAltE), Event::keyPress(kbAltX)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Event& e : c.input) {
            screen.pushEvent(e);
        }
        application.run();
        EXPECT_FALSE(screen.ranDry());
        // Quitting must take exactly the steps given, with none left unread.
        EXPECT_EQ(screen.pendingSteps(), 0u);
    }
}

// Had Alt-X left the program from inside the dialog, the capture queued after it would not show
// the box. The Alt-X that runToQuit adds works again because Enter has closed the dialog by then.
TEST_F(AppFixture, StatusLineKeysDoNothingWhileADialogIsOpen)
{
    screen.pushKey(kbAltF);
    screen.pushKey(charKey('a'));  // About
    screen.pushKey(kbAltX);        // ignored inside the dialog
    screen.capture();
    screen.pushKey(kbEnter);
    runToQuit();
    ASSERT_EQ(screen.captures().size(), 1u);
    EXPECT_NE(screen.captures()[0][4].find("About Helixbench"), std::string::npos);
}

TEST_F(AppFixture, AboutBoxIsCentredWithItsTexts)
{
    // Both steps are queued first, since dispatchCommand does not return until the box is closed.
    screen.capture();
    screen.pushKey(kbEnter);
    Event e = Event::commandEvent(app::cmAbout);
    application.dispatchCommand(e);
    EXPECT_FALSE(screen.ranDry());
    const auto& rows = screen.captures().at(0);
    // 65 by 16 centred on the 80 by 23 desktop: columns 7..71, screen rows 4..19.
    EXPECT_EQ(cells(rows[4]).find(glyph::doubleTopLeft), 7u);
    EXPECT_EQ(cells(rows[19]).find(glyph::doubleBottomRight), 71u);
    EXPECT_NE(rows[4].find(" About Helixbench "), std::string::npos);
    // Counts rows from the top of the frame and leaves out the frame columns 7 and 71, which keeps
    // the 63 cells from 8 to 70.
    const auto interior = [&](int row) { return cells(rows[static_cast<std::size_t>(4 + row)]).substr(8, 63); };
    EXPECT_EQ(interior(1), std::u32string(63, U' '));
    EXPECT_EQ(interior(2).substr(0, 56), U"   This program enables molecular biologists to analyze ");
    EXPECT_EQ(interior(3).substr(0, 61), U"   DNA sequences using the computer.  It allows the molecular");
    EXPECT_EQ(interior(4).substr(0, 59), U"   biologist to perform many commonly used manipulations of");
    EXPECT_EQ(interior(5).substr(0, 16), U"   DNA and RNA. ");
    EXPECT_EQ(interior(7), std::u32string(63, U' '));
    EXPECT_EQ(cells(rows[4 + 13]).find(U"OK"), 7u + 27u + 3u);  // centred on the button's face
    // Closed again: nothing of it stays.
    application.redraw();
    EXPECT_EQ(screen.text().find("About"), std::string::npos);
}

TEST_F(AppFixture, FailingRoutineIsReportedAndTheProgramGoesOn)
{
    // Its one row has the number of New, so picking New in the menu reaches the routine that
    // throws. The exception must be caught around the routine and shown in a box, not end the main
    // loop.
    static const std::array<app::CommandEntry, 1> failing{
        {{app::cmNew, app::MenuTitle::file, "~N~ew", [](commands::Context&) { throw std::runtime_error("Cannot write /x: No space left on device"); }}}};
    application.setRoutines(failing);
    screen.pushKey(kbAltF);
    screen.pushKey(charKey('n'));
    screen.capture();
    screen.pushKey(kbEnter);
    // Ends by Alt-X only if the main loop still runs after the error box was closed.
    runToQuit();
    ASSERT_EQ(screen.captures().size(), 1u);
    // The rows are joined so that the check does not depend on where the box is drawn.
    const std::string all = [&] {
        std::string s;
        for (const auto& r : screen.captures()[0]) {
            s += r;
        }
        return s;
    }();
    EXPECT_NE(all.find("Error"), std::string::npos);
    EXPECT_NE(all.find("No space left"), std::string::npos);
}

TEST_F(AppFixture, ResizeRedrawsTheBars)
{
    // The bars must follow the new size: the status line moves from row 24 to row 29.
    screen.resize(100, 30);
    screen.capture();
    runToQuit();
    const auto& rows = screen.captures().at(0);
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_NE(rows[0].find("Translation"), std::string::npos);
    EXPECT_NE(rows[29].find("F10 Menu Bar"), std::string::npos);
}

TEST_F(AppFixture, MenuOnANarrowScreenMovesLeftToStayVisible)
{
    // The Translation title starts at column 40: on 40 columns its 20-cell box moves left to 20..39.
    screen.resize(40, 12);
    screen.pushKey(kbAltT);
    screen.capture();
    screen.pushKey(kbEsc);
    runToQuit();
    const auto& rows = screen.captures().at(0);
    // Row 2 is the first item of the open menu, so its two frame characters give the left and
    // right edge of the box.
    const std::u32string item = cells(rows[2]);
    EXPECT_NE(item.find(U"RNA to Protein"), std::u32string::npos);
    // Stops the test before cell 39 is read from a row that might be shorter.
    ASSERT_EQ(item.size(), 40u);
    EXPECT_EQ(item[20], glyph::vertical);
    EXPECT_EQ(item[39], glyph::vertical);
}

} // namespace
