#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tui/Canvas.h"
#include "tui/HeadlessBackend.h"
#include "tui/Keys.h"
#include "tui/MessageBox.h"
#include "tui/Program.h"
#include "tui/StatusLine.h"
#include "tui/files/NameHistory.h"
#include "workspace/GeneWorkspace.h"

namespace testsupport {

// What a test puts in each slot of a filled workspace.
struct FilledSlots {
    std::string fastaName;
    std::string fastaSequence;
    std::string rawDataSequence;
    std::string fieldPrefix;  // GenBank field f holds fieldPrefix + f
    std::string genBankSequence;
};

// A workspace with every slot holding what `slots` names.
inline workspace::GeneWorkspace filledWorkspace(const FilledSlots& slots)
{
    workspace::GeneWorkspace w;
    w.fastaName.assign(slots.fastaName);
    w.fastaSequence.assign(slots.fastaSequence);
    w.rawDataSequence.assign(slots.rawDataSequence);
    for (int f = 1; f <= workspace::genBankFieldCount; ++f) {
        w.genBankHeader.field(f).assign(slots.fieldPrefix + std::to_string(f));
    }
    w.genBankSequence.assign(slots.genBankSequence);
    return w;
}

inline std::string withoutBlanks(std::string s)
{
    std::erase(s, ' ');
    return s;
}

// The message of the frontmost message box titled `title` on a captured screen
// (its rows above the button): each row trimmed of blanks at both ends and the
// rows joined without a separator, so that a wrapped name reads as one piece.
// Empty when no such box shows.
inline std::string boxText(const std::vector<std::string>& rows, const std::string& title = " Error ")
{
    // The frame's top row, then the rows of the text, then the button's.
    constexpr auto messageRows = static_cast<std::size_t>(tui::messageBoxHeight - 4);
    for (std::size_t top = rows.size(); top-- > 0;) {
        const auto at = rows[top].find(title);
        if (at == std::string::npos) {
            continue;
        }
        const std::u32string head = tui::decodeUtf8(rows[top]);
        const std::size_t titleAt = tui::decodeUtf8(rows[top].substr(0, at)).size();
        const auto left = head.rfind(tui::glyph::doubleTopLeft, titleAt);
        const auto right = head.find(tui::glyph::doubleTopRight, titleAt);
        if (left == std::u32string::npos || right == std::u32string::npos) {
            return {};
        }
        // A long text makes the box taller: its rows end three above the bottom frame.
        std::size_t lastRow = top + messageRows;
        for (std::size_t y = top + 1; y < rows.size(); ++y) {
            const std::u32string cells = tui::decodeUtf8(rows[y]);
            if (cells.size() > left && cells[left] == tui::glyph::doubleBottomLeft) {
                lastRow = y - 3;
                break;
            }
        }
        std::string text;
        for (std::size_t y = top + 1; y <= lastRow && y < rows.size(); ++y) {
            const std::u32string cells = tui::decodeUtf8(rows[y]);
            if (cells.size() <= right || cells[left] == tui::glyph::doubleBottomLeft) {
                break;
            }
            std::string inner;
            for (auto x = left + 1; x < right; ++x) {
                inner += tui::encodeUtf8(cells[x]);
            }
            const auto first = inner.find_first_not_of(' ');
            if (first != std::string::npos) {
                text += inner.substr(first, inner.find_last_not_of(' ') - first + 1);
            }
        }
        return text;
    }
    return {};
}

// boxText() with every blank dropped: the same however the box wrapped it.
inline std::string boxTextWithoutBlanks(const std::vector<std::string>& rows, const std::string& title = " Error ")
{
    return withoutBlanks(boxText(rows, title));
}

// A program with a status line of no keys, where the commands' notes show.
class NotingProgram : public tui::Program {
public:
    explicit NotingProgram(std::unique_ptr<tui::Backend> backend) : Program(std::move(backend)) { installBars(); }

    // The note the last command left on the status line ("" for none).
    std::string note() { return statusLine()->note(); }

protected:
    std::unique_ptr<tui::StatusLine> buildStatusLine(tui::Rect bounds) override
    {
        return std::make_unique<tui::StatusLine>(bounds, std::vector<tui::StatusItem>{});
    }
};

// A headless program of 80 by 25 cells over `Screen` (a HeadlessBackend),
// with fresh program-wide values and no remembered file names, and the steps
// that every command's script is made of.
template <class Screen = tui::HeadlessBackend>
struct HeadlessCommandsTest : ::testing::Test {
    NotingProgram program{std::make_unique<Screen>(80, 25)};
    Screen& screen = static_cast<Screen&>(program.backend());

    HeadlessCommandsTest()
    {
        workspace::resetProgramState();
        tui::files::forgetAllNames();
    }

    // Types `text` into the focused line (over what it holds) and confirms it:
    // a full name into a file dialog, a number into a prompt.
    void type(const std::string& text)
    {
        screen.typeText(text);
        screen.pushKey(tui::kbEnter);
    }

    // In the gene-kind chooser: the kind's button (by arrow from FASTA), then Ok.
    void chooseKind(workspace::GeneKind kind)
    {
        for (int i = 0; i < static_cast<int>(kind); ++i) {
            screen.pushKey(tui::kbDown);
        }
        screen.pushKey(tui::kbEnter);
    }

    // The script was long enough and every step of it was taken.
    void expectScriptUsedUp()
    {
        EXPECT_FALSE(screen.ranDry());
        EXPECT_EQ(screen.pendingSteps(), 0u);
    }
};

} // namespace testsupport
