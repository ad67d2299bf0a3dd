/*
 * Checks the Change Directory dialog and the command that runs it, from the tree it draws to the
 * directory the process ends up in. Keys are queued on the screen first and consumed once the
 * dialog runs, so a script must hold the steps the dialog will ask for, in order. A capture step
 * stores the screen as it looks at that point, for checks after the dialog has closed. The current
 * directory is state of the whole process: relative names are resolved against it, and a test sets
 * it back to root before a further run that must begin there.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "commands/AppCommands.h"
#include "dialogs/SharedDialogs.h"
#include "commands/CommandContext.h"
#include "tests/support/DialogsFixture.h"
#include "tui/Keys.h"
#include "tui/files/DirectoryPicker.h"
#include "tui/files/FilePicker.h"
#include "tui/files/NameHistory.h"

using namespace tui;
namespace fs = std::filesystem;

namespace {

// The dialogs' fixture with the context the application hands a command.
struct ChangeDirectoryTest : DialogsFixture {
    commands::CommandState state;
    commands::Context context{program, workspace::geneWorkspace, state};
};

TEST_F(ChangeDirectoryTest, OpensOnTheCurrentDirectoryAsATree)
{
    // beta is made before alpha, so the order alpha, beta expected below cannot come from the
    // order of creation.
    fs::create_directories(root / "beta");
    fs::create_directories(root / "alpha");
    writeFile(root / "file.txt");
    files::DirectoryPicker picker(program, 1);
    EXPECT_EQ(picker.nameField().text(), root.string());
    // The list runs from / down to root and then its subdirectories. How deep root lies is not
    // known here, so the last three entries are counted from the end: root, alpha, beta. The plain
    // file has no entry, or it would shift these positions.
    ASSERT_GE(picker.treePaths().size(), 3u);
    EXPECT_EQ(picker.treePaths().front(), "/");
    const auto& paths = picker.treePaths();
    EXPECT_EQ(paths[paths.size() - 3], root.string());
    EXPECT_EQ(paths[paths.size() - 2], (root / "alpha").string());
    EXPECT_EQ(paths.back(), (root / "beta").string());
    EXPECT_EQ(picker.tree().cursorIndex(), static_cast<int>(paths.size()) - 3);

    // The field is focused with its text selected: typing replaces it.
    screen.capture();
    screen.typeText("alpha");
    screen.capture();
    // Esc drops the typed name as a target: the field still holds "alpha" afterwards, but the
    // process stays in root.
    screen.pushKey(kbEsc);
    EXPECT_EQ(program.execView(picker), cmCancel);
    EXPECT_EQ(fs::current_path(), root);
    EXPECT_TRUE(shows(screen.captures().at(0), " Change Directory "));
    // The corner marks the last child of root and the tee one with a sibling below it, so the two
    // lines also confirm the order on the screen.
    EXPECT_TRUE(shows(screen.captures().at(0), "\u2514\u2500beta"));
    EXPECT_TRUE(shows(screen.captures().at(0), "\u251C\u2500alpha"));
    EXPECT_EQ(picker.nameField().text(), "alpha");
}

TEST_F(ChangeDirectoryTest, TypedPickedChdirRevertAndMissing)
{
    fs::create_directories(root / "alpha" / "inner");
    fs::create_directories(root / "beta");
    fs::create_directories(root / "locked");
    ::chmod((root / "locked").c_str(), 0);
    const bool lockWorks = ::access((root / "locked").c_str(), X_OK) != 0;  // not when run as root
    struct Row {
        const char* name;
        std::function<void()> script;
        fs::path expected;
        int messages;  // error boxes shown (each closed with Enter by the script)
    };
    // The scripts capture by reference and run only in the loop below, each just before its
    // command, so their keys never mix with those of another row.
    const Row rows[] = {
        {"typed relative directory and Enter", [&] { screen.typeText("alpha/inner"); screen.pushKey(kbEnter); },
         root / "alpha" / "inner", 0},
        {"typed absolute directory, OK button", [&] {
             screen.typeText((root / "beta").string());
             screen.pushKey(altKey('k'));
         }, root / "beta", 0},
        {"tree: cursor down onto a subdirectory, then OK", [&] { screen.pushKeys({kbTab, kbDown, altKey('k')}); },
         root / "alpha", 0},
        {"tree: Enter shows a directory without changing to it, Esc", [&] {
             // Enter in the tree only moves the dialog's own view to alpha. With no OK or Chdir
             // after it, Esc leaves the process in root.
             screen.pushKeys({kbTab, kbDown, kbEnter, kbEsc});
         }, root, 0},
        {"Chdir stays open, Revert goes back, then Esc", [&] {
             screen.typeText("beta");
             screen.pushKey(altKey('c'));
             screen.capture();
             screen.pushKeys({altKey('r'), kbEsc});
         }, root, 0},
        {"Chdir then Esc keeps the change", [&] {
             screen.typeText("beta");
             screen.pushKeys({altKey('c'), kbEsc});
         }, root / "beta", 0},
        {"missing directory: message, stays open, then a good one", [&] {
             screen.typeText("nowhere");
             screen.pushKey(kbEnter);
             // The message box is still open at this capture, and the next Enter closes it. The
             // name typed after that must replace "nowhere", since text added to it would name
             // another missing directory.
             screen.capture();
             screen.pushKey(kbEnter);
             screen.typeText("alpha");
             screen.pushKey(kbEnter);
         }, root / "alpha", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // An earlier row may have left the process in beta or alpha, where the relative names of
        // the next row would not be found.
        fs::current_path(root);
        row.script();
        commands::changeDirectory(context);
        // A step left over means the dialog closed sooner than the script expected; ranDry() after
        // the loop covers the opposite case, a dialog that wanted more input than was queued.
        EXPECT_EQ(screen.pendingSteps(), 0u);
        EXPECT_EQ(fs::current_path(), row.expected);
    }
    EXPECT_FALSE(screen.ranDry());
    const auto& caps = screen.captures();
    // Two rows capture, once each: the Chdir and Revert row gives caps[0], the missing directory
    // row caps[1].
    ASSERT_EQ(caps.size(), 2u);
    // After Chdir the dialog is still open and shows the new directory.
    EXPECT_TRUE(shows(caps[0], " Change Directory "));
    EXPECT_TRUE(shows(caps[0], (root / "beta").string()));
    EXPECT_NE(boxText(caps[1]).find("Cannot find directory(" + (root / "nowhere").string() + ")."), std::string::npos);

    // Mode 0 keeps out an ordinary user only, so this part runs just where access() confirmed the
    // lock. The first Enter after the capture closes the message, and Esc then leaves the dialog
    // that stayed open. The mode is restored at the end so that the directory can be entered
    // again.
    if (lockWorks) {
        fs::current_path(root);
        screen.typeText("locked");
        screen.pushKey(kbEnter);
        screen.capture();
        screen.pushKeys({kbEnter, kbEsc});
        commands::changeDirectory(context);
        EXPECT_EQ(fs::current_path(), root);
        EXPECT_NE(boxText(screen.captures().back()).find("Cannot change to"), std::string::npos);
    }
    ::chmod((root / "locked").c_str(), 0700);
}

// The current directory removed from outside: Change Directory says so, offers
// the nearest directory above it, and OK makes that the current directory.
TEST_F(ChangeDirectoryTest, ALostCurrentDirectoryIsSaidAndOKTakesTheOneAboveIt)
{
    fs::create_directories(root / "work" / "gone");
    fs::current_path(root / "work" / "gone");
    // Removing work takes gone with it, so the nearest directory that still exists is two levels
    // up, at root.
    fs::remove_all(root / "work");
    screen.capture();  // the message box over the dialog
    screen.pushKey(kbEnter);
    screen.capture();
    screen.pushKey(kbEnter);
    commands::changeDirectory(context);
    EXPECT_EQ(screen.pendingSteps(), 0u);
    EXPECT_FALSE(screen.ranDry());
    EXPECT_EQ(fs::current_path(), root);
    const auto& caps = screen.captures();
    ASSERT_EQ(caps.size(), 2u);
    // The box wraps its text to its width, so blanks and line breaks are taken out of both sides
    // before comparing.
    EXPECT_EQ(testsupport::boxTextWithoutBlanks(caps[0], " Warning "),
              testsupport::withoutBlanks("The current directory no longer exists: " +
                                         (root / "work" / "gone").string() + "Shown instead: " + root.string()));
    EXPECT_TRUE(shows(caps[0], " Change Directory "));
    EXPECT_TRUE(shows(caps[1], "Shown instead of the current directory, which is lost."));
    EXPECT_TRUE(shows(caps[1], root.string()));
}

TEST_F(ChangeDirectoryTest, HistoryAndTheFileDialogsFollow)
{
    fs::create_directories(root / "alpha");
    writeFile(root / "alpha" / "gene.txt");
    screen.typeText("alpha");
    screen.pushKey(kbEnter);
    commands::changeDirectory(context);
    // The history keeps the full path, not the typed "alpha", so the entry stays valid from any
    // current directory.
    EXPECT_EQ(files::recalledNames(1), std::vector<std::string>{(root / "alpha").string()});

    // The file dialog now opens in alpha and a bare name is found there.
    screen.typeText("gene");
    screen.pushKey(kbEnter);
    EXPECT_EQ(dialogs::chooseResultFile(program, dialogs::FileUse::Read), (root / "alpha" / "gene.txt").string());

    // Back to root by the history list: Down in the field, pick, Enter.
    fs::current_path(root);
    // Down opens the list, the first Enter picks the entry and the second accepts it. The process
    // stands in root again, and the full path in the list leads to alpha.
    screen.pushKeys({kbDown, kbEnter, kbEnter});
    commands::changeDirectory(context);
    EXPECT_EQ(fs::current_path(), root / "alpha");
    EXPECT_FALSE(screen.ranDry());
}

} // namespace
