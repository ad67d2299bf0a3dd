/*
 * Feeds a table of SGR mouse report bodies to tui::parseSgrMouse and checks what comes back: kind,
 * button and cell for a well-formed body, nothing for a malformed one. The rows are independent,
 * since the parser is given just the text and returns an optional. Accepted rows cover modifiers,
 * motion and the wheel; refused ones cover missing, extra, signed and too large numbers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "tui/MouseReport.h"

namespace {

using tui::MouseReport;
using Kind = MouseReport::Kind;

TEST(SgrMouse, Reports)
{
    struct Row {
        std::string_view body;
        std::optional<Kind> kind;  // nothing: refused
        // In the accepted rows this is the low two bits of the first number: 65 gives 1, 35 gives
        // 3, 80 gives 0. It is not compared for refused rows.
        int button;
        // Counted from 0 while the body counts from 1, so 80;25 becomes {79, 24}.
        tui::Point at;
    };
    const Row rows[] = {
        {"0;1;1M", Kind::Press, 0, {0, 0}},
        {"0;1;1m", Kind::Release, 0, {0, 0}},
        {"2;80;25M", Kind::Press, 2, {79, 24}},
        {"1;300;90M", Kind::Press, 1, {299, 89}},       // past column 223, where the old reports end
        {"0;1000;1000M", Kind::Press, 0, {999, 999}},
        {"64;10;5M", Kind::WheelUp, 0, {9, 4}},
        {"65;10;5M", Kind::WheelDown, 1, {9, 4}},
        {"80;10;5M", Kind::WheelUp, 0, {9, 4}},          // with Control
        {"66;10;5M", Kind::Other, 2, {9, 4}},            // wheel to the side
        {"32;4;4M", Kind::Motion, 0, {3, 3}},            // dragging
        {"35;4;4M", Kind::Motion, 3, {3, 3}},            // moving without a button
        {"4;2;3M", Kind::Press, 0, {1, 2}},              // with Shift
        {"128;2;3M", Kind::Other, 0, {1, 2}},            // an extra button
        {"0;0;1M", std::nullopt, 0, {}},                 // cells count from 1
        {"0;1;0M", std::nullopt, 0, {}},
        {"0;1M", std::nullopt, 0, {}},
        {"0;1;1;1M", std::nullopt, 0, {}},
        {"0;1;1", std::nullopt, 0, {}},
        {"0;1;1X", std::nullopt, 0, {}},
        {";1;1M", std::nullopt, 0, {}},
        {"0;;1M", std::nullopt, 0, {}},
        {"-1;1;1M", std::nullopt, 0, {}},
        {"0;+1;1M", std::nullopt, 0, {}},
        {"0;1a;1M", std::nullopt, 0, {}},
        {"0;99999999999;1M", std::nullopt, 0, {}},       // would overflow
        {"0;100001;1M", std::nullopt, 0, {}},
        {"", std::nullopt, 0, {}},
        {"M", std::nullopt, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.body));
        const std::optional<MouseReport> r = tui::parseSgrMouse(row.body);
        // ASSERT, because the checks below read *row.kind, which must hold a value whenever r
        // does.
        ASSERT_EQ(r.has_value(), row.kind.has_value());
        if (r) {
            EXPECT_EQ(r->kind, *row.kind);
            EXPECT_EQ(r->button, row.button);
            EXPECT_EQ(r->at, row.at);
        }
    }
}

} // namespace
