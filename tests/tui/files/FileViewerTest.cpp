/*
 * Opens files written into a temporary directory in a FileViewer and compares the rows it draws
 * with the expected text. The earlier tests queue keys and captures on a headless screen and then
 * let Program::execView run them. The script must therefore be complete before that call and end
 * with a key that closes the viewer. The later tests run no event loop: they pass keys straight to
 * handleKey and draw the viewer on a canvas of their own after each step. Both ways cut off the
 * frame's side columns and trailing blanks, so expected rows are plain text.
 */
#include "tui/files/FileViewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/Gzip.h"
#include "tests/support/TemporaryDirectory.h"
#include "tui/Canvas.h"
#include "tui/HeadlessBackend.h"
#include "tui/Keys.h"
#include "tui/Program.h"

using namespace tui;
using tui::files::FileViewer;

namespace {

struct FileViewerTest : ::testing::Test {
    // The program owns the backend. `screen` below is only a reference into it, so it has to be
    // declared after `program`, because members are initialised in that order.
    Program program{std::make_unique<HeadlessBackend>(80, 25)};
    HeadlessBackend& screen = static_cast<HeadlessBackend&>(program.backend());
    testsupport::TemporaryDirectory scratch{"helix-viewer"};

    // The text of screen row `y` of a capture inside the viewer's frame, blanks at the end dropped.
    static std::string shownRow(const std::vector<std::string>& rows, int y)
    {
        // Decoded first, so that one index is one screen cell: an accented letter is two bytes in
        // UTF-8 but takes one cell.
        const std::u32string cells = decodeUtf8(rows.at(static_cast<std::size_t>(y)));
        std::string text;
        // Skips the first and last cell, which are the frame. Writing x + 1 < size() instead of x
        // < size() - 1 keeps an empty row from wrapping the unsigned size.
        for (std::size_t x = 1; x + 1 < cells.size(); ++x) {
            text += encodeUtf8(cells[x]);
        }
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
        // empty string.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    std::string numberedLines(int count)
    {
        std::string text;
        for (int i = 1; i <= count; ++i) {
            text += "line " + std::to_string(i) + "\r\n";
        }
        const std::string path = scratch.file("lines.txt");
        testsupport::writeBytes(path, text);
        return path;
    }
};

// On 80x25 the viewer fills the 23 desktop rows: its text rows are screen rows 2 to 22.
constexpr int firstTextRow = 2;
// Both ends count, so a page is 22 - 2 + 1 = 21 rows.
constexpr int lastTextRow = 22;

TEST_F(FileViewerTest, KeysAndTheWheelScrollByLinesAndPages)
{
    const std::string path = numberedLines(100);
    const Event wheelDown = Event::wheelTurn({10, 10}, 1);
    const Event wheelUp = Event::wheelTurn({10, 10}, -1);
    struct Row {
        const char* name;
        std::vector<Event> input;
        std::string top;
    };
    const auto key = Event::keyPress;
    const Row rows[] = {
        {"opens at the top", {}, "line 1"},
        {"Down", {key(kbDown)}, "line 2"},
        {"Up at the top stays", {key(kbUp)}, "line 1"},
        {"Down, Down, Up", {key(kbDown), key(kbDown), key(kbUp)}, "line 2"},
        {"PgDn moves a page of 21 rows", {key(kbPgDn)}, "line 22"},
        {"PgDn twice, PgUp", {key(kbPgDn), key(kbPgDn), key(kbPgUp)}, "line 22"},
        {"End shows the last page", {key(kbEnd)}, "line 80"},
        {"Down past the end stays", {key(kbEnd), key(kbDown)}, "line 80"},
        {"PgDn stops at the last page", std::vector<Event>(10, key(kbPgDn)), "line 80"},
        {"Home after End", {key(kbEnd), key(kbHome)}, "line 1"},
        {"the wheel towards the user: three lines", {wheelDown}, "line 4"},
        {"the wheel back", {wheelDown, wheelDown, wheelUp}, "line 4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new viewer for each row, so that no scroll position carries over from the row before.
        FileViewer viewer(path);
        ASSERT_TRUE(viewer.isOpen());
        for (const Event& e : row.input) {
            screen.pushEvent(e);
        }
        // Queued after the input and before Esc, so the picture is taken when the scrolling is
        // done and the viewer is still open.
        screen.capture();
        screen.pushKey(kbEsc);
        EXPECT_EQ(program.execView(viewer), cmCancel);
        // Steps left over would mean that the viewer closed before it reached the end of the
        // script.
        EXPECT_EQ(screen.pendingSteps(), 0u);
        // Captures pile up over the rows of the table, so the last one belongs to this row.
        const auto& shot = screen.captures().back();
        EXPECT_EQ(shownRow(shot, firstTextRow), row.top);
        EXPECT_NE(shot[1].find(" " + path + " "), std::string::npos);  // the title names the file
    }
    // A dry script would mean that some viewer asked for more input after Esc instead of closing.
    EXPECT_FALSE(screen.ranDry());
}

// Scrolling up has to cut a long line at the same places as scrolling down. Pieces counted back
// from the end of the line would start at letter 10000 - 4096 = 5904, a 'b', where the last piece
// must start at letter 8192 with 'c'.
TEST_F(FileViewerTest, ALongLineIsShownInTheSamePiecesScrollingDownAndUp)
{
    // A line of 10000 letters in pieces of 4096: a..., b..., c...
    std::string longLine;
    // The division gives 0 for the first 4096 letters, 1 for the next 4096 and 2 for the last
    // 1808.
    for (std::size_t k = 0; k < 10000; ++k) {
        longLine += static_cast<char>('a' + k / FileViewer::maxLineBytes);
    }
    // The file takes 1 + 3 + 30 = 34 rows, so its last page starts at row 14 and the five Down
    // keys are not stopped by the end.
    std::string text = "first\r\n" + longLine + "\r\n";
    for (int i = 1; i <= 30; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    const std::string path = scratch.file("long.txt");
    testsupport::writeBytes(path, text);
    // Each piece shows only its first 78 letters, the 80 columns less the two of the frame.
    const std::vector<std::string> tops{"first", std::string(78, 'a'), std::string(78, 'b'), std::string(78, 'c'),
                                        "line 1"};
    FileViewer viewer(path);
    for (std::size_t i = 0; i < tops.size(); ++i) {
        screen.capture();
        screen.pushKey(kbDown);
    }
    for (std::size_t i = 0; i < tops.size(); ++i) {
        screen.pushKey(kbUp);
        screen.capture();
    }
    screen.pushKey(kbEsc);
    program.execView(viewer);
    EXPECT_FALSE(screen.ranDry());
    const auto& shots = screen.captures();
    // An ASSERT, because the loop below indexes both halves of the captures and must not run with
    // fewer.
    ASSERT_EQ(shots.size(), 2 * tops.size());
    for (std::size_t i = 0; i < tops.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shownRow(shots[i], firstTextRow), tops[i]);
        // Going up from one row below "line 1" passes the same rows in the opposite order.
        const std::size_t up = tops.size() + i;
        EXPECT_EQ(shownRow(shots[up], firstTextRow), tops[tops.size() - 1 - i]);
    }
}

TEST_F(FileViewerTest, F3ClosesItToo)
{
    FileViewer viewer(numberedLines(3));
    screen.pushKey(kbF3);
    EXPECT_EQ(program.execView(viewer), cmCancel);
    EXPECT_FALSE(screen.ranDry());
}

TEST_F(FileViewerTest, ShowsTabsControlBytesAndLineEnds)
{
    const std::string path = scratch.file("mixed.txt");
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
    // and 'd' is one.
    testsupport::writeBytes(path, "a\tb\r\nc\x01" "d\r\n\xc3\xa9t\xc3\xa9\nno end");
    FileViewer viewer(path);
    screen.capture();
    screen.pushKey(kbEsc);
    program.execView(viewer);
    const auto& shot = screen.captures().at(0);
    // The tab fills up to column 8: one letter, seven blanks, then "b".
    EXPECT_EQ(shownRow(shot, 2), "a       b");
    EXPECT_EQ(shownRow(shot, 3), "c.d");
    EXPECT_EQ(shownRow(shot, 4), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(shownRow(shot, 5), "no end");
    // A last line without a line end is shown, and no further text comes after it.
    EXPECT_EQ(shownRow(shot, 6), "");
    // Screen row 23 is the viewer's bottom frame. The whole file fits on the page, so it says 100%
    // without any scrolling.
    EXPECT_NE(shot[23].find(" 100% "), std::string::npos);
}

TEST_F(FileViewerTest, AGigabyteFileOpensWithoutBeingReadWhole)
{
    // Sparse: a first line, a gigabyte of zero bytes, two last lines.
    const std::string path = scratch.file("big.txt");
    testsupport::writeBytes(path, "the first line\r\n");
    // The leading line feed ends the run of zeros, so that "last but one" starts a line of its
    // own.
    const std::string tail = "\nlast but one\r\nlast line\r\n";
    constexpr std::uintmax_t gigabyte = std::uintmax_t{1} << 30;
    // Growing a file this way fills it with zero bytes. It stops short by the length of the tail,
    // so that appending the tail gives exactly a gigabyte.
    std::filesystem::resize_file(path, gigabyte - tail.size());
    {
        // The inner block closes the stream, and so flushes it, before the size is checked and the
        // viewer opens the file.
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << tail;
    }
    ASSERT_EQ(std::filesystem::file_size(path), gigabyte);

    FileViewer viewer(path);
    ASSERT_TRUE(viewer.isOpen());
    screen.capture();
    screen.pushKey(kbEnd);
    screen.capture();
    // Only two lines follow the zeros, so paging back has to find row starts within a run that
    // holds no line end.
    screen.pushKey(kbPgUp);
    screen.pushKey(kbHome);
    screen.capture();
    screen.pushKey(kbEsc);
    program.execView(viewer);
    EXPECT_FALSE(screen.ranDry());
    const auto& top = screen.captures().at(0);
    const auto& end = screen.captures().at(1);
    EXPECT_EQ(shownRow(top, firstTextRow), "the first line");
    EXPECT_EQ(shownRow(top, firstTextRow + 1), std::string(78, '.'));  // zero bytes show as dots
    EXPECT_NE(top[23].find(" 0% "), std::string::npos);
    EXPECT_EQ(shownRow(end, lastTextRow - 1), "last but one");
    EXPECT_EQ(shownRow(end, lastTextRow), "last line");
    EXPECT_NE(end[23].find(" 100% "), std::string::npos);
    EXPECT_EQ(shownRow(screen.captures().at(2), firstTextRow), "the first line");
    // What was shown and what was looked at to find line starts: far below the file's size.
    EXPECT_LT(viewer.bytesRead(), std::uint64_t{4} << 20);
}

TEST_F(FileViewerTest, WhatIsNoReadableRegularFileIsRefusedAtOnce)
{
    const std::string fifo = scratch.file("pipe");
    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a viewer
    // that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        const char* name;
        std::string path;
        int error;       // errno, or 0 for a path that is no regular file
        unsigned type;   // S_IFMT of that path
    };
    const Row rows[] = {
        {"missing", scratch.file("absent.txt"), ENOENT, 0},
        {"a directory", scratch.path().string(), 0, S_IFDIR},
        {"a FIFO with no writer", fifo, 0, S_IFIFO},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FileViewer viewer(row.path);
        EXPECT_FALSE(viewer.isOpen());
        EXPECT_EQ(viewer.openError(), row.error);
        // Only a path that exists has a type to compare; for the missing one `type` is just a
        // filler.
        if (row.error == 0) {
            EXPECT_EQ(viewer.fileMode() & S_IFMT, row.type);
        }
    }
}

// The viewer drawn on its own 80 by 23 canvas: its text rows (1 to 21), as
// shownRow gives them, and the bottom frame's row last.
std::vector<std::string> drawn(FileViewer& viewer)
{
    // The same size as the viewer has on the desktop, so a page is 21 rows here too.
    Canvas canvas(80, 23);
    viewer.setBounds({0, 0, 80, 23});
    DrawContext context(canvas, {0, 0}, {0, 0, 80, 23});
    viewer.draw(context);
    std::vector<std::string> rows;
    for (int y = 0; y < 23; ++y) {
        rows.push_back(canvas.rowText(y));
    }
    std::vector<std::string> text;
    for (int y = 1; y <= 21; ++y) {
        const std::u32string cells = decodeUtf8(rows[static_cast<std::size_t>(y)]);
        std::string t;
        for (std::size_t x = 1; x + 1 < cells.size(); ++x) {
            t += encodeUtf8(cells[x]);
        }
        text.push_back(t.substr(0, t.find_last_not_of(' ') + 1));
    }
    // Lands at index 21, after text rows 0 to 20, and keeps its frame characters. Tests look there
    // for messages.
    text.push_back(rows[22]);
    return text;
}

Event key(KeyCode code)
{
    return Event::keyPress(code);
}

TEST_F(FileViewerTest, EveryLineEndMakesALineAndUpWalksBackOverEach)
{
    // LF, CR LF and a CR alone (an old Mac file), mixed, and a file of CRs only.
    const std::string path = scratch.file("ends.txt");
    testsupport::writeBytes(path, "one\rtwo\r\nthree\nfour\r\rsix\r");
    FileViewer viewer(path);
    // CR LF counts as one end, or a blank row would follow "two". The two CRs after "four" are two
    // ends and give the empty fifth line. The last entry is the blank row below the text.
    const std::vector<std::string> lines{"one", "two", "three", "four", "", "six", ""};
    std::vector<std::string> rows = drawn(viewer);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(rows[i], lines[i]) << i;
    }
    // Up from the end walks back one line at a time.
    viewer.handleKey(key(kbEnd));
    EXPECT_EQ(drawn(viewer)[0], "one");  // the whole file fits a page
    const std::string crOnly = scratch.file("mac.txt");
    std::string text;
    for (int i = 1; i <= 40; ++i) {
        text += "row " + std::to_string(i) + "\r";
    }
    testsupport::writeBytes(crOnly, text);
    FileViewer mac(crOnly);
    rows = drawn(mac);
    EXPECT_EQ(rows[0], "row 1");
    EXPECT_EQ(rows[20], "row 21");
    // With 40 lines the last page starts at 40 - 21 + 1 = 20, so the Up that follows brings row 19
    // to the top.
    mac.handleKey(key(kbEnd));
    rows = drawn(mac);
    EXPECT_EQ(rows[20], "row 40");
    mac.handleKey(key(kbUp));
    EXPECT_EQ(drawn(mac)[0], "row 19");
}

TEST_F(FileViewerTest, AFileThatShrinksBringsTheViewBackWithinIt)
{
    const std::string path = numberedLines(100);
    FileViewer viewer(path);
    viewer.handleKey(key(kbEnd));
    EXPECT_EQ(drawn(viewer)[20], "line 100");
    testsupport::writeBytes(path, "line 1\r\nline 2\r\nline 3\r\n");  // cut short in place
    // No key comes between the cut and this call, so drawing alone has to notice the new size and
    // move the top back.
    std::vector<std::string> rows = drawn(viewer);
    EXPECT_EQ(rows[0], "line 1");
    EXPECT_EQ(rows[2], "line 3");
    EXPECT_LT(viewer.topOffset(), 24u);
    viewer.handleKey(key(kbDown));  // nothing more below
    EXPECT_EQ(drawn(viewer)[0], "line 1");
}

TEST_F(FileViewerTest, FindsTextAndTheNextPlaceRoundToTheTop)
{
    const std::string path = numberedLines(100);
    FileViewer viewer(path);
    std::vector<std::string> asked{"LINE 5", "nothing like it"};
    // Each '/' takes the next answer from `asked`. There must be one for every press, since
    // front() on an empty vector is undefined.
    viewer.setTextPrompt([&]() -> std::optional<std::string> {
        const std::string next = asked.front();
        asked.erase(asked.begin());
        return next;
    });
    // The text asked for is in capitals and the file's is not, so this also checks that case is
    // ignored.
    viewer.handleKey(key(charKey('/')));
    EXPECT_EQ(viewer.matchOffset(), std::optional<std::uint64_t>{4 * 8});  // line 5 starts after four lines of 8 bytes
    EXPECT_EQ(drawn(viewer)[0], "line 5");
    viewer.handleKey(key(charKey('n')));
    EXPECT_EQ(drawn(viewer)[0], "line 50");
    for (int i = 51; i <= 59; ++i) {
        viewer.handleKey(key(charKey('n')));
    }
    EXPECT_EQ(drawn(viewer)[0], "line 59");
    viewer.handleKey(key(charKey('n')));
    const std::vector<std::string> rows = drawn(viewer);
    EXPECT_EQ(rows[0], "line 5");
    EXPECT_NE(rows[21].find("From the top"), std::string::npos);
    viewer.handleKey(key(charKey('/')));
    // A search that fails also clears the match left by the one before.
    EXPECT_FALSE(viewer.matchOffset());
    EXPECT_NE(drawn(viewer)[21].find("Not found"), std::string::npos);
}

TEST_F(FileViewerTest, LineNumbersOnTheKeyL)
{
    std::string text;
    for (int i = 1; i <= 30; ++i) {
        text += i == 3 ? std::string(5000, 'x') + "\n" : "line " + std::to_string(i) + "\n";
    }
    const std::string path = scratch.file("numbered.txt");
    testsupport::writeBytes(path, text);
    FileViewer viewer(path);
    viewer.handleKey(key(charKey('l')));
    std::vector<std::string> rows = drawn(viewer);
    // The number is set to the right in six columns with a blank after it, so the text starts at
    // column 7.
    EXPECT_EQ(rows[0], "     1 line 1");
    EXPECT_EQ(rows[2].substr(0, 9), "     3 xx");
    EXPECT_EQ(rows[3].substr(0, 9), "       xx");  // the rest of line 3: no number of its own
    EXPECT_EQ(rows[4], "     4 line 4");
    viewer.handleKey(key(kbEnd));
    rows = drawn(viewer);
    EXPECT_EQ(rows[20], "    30 line 30");
    viewer.handleKey(key(kbUp));
    EXPECT_EQ(drawn(viewer)[20], "    29 line 29");
    viewer.handleKey(key(charKey('l')));
    // Switching the numbers off leaves the scroll position as it was.
    EXPECT_EQ(drawn(viewer)[20], "line 29");
}

TEST_F(FileViewerTest, AGzipFileIsShownDecompressedAndDamageIsSaid)
{
    const std::string path = scratch.file("lines.txt.gz");
    testsupport::writeBytes(path, testsupport::gzipMember("first\nsecond\n"));
    FileViewer viewer(path);
    ASSERT_TRUE(viewer.isOpen());
    EXPECT_TRUE(viewer.compressed());
    const std::vector<std::string> rows = drawn(viewer);
    EXPECT_EQ(rows[0], "first");
    EXPECT_EQ(rows[1], "second");

    std::string broken = testsupport::gzipMember(std::string(1000, 'a'));
    // A gzip member ends in 8 bytes of check sum and length. Cutting 6 leaves the packed data
    // whole, so the damage shows only at that trailer.
    broken.resize(broken.size() - 6);
    const std::string cut = scratch.file("cut.gz");
    testsupport::writeBytes(cut, broken);
    const FileViewer damaged(cut);
    // A damaged file is not shown in part: the viewer stays closed and damage() holds a text.
    EXPECT_FALSE(damaged.isOpen());
    EXPECT_FALSE(damaged.damage().empty());
}

} // namespace
