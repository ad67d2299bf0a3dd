/*
 * Runs the file prompts and the picker behind them against real files under root, which is also
 * the current directory, with keys and clicks scripted on a headless screen. A test makes its
 * files, queues steps, then calls chooseResultFile(), which returns when the prompt ends and
 * leaves the chosen name in chosenFile. Captures pile up over the prompts of one test, so later
 * checks use higher indexes. The Open and Save prompts share one history of names. Checks of
 * pendingSteps() and ranDry() make sure that a script is used up exactly.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "dialogs/SharedDialogs.h"
#include "tests/support/DialogsFixture.h"
#include "tui/Keys.h"
#include "tui/files/FilePicker.h"
#include "tui/files/NameHistory.h"
#include "tui/files/PathNames.h"

using namespace tui;

namespace {

// Adds a wrapper around dialogs::chooseResultFile that splits its optional into a yes or no and a
// name, so that both can be checked after each prompt.
struct FilePromptTest : DialogsFixture {
    // The file the last prompt chose ("" for none).
    std::string chosenFile;

    bool chooseResultFile(dialogs::FileUse use)
    {
        const std::optional<std::string> path = dialogs::chooseResultFile(program, use);
        // Overwritten on every call, so a cancelled prompt clears the name of an earlier one.
        chosenFile = path.value_or("");
        return path.has_value();
    }
};

// A typed name and Enter in the Open dialog: which full name comes back.
TEST_F(FilePromptTest, OpenFormsTheFullNameFromTheTypedText)
{
    writeFile(root / "gene.txt");
    writeFile(root / "notes.dat");
    writeFile(root / "sub" / "gene.txt");
    writeFile(root / "sub" / "inner" / "x.txt");
    struct Row {
        const char* name;
        std::string typed;
        std::string expected;  // relative to root; "" for none chosen
    };
    // The dots are worked out step by step: ./sub/inner, up twice to root, then sub, a dot that
    // changes nothing, and gene.txt. The extension is added only where the typed name has none, so
    // notes.dat stays as it is.
    const Row rows[] = {
        {"extension added", "gene", "gene.txt"},
        {"blanks trimmed", "   gene.txt  ", "gene.txt"},
        {"own extension kept", "notes.dat", "notes.dat"},
        {"relative path", "sub/gene", "sub/gene.txt"},
        {"dot and dotdot resolved", "./sub/inner/../../sub/./gene.txt", "sub/gene.txt"},
        {"absolute path", (root / "sub" / "inner" / "x").string(), "sub/inner/x.txt"},
        {"missing file", "absent", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        screen.typeText(row.typed);
        screen.pushKey(kbEnter);
        // A missing file ends the prompt once its message is closed, so a single extra Enter is
        // enough and no Esc is queued.
        if (row.expected.empty()) {
            screen.pushKey(kbEnter);  // the message box
        }
        EXPECT_EQ(chooseResultFile(dialogs::FileUse::Read), !row.expected.empty());
        EXPECT_EQ(screen.pendingSteps(), 0u);
        // Kept apart because root / "" would give root with a slash at its end, not an empty
        // string.
        const std::string want = row.expected.empty() ? std::string() : (root / row.expected).string();
        EXPECT_EQ(chosenFile, want);
    }
    EXPECT_FALSE(screen.ranDry());
}

TEST_F(FilePromptTest, OpenOfAMissingFileShowsItsFullName)
{
    screen.typeText("absent");
    screen.pushKey(kbEnter);
    // Between the two Enters: the first brings up the message, the second closes it.
    screen.capture();
    screen.pushKey(kbEnter);
    EXPECT_FALSE(chooseResultFile(dialogs::FileUse::Read));
    EXPECT_FALSE(screen.ranDry());
    const auto& rows = screen.captures().at(0);
    EXPECT_TRUE(shows(rows, " Error "));
    // The message names the file with its directory and the added extension, not the text as
    // typed.
    EXPECT_NE(boxText(rows).find("Cannot find file(" + (root / "absent.txt").string() + ")."), std::string::npos);
    EXPECT_EQ(chosenFile, "");
}

TEST_F(FilePromptTest, SaveTakesAMissingFileAndRefusesAMissingDirectory)
{
    // The content is compared at the end, to show that answering the question never touches the
    // file.
    writeFile(root / "old.txt", "keep");
    screen.typeText("new");
    screen.pushKey(kbEnter);
    EXPECT_TRUE(chooseResultFile(dialogs::FileUse::Write));
    EXPECT_EQ(chosenFile, (root / "new.txt").string());
    // The prompt only hands back a name; it does not create the file.
    EXPECT_FALSE(std::filesystem::exists(root / "new.txt"));

    // An existing file: asked first. Enter answers No and the Save dialog comes back; Yes takes the name.
    screen.typeText("old");
    screen.pushKey(kbEnter);
    // Captures in this test: 0 is the question, 1 the Save dialog after No, 2 the message about
    // the directory, 3 the dialog after it.
    screen.capture();
    screen.pushKey(kbEnter);
    screen.capture();
    screen.typeText("old");
    screen.pushKey(kbEnter);
    screen.pushKey(charKey('y'));
    EXPECT_TRUE(chooseResultFile(dialogs::FileUse::Write));
    EXPECT_EQ(chosenFile, (root / "old.txt").string());
    // Compared without blanks, so it does not matter where the box wraps its text. The question
    // gives the bare file name, while chosenFile holds the full one.
    EXPECT_EQ(testsupport::boxTextWithoutBlanks(screen.captures().at(0), " Confirm "), "old.txtalreadyexists.Replaceit?");
    EXPECT_TRUE(shows(screen.captures().at(1), "Save File"));
    EXPECT_FALSE(shows(screen.captures().at(1), " Confirm "));
    // Cancel in the Save dialog after No: no file chosen.
    screen.typeText("old");
    screen.pushKey(kbEnter);
    screen.pushKey(charKey('n'));
    screen.pushKey(kbEsc);
    EXPECT_FALSE(chooseResultFile(dialogs::FileUse::Write));
    EXPECT_EQ(testsupport::readBytes(root / "old.txt"), "keep");

    // A missing directory: a message, the dialog stays open, then a good name.
    screen.typeText("nodir/out");
    screen.pushKey(kbEnter);
    screen.capture();
    screen.pushKey(kbEnter);  // the message box
    screen.capture();
    // Unlike Open with a missing file, the same prompt goes on after the message and takes a
    // second name.
    screen.typeText("out");
    screen.pushKey(kbEnter);
    EXPECT_TRUE(chooseResultFile(dialogs::FileUse::Write));
    EXPECT_FALSE(screen.ranDry());
    EXPECT_TRUE(shows(screen.captures().at(2), "Cannot find directory"));
    EXPECT_TRUE(shows(screen.captures().at(3), "Save File"));
    EXPECT_EQ(chosenFile, (root / "out.txt").string());
}

// The current directory removed from outside: the Open and Save dialogs say so
// as they open and list the nearest directory above it, where a relative name
// is then taken, never the root.
TEST_F(FilePromptTest, ALostCurrentDirectoryIsSaidAndTheNearestOneAboveIsShown)
{
    namespace fs = std::filesystem;
    writeFile(root / "marker.txt");
    struct Row {
        dialogs::FileUse use;
        const char* title;
        const char* typed;
        fs::path chosen;
    };
    const Row rows[] = {
        {dialogs::FileUse::Read, " Open File ", "marker", root / "marker.txt"},
        {dialogs::FileUse::Write, " Save File ", "result", root / "result.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        // Made anew for each row, since the row before removed the whole of work.
        fs::create_directories(root / "work" / "gone");
        // Must come before the removal, as a directory that is gone cannot be entered.
        testsupport::CurrentDirectory inside(root / "work" / "gone");
        // Removes work along with gone, so the nearest directory left above is root.
        fs::remove_all(root / "work");
        screen.capture();  // the message box over the dialog
        screen.pushKey(kbEnter);
        screen.capture();  // the dialog
        screen.typeText(row.typed);
        screen.pushKey(kbEnter);
        EXPECT_TRUE(chooseResultFile(row.use));
        EXPECT_EQ(screen.pendingSteps(), 0u);
        EXPECT_EQ(chosenFile, row.chosen.string());
        const auto& all = screen.captures();
        // Each row adds two captures, giving 2 and then 4; an odd number would mean that the pair
        // taken below is not one row's message and dialog.
        ASSERT_EQ(all.size() % 2, 0u);
        // The last two belong to this row: first the message over the dialog, then the dialog
        // alone.
        const std::vector<std::vector<std::string>> caps(all.end() - 2, all.end());
        EXPECT_EQ(testsupport::boxTextWithoutBlanks(caps[0], " Warning "),
                  testsupport::withoutBlanks("The current directory no longer exists: " +
                                             (root / "work" / "gone").string() + "Shown instead: " + root.string()));
        EXPECT_TRUE(shows(caps[0], row.title));
        EXPECT_TRUE(shows(caps[1], "Shown instead of the current directory, which is lost."));
        EXPECT_TRUE(shows(caps[1], (root / "*.txt").string()));
        EXPECT_TRUE(shows(caps[1], "marker.txt"));
        // This entry would show if the list had fallen back to the top of the file system.
        EXPECT_FALSE(shows(caps[1], "proc/"));
    }
    EXPECT_FALSE(screen.ranDry());
}

TEST_F(FilePromptTest, CancelLeavesTheNameBlankAfterAnEarlierChoice)
{
    writeFile(root / "gene.txt");
    screen.typeText("gene");
    screen.pushKey(kbEnter);
    // ASSERT, because the blank names checked below prove something only if a name was chosen
    // first.
    ASSERT_TRUE(chooseResultFile(dialogs::FileUse::Read));
    for (auto use : {dialogs::FileUse::Read, dialogs::FileUse::Write}) {
        screen.pushKey(kbEsc);
        EXPECT_FALSE(chooseResultFile(use));
        EXPECT_EQ(chosenFile, "");
    }
    EXPECT_FALSE(screen.ranDry());
}

// Screen cells of the centred 64 by 20 file dialog on the 80 by 25 screen.
constexpr int dialogLeft = 8;
// On the 23 row desktop the dialog leaves (23 - 20) / 2 = 1 row above it, plus 1 for the screen
// row above the desktop.
constexpr int dialogTop = 2;
constexpr int listRow0 = dialogTop + 6;  // the list's first row on the screen
// A column inside the entries, used where a test clicks on one; the row decides which.
constexpr int listColumn = dialogLeft + 5;

TEST_F(FilePromptTest, ListsDirectoriesAndMatchingFilesSorted)
{
    writeFile(root / "b.txt");
    // Five bytes, for the size shown further down; the capitals check that the pattern ignores
    // case.
    writeFile(root / "A.TXT", "12345");
    writeFile(root / "c.dat");
    writeFile(root / ".hidden.txt");
    std::filesystem::create_directories(root / "zdir");
    std::filesystem::create_directories(root / "adir");
    // A name that fits the pattern but is no regular file, so it must not be listed.
    ASSERT_EQ(::mkfifo((root / "pipe.txt").c_str(), 0600), 0);
    std::filesystem::create_symlink(root / "b.txt", root / "link.txt");

    files::FilePicker picker(program, "*.txt", "Open File", "~N~ame", "~O~pen", files::FilePickerUse::Open, 2);
    EXPECT_EQ(picker.directory(), root.string());
    std::vector<std::string> labels;
    for (const auto& e : picker.entries()) {
        labels.push_back(files::entryLabel(e));
    }
    // Directories come before files, with the way up first, and each group is sorted. The hidden
    // file, c.dat and the fifo are left out, while the link is listed because it leads to a
    // regular file.
    EXPECT_EQ(labels, (std::vector<std::string>{"../", "adir/", "zdir/", "A.TXT", "b.txt", "link.txt"}));
    EXPECT_EQ(picker.nameField().text(), "*.txt");

    // On screen: the name field focused with the wildcard, the directory shown,
    // and the size of the file under the cursor once the cursor is on it.
    screen.capture();
    // Tab goes from the name field to the list, whose cursor starts on ../; three Downs pass adir/
    // and zdir/ and reach A.TXT.
    screen.pushKeys({kbTab, kbDown, kbDown, kbDown});
    screen.capture();
    screen.pushKey(kbEsc);
    EXPECT_EQ(program.execView(picker), cmCancel);
    const auto& before = screen.captures().at(0);
    EXPECT_TRUE(shows(before, " Open File "));
    EXPECT_TRUE(shows(before, (root / "*.txt").string()));
    EXPECT_NE(before[dialogTop + 3].find("*.txt"), std::string::npos);
    EXPECT_NE(before[listRow0].find("../"), std::string::npos);
    EXPECT_NE(before[listRow0 + 3].find("A.TXT"), std::string::npos);
    const auto& after = screen.captures().at(1);
    EXPECT_TRUE(shows(after, "A.TXT  5 bytes  "));
    // Moving the cursor onto a file also writes its name into the field, in place of the wildcard.
    EXPECT_NE(after[dialogTop + 3].find("A.TXT"), std::string::npos);
}

TEST_F(FilePromptTest, OpenAfterMovingIntoAnotherDirectoryNamesTheFileThere)
{
    // The same file name exists at all three levels, so a prompt that looked in the wrong
    // directory would still find a file, and only the full name would give it away.
    writeFile(root / "gene.txt", "cwd");
    writeFile(root / "sub" / "gene.txt", "sub");
    writeFile(root / "sub" / "deeper" / "gene.txt", "deeper");
    struct Row {
        const char* name;
        // Only queues steps; the prompt opened afterwards reads them.
        std::function<void()> script;
        std::string expected;
    };
    const Row rows[] = {
        {"list: Enter on a directory, then on the file",
         [&] { screen.pushKeys({kbTab, kbDown, kbEnter, kbDown, kbDown, kbEnter}); },  // ../ sub/ -> ../ deeper/ gene.txt
         "sub/gene.txt"},
        {"typed directory, then a typed name",
         [&] {
             // Enter on a directory name moves the list there instead of ending the prompt, so the
             // next name is taken relative to it.
             screen.typeText("sub/deeper");
             screen.pushKey(kbEnter);
             screen.typeText("gene");
             screen.pushKey(kbEnter);
         },
         "sub/deeper/gene.txt"},
        {"typed absolute directory, then a double click on the file",
         [&] {
             // The blanks at the end are trimmed from a directory name too.
             screen.typeText((root / "sub").string() + "  ");
             screen.pushKey(kbEnter);
             // The third entry: screen row 8 + 2 = 10.
             screen.doubleClick(listColumn, listRow0 + 2);  // ../ deeper/ gene.txt
         },
         "sub/gene.txt"},
        {"typed pattern dir/*.txt moves and keeps listing",
         [&] {
             // A pattern with a directory in front moves there as well, so the name typed next
             // starts from sub: up to root, then down through sub/deeper.
             screen.typeText("sub/*.txt");
             screen.pushKey(kbEnter);
             screen.typeText("../sub/deeper/gene");
             screen.pushKey(kbEnter);
         },
         "sub/deeper/gene.txt"},
        {"cursor onto a file fills the name field, Open button confirms",
         [&] {
             // No Enter on the file itself: the second Down after entering sub puts gene.txt into
             // the name field, and Alt-O presses the Open button.
             screen.pushKeys({kbTab, kbDown, kbEnter, kbDown, kbDown, altKey('o')});
         },
         "sub/gene.txt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.script();
        EXPECT_TRUE(chooseResultFile(dialogs::FileUse::Read));
        EXPECT_EQ(screen.pendingSteps(), 0u);
        EXPECT_EQ(chosenFile, (root / row.expected).string());
        // The process's current directory is left alone.
        EXPECT_EQ(std::filesystem::current_path(), root);
    }
    EXPECT_FALSE(screen.ranDry());
}

TEST_F(FilePromptTest, HistoryListsConfirmedNamesNewestFirstSharedByBothPrompts)
{
    writeFile(root / "one.txt");
    writeFile(root / "two.txt");
    screen.typeText("one");
    screen.pushKey(kbEnter);
    ASSERT_TRUE(chooseResultFile(dialogs::FileUse::Read));
    screen.typeText("two");
    screen.pushKey(kbEnter);
    screen.pushKey(charKey('y'));  // two.txt exists: replace it
    ASSERT_TRUE(chooseResultFile(dialogs::FileUse::Write));
    // Full names are kept, not the text as typed, and the Save prompt's name stands before the
    // older one from Open.
    EXPECT_EQ(files::recalledNames(2),
              (std::vector<std::string>{(root / "two.txt").string(), (root / "one.txt").string()}));

    // Down opens the list (newest first); picking the second puts it in the field.
    screen.pushKey(kbDown);
    screen.capture();
    // The list opens with its cursor on the newest entry, so one Down reaches one.txt. This Enter
    // only fills the field; the one after the capture confirms it.
    screen.pushKeys({kbDown, kbEnter});
    screen.capture();
    screen.pushKey(kbEnter);
    // Choosing one.txt again moves it to the front of the history, which the click further down
    // relies on.
    ASSERT_TRUE(chooseResultFile(dialogs::FileUse::Read));
    EXPECT_EQ(chosenFile, (root / "one.txt").string());
    const auto& open = screen.captures().at(0);
    // Finds the first screen row with each name; the newest must be on the higher one.
    const auto newest = std::find_if(open.begin(), open.end(), [&](auto& r) { return r.find("two.txt") != r.npos; });
    const auto older = std::find_if(open.begin(), open.end(), [&](auto& r) { return r.find("one.txt") != r.npos; });
    ASSERT_NE(newest, open.end());
    ASSERT_NE(older, open.end());
    EXPECT_LT(newest - open.begin(), older - open.begin());
    EXPECT_NE(screen.captures().at(1)[dialogTop + 3].find((root / "one.txt").string()), std::string::npos);

    // A click on the mark at the field's right end; Esc leaves the field as it was.
    screen.click(dialogLeft + 59, dialogTop + 3);
    screen.pushKey(kbEnter);  // picks the newest
    // The Enter before only picks from the list; this one confirms the field and brings up the
    // question.
    screen.pushKey(kbEnter);
    screen.pushKey(charKey('y'));  // one.txt exists: replace it
    ASSERT_TRUE(chooseResultFile(dialogs::FileUse::Write));
    EXPECT_EQ(chosenFile, (root / "one.txt").string());  // now the newest entry
    EXPECT_FALSE(screen.ranDry());
}

TEST_F(FilePromptTest, FullNamesLongerThan79CharactersWorkAndPastThePathLimitAreRefused)
{
    // A directory chain that makes the full name about 200 characters long.
    std::filesystem::path deep = root;
    for (int i = 0; i < 8; ++i) {
        // Each part adds 31 characters with its slash, 248 over the eight rounds.
        deep /= "a-rather-long-directory-name-" + std::to_string(i);
    }
    writeFile(deep / "gene.txt", "deep");
    // The same file name directly under root, so a prompt that lost the long directory would
    // return a different full name.
    writeFile(root / "gene.txt", "short");
    const std::string full = (deep / "gene.txt").string();
    ASSERT_GT(full.size(), 200u);
    screen.typeText(full);
    screen.pushKey(kbEnter);
    EXPECT_TRUE(chooseResultFile(dialogs::FileUse::Read));
    EXPECT_EQ(chosenFile, full);

    // A name of 4096 characters: a message, the dialog stays open, Esc cancels.
    const std::string tooLong = "/" + std::string(4095, 'x');
    screen.typeText(tooLong.substr(0, 4095));
    screen.typeText("y");  // the field itself takes no more than 4095
    screen.pushKey(kbEnter);
    screen.capture();
    screen.pushKey(kbEnter);
    // The directory part has 35 characters and the rest 4060, which is exactly the 4095 the field
    // takes. Only with the current directory put in front does the name pass the limit.
    screen.typeText("relative-name-that-makes-it-longer/" + std::string(4060, 'z'));
    screen.pushKey(kbEnter);
    screen.capture();
    // Enter closes the message and Esc the dialog, which has stayed open after both refusals.
    screen.pushKeys({kbEnter, kbEsc});
    EXPECT_FALSE(chooseResultFile(dialogs::FileUse::Write));
    EXPECT_FALSE(screen.ranDry());
    EXPECT_NE(boxText(screen.captures().at(1)).find("longer than 4095"), std::string::npos);
    EXPECT_EQ(chosenFile, "");
}

TEST_F(FilePromptTest, FileExistsOnlyForRegularFiles)
{
    writeFile(root / "plain.txt");
    std::filesystem::create_symlink(root / "plain.txt", root / "link.txt");
    // The target is never created, so following the link leads to nothing.
    std::filesystem::create_symlink(root / "missing.txt", root / "dangling.txt");
    std::filesystem::create_directories(root / "dir.txt");
    ASSERT_EQ(::mkfifo((root / "fifo.txt").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string sockPath = (root / "sock.txt").string();
    // sun_path is a small fixed array; a size strictly below its own leaves room for the closing
    // zero that strcpy writes.
    ASSERT_LT(sockPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, sockPath.c_str());
    // Binding is what creates the socket's name in the file system; nothing has to listen on it.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::filesystem::path deep = root;
    for (int i = 0; i < 4; ++i) {
        // Four parts of 30 characters with their slashes make 120, well over 79 whatever root is.
        deep /= "another-long-directory-name-" + std::to_string(i);
    }
    writeFile(deep / "gene.txt");

    struct Row {
        const char* name;
        std::string path;
        bool exists;
    };
    // Links are followed, so the target decides. The device and the fifo exist but are not regular
    // files. The last path is given with its length, since a C string would end at the zero and
    // name /etc/passwd, which is there; it has to be refused as a whole.
    const Row rows[] = {
        {"regular file", (root / "plain.txt").string(), true},
        {"symlink to a regular file", (root / "link.txt").string(), true},
        {"dangling symlink", (root / "dangling.txt").string(), false},
        {"directory", (root / "dir.txt").string(), false},
        {"fifo", (root / "fifo.txt").string(), false},
        {"socket", sockPath, false},
        {"device", "/dev/null", false},
        {"missing", (root / "missing.txt").string(), false},
        {"empty", "", false},
        {"over 79 characters", (deep / "gene.txt").string(), true},
        {"over 4095 characters", "/" + std::string(4095, 'a'), false},
        {"embedded zero", std::string("/etc/passwd\0x", 14), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(dialogs::fileExists(row.path), row.exists);
    }
    ::close(sock);
}

TEST_F(FilePromptTest, ShowErrorUsesTheErrorBox)
{
    screen.capture();
    // Queued beforehand, because showError() returns only when its box is closed.
    screen.pushKey(kbEnter);
    dialogs::showError(program, "Cannot write /x/out.txt: No space left on device");
    EXPECT_FALSE(screen.ranDry());
    EXPECT_TRUE(shows(screen.captures().at(0), " Error "));
    // Only the start of the message is looked for, up to the colon after the file name.
    EXPECT_NE(boxText(screen.captures().at(0)).find("Cannot write /x/out.txt:"), std::string::npos);
}

} // namespace
