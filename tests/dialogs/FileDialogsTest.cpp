/*
 * Drives the file-name dialog for reading and for writing from a scripted keyboard and checks the
 * full name it leaves in the program-wide resultFileName. Keys and screen captures are queued
 * before chooseResultFile is called, since the call itself plays them back. A true result goes
 * with a full name and a false one with 128 blanks. The fixture makes a new temporary directory
 * the current one, so relative names that are typed resolve under root.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "dialogs/SharedDialogs.h"
#include "tests/dialogs/DialogsFixture.h"
#include "tui/Keys.h"

using namespace tui;
using workspace::resultFileName;

namespace {

using FilePromptTest = DialogsFixture;

// A typed name and Enter in the Open dialog: which full name comes back.
TEST_F(FilePromptTest, OpenFormsTheFullNameFromTheTypedText)
{
    // The rows below lean on this tree: notes.dat has no .txt twin, and x.txt exists only in
    // sub/inner, so a wrongly formed name would find no file.
    writeFile(root / "gene.txt");
    writeFile(root / "notes.dat");
    writeFile(root / "sub" / "gene.txt");
    writeFile(root / "sub" / "inner" / "x.txt");
    struct Row {
        const char* name;
        std::string typed;
        std::string expected;  // relative to root; "" for none chosen
    };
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
        // A missing file raises a message box that needs an Enter of its own. Reading then gives
        // up and returns false, whereas writing goes back to the dialog.
        if (row.expected.empty()) {
            screen.pushKey(kbEnter);  // the message box
        }
        EXPECT_EQ(dialogs::chooseResultFile(dialogs::FileUse::Read), !row.expected.empty());
        // Keys left over here would be played into the next row's dialog.
        EXPECT_EQ(screen.pendingSteps(), 0u);
        const std::string want = row.expected.empty() ? std::string(128, ' ') : (root / row.expected).string();
        EXPECT_EQ(resultFileName.str(), want);
    }
    EXPECT_FALSE(screen.ranDry());
}

TEST_F(FilePromptTest, OpenOfAMissingFileShowsItsFullName)
{
    screen.typeText("absent");
    screen.pushKey(kbEnter);
    // Queued between the two Enters, so the picture is taken while the message box is still up.
    screen.capture();
    screen.pushKey(kbEnter);
    EXPECT_FALSE(dialogs::chooseResultFile(dialogs::FileUse::Read));
    EXPECT_FALSE(screen.ranDry());
    const auto& rows = screen.captures().at(0);
    EXPECT_TRUE(shows(rows, " Error "));
    // No blank stands before the parenthesis because boxText trims each row and joins the rows
    // without separators, so a blank at a wrap is lost.
    EXPECT_NE(boxText(rows).find("Cannot find file(" + (root / "absent.txt").string() + ")."), std::string::npos);
    EXPECT_EQ(resultFileName.str(), std::string(128, ' '));
}

TEST_F(FilePromptTest, SaveTakesAMissingFileAndRefusesAMissingDirectory)
{
    writeFile(root / "old.txt", "keep");
    screen.typeText("new");
    screen.pushKey(kbEnter);
    EXPECT_TRUE(dialogs::chooseResultFile(dialogs::FileUse::Write));
    EXPECT_EQ(resultFileName.str(), (root / "new.txt").string());
    // Choosing a name to write to only forms the name; the file itself is not created.
    EXPECT_FALSE(std::filesystem::exists(root / "new.txt"));

    screen.typeText("old");
    screen.pushKey(kbEnter);
    // An existing file is accepted with the same single Enter; the script holds no key for a
    // further question.
    EXPECT_TRUE(dialogs::chooseResultFile(dialogs::FileUse::Write));
    EXPECT_EQ(resultFileName.str(), (root / "old.txt").string());

    // A missing directory: a message, the dialog stays open, then a good name.
    screen.typeText("nodir/out");
    screen.pushKey(kbEnter);
    screen.capture();
    screen.pushKey(kbEnter);  // the message box
    screen.capture();
    // Typing replaces the refused "nodir/out" instead of adding to it, as the expected name
    // out.txt directly under root shows.
    screen.typeText("out");
    screen.pushKey(kbEnter);
    EXPECT_TRUE(dialogs::chooseResultFile(dialogs::FileUse::Write));
    EXPECT_FALSE(screen.ranDry());
    EXPECT_TRUE(shows(screen.captures().at(0), "Cannot find directory"));
    EXPECT_TRUE(shows(screen.captures().at(1), "Save File"));
    EXPECT_EQ(resultFileName.str(), (root / "out.txt").string());
}

TEST_F(FilePromptTest, CancelLeavesTheNameBlankAfterAnEarlierChoice)
{
    writeFile(root / "gene.txt");
    screen.typeText("gene");
    screen.pushKey(kbEnter);
    ASSERT_TRUE(dialogs::chooseResultFile(dialogs::FileUse::Read));
    // The earlier choice has filled resultFileName, so blanks after Esc prove that a cancelled
    // dialog clears it in both uses.
    for (auto use : {dialogs::FileUse::Read, dialogs::FileUse::Write}) {
        screen.pushKey(kbEsc);
        EXPECT_FALSE(dialogs::chooseResultFile(use));
        EXPECT_EQ(resultFileName.str(), std::string(128, ' '));
    }
    EXPECT_FALSE(screen.ranDry());
}

} // namespace
