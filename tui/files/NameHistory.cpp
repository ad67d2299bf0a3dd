/*
 * Keeps the numbered lists of earlier names for the whole process and offers them under an input
 * field. Names enter through rememberName, newest first; RecallLine takes a copy of its list, runs
 * it as a modal popup and puts the picked name into the field. RecallMark draws the arrow beside
 * the field and opens the same popup on a click.
 */
#include "tui/files/NameHistory.h"

#include <algorithm>
#include <map>

#include "tui/Dialog.h"
#include "tui/Program.h"
#include "tui/files/PathNames.h"
#include "tui/files/PickList.h"

namespace tui::files {

namespace {

std::map<int, std::vector<std::string>>& historyLists()
{
    // Built on first use and shared by every caller, so fields with the same list number see the
    // same names.
    static std::map<int, std::vector<std::string>> lists;
    return lists;
}

// The view's top-left cell on the desktop: its bounds plus those of every owner.
Point desktopOrigin(const View& view)
{
    Point p{view.bounds().x1, view.bounds().y1};
    for (const Group* g = view.owner(); g != nullptr; g = g->owner()) {
        p.x += g->bounds().x1;
        p.y += g->bounds().y1;
    }
    return p;
}

} // namespace

void rememberName(int list, std::string_view name)
{
    const std::string_view trimmed = trimBlanks(name);
    if (trimmed.empty()) {
        return;
    }
    auto& names = historyLists()[list];
    // Removing an equal name before inserting moves it to the front instead of doubling it: a, b,
    // c with c remembered again becomes c, a, b.
    names.erase(std::remove(names.begin(), names.end(), trimmed), names.end());
    names.insert(names.begin(), std::string(trimmed));
    if (names.size() > maxHistoryEntries) {
        names.resize(maxHistoryEntries);
    }
}

std::vector<std::string> recalledNames(int list)
{
    const auto& lists = historyLists();
    // find is used because operator[] would add an empty list for an unknown number.
    const auto it = lists.find(list);
    return it == lists.end() ? std::vector<std::string>{} : it->second;
}

void forgetAllNames()
{
    historyLists().clear();
}

RecallLine::RecallLine(Rect bounds, std::size_t maxLength, int historyList, Program& program)
    : InputLine(bounds, maxLength), historyList_(historyList), program_(program)
{
}

bool RecallLine::openHistory()
{
    std::vector<std::string> names = recalledNames(historyList_);
    if (names.empty()) {
        return false;
    }
    const Point desk = program_.desktopSize();
    const Point at = desktopOrigin(*this);
    const int rows = std::min(static_cast<int>(names.size()), 8);
    int w = width() + 2;
    int x = at.x - 1;
    int y = at.y + 1;
    // Moved left until it fits: at 30 and 57 wide on a desktop of 80, the popup starts at 23.
    if (x + w > desk.x) {
        x = std::max(0, desk.x - w);
        w = std::min(w, desk.x);
    }
    if (y + rows + 2 > desk.y) {
        y = std::max(0, desk.y - rows - 2);
    }
    Dialog popup({x, y, x + w, y + rows + 2}, "");
    popup.setAnchored(true);
    auto& list = popup.add<PickList>(Rect{1, 1, w - 1, rows + 1});
    list.setItems(names);
    int picked = -1;
    // The references to locals hold because execView returns before they go out of scope.
    list.onPicked = [&](int index) {
        picked = index;
        popup.endModal(cmOK);
    };
    if (program_.execView(popup) != cmOK || picked < 0) {
        return false;
    }
    setText(names[static_cast<std::size_t>(picked)]);
    return true;
}

bool RecallLine::handleKey(const Event& key)
{
    if (key.type == EventType::Key && key.key == kbDown) {
        // Down is used up even when the history is empty and nothing opens.
        openHistory();
        return true;
    }
    return InputLine::handleKey(key);
}

RecallMark::RecallMark(Rect bounds, RecallLine& line) : View(bounds), line_(line) {}

void RecallMark::draw(DrawContext& context)
{
    context.fill({0, 0, width(), height()}, U' ', Style::DialogBack);
    context.put(0, 0, U' ', Style::ButtonDefault);
    context.put(1, 0, glyph::arrowDown, Style::ButtonDefault);
    context.put(2, 0, U' ', Style::ButtonDefault);
}

bool RecallMark::handleMouse(const Event&, Point)
{
    line_.focus();
    line_.openHistory();
    return true;
}

} // namespace tui::files
