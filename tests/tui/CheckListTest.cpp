#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/Canvas.h"
#include "tui/CheckList.h"
#include "tui/Event.h"
#include "tui/Keys.h"

using namespace tui;

TEST(CheckList, KeysMoveScrollAndCheck)
{
    CheckList list({0, 0, 20, 3}, {"AatI", "AatII", "AccI", "AccII", "AccIII"});
    const auto key = [&](KeyCode code) { return list.handleKey(Event::keyPress(code)); };
    EXPECT_TRUE(key(kbSpace));
    EXPECT_TRUE(key(kbDown));
    EXPECT_TRUE(key(kbDown));
    EXPECT_TRUE(key(kbDown));  // past the three rows shown: the list scrolls
    EXPECT_EQ(list.current(), 3u);
    EXPECT_EQ(list.firstShown(), 1u);
    EXPECT_TRUE(key(kbSpace));
    EXPECT_TRUE(key(kbEnd));
    EXPECT_EQ(list.current(), 4u);
    EXPECT_TRUE(key(kbPgUp));
    EXPECT_EQ(list.current(), 1u);
    EXPECT_TRUE(key(kbHome));
    EXPECT_TRUE(key(kbSpace));  // cleared again
    EXPECT_EQ(list.checkedItems(), std::vector<std::size_t>{3});
    EXPECT_FALSE(key(kbEnter));  // the dialog's
    // A click checks the item under it: row 1 shows item 1 now the list is at its top.
    EXPECT_TRUE(list.handleMouse(Event{}, {2, 1}));
    EXPECT_EQ(list.checkedItems(), (std::vector<std::size_t>{1, 3}));
    EXPECT_FALSE(list.handleMouse(Event{}, {2, 5}));
}
