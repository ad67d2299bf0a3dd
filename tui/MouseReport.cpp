/*
 * Turns the text of one SGR mouse report into a kind, a button and a 0-based cell, or into nothing
 * when the text is malformed. The three numbers are split off and checked first; then the bits of
 * the first one choose the kind, and the final letter matters only for ordinary buttons.
 */
#include "tui/MouseReport.h"

#include <array>

namespace tui {

namespace {

// No terminal is this large; the limit keeps the numbers far from overflow.
constexpr int largestNumber = 100000;

// Six digits at most reach the loop, so value peaks at 999999 and cannot overflow an int. On
// failure value may hold a partial number.
bool readNumber(std::string_view text, int& value)
{
    if (text.empty() || text.size() > 6) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return value <= largestNumber;
}

} // namespace

std::optional<MouseReport> parseSgrMouse(std::string_view body)
{
    // The shortest report, "0;1;1M", has six characters. This check also makes back() valid on an
    // empty body.
    if (body.size() < 6) {
        return std::nullopt;
    }
    const char final = body.back();
    if (final != 'M' && final != 'm') {
        return std::nullopt;
    }
    body.remove_suffix(1);
    std::array<int, 3> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::size_t semicolon = body.find(';');
        const bool last = i + 1 == numbers.size();
        // The first two fields must end in a semicolon and the third must not: "0;123M" stops at
        // the second field, "0;1;2;3M" at the third.
        if ((semicolon == std::string_view::npos) != last) {
            return std::nullopt;
        }
        if (!readNumber(body.substr(0, semicolon), numbers[i])) {
            return std::nullopt;
        }
        body.remove_prefix(last ? body.size() : semicolon + 1);
    }
    const int code = numbers[0];
    if (numbers[1] < 1 || numbers[2] < 1) {
        return std::nullopt;
    }
    MouseReport report;
    // The terminal counts from 1, so "0;12;5M" gives the cell 11, 4.
    report.at = {numbers[1] - 1, numbers[2] - 1};
    // Shift, Meta and Control (4, 8, 16) change nothing here.
    const int button = code & 3;
    const bool motion = (code & 32) != 0;
    const bool wheel = (code & 64) != 0;
    const bool extra = (code & 128) != 0;
    report.button = button;
    // The order matters, because the low two bits mean different things in each group: 65 is 64 +
    // 1, the wheel down, while 35 is 32 + 3, a motion.
    if (extra) {
        report.kind = MouseReport::Kind::Other;
    } else if (wheel) {
        report.kind = button == 0   ? MouseReport::Kind::WheelUp
                      : button == 1 ? MouseReport::Kind::WheelDown
                                    : MouseReport::Kind::Other;
        if (motion) {
            report.kind = MouseReport::Kind::Other;
        }
    } else if (motion) {
        report.kind = MouseReport::Kind::Motion;
    } else if (button == 3) {
        // Plain motion without a button, in any-motion mode.
        report.kind = MouseReport::Kind::Motion;
    } else {
        report.kind = final == 'M' ? MouseReport::Kind::Press : MouseReport::Kind::Release;
    }
    return report;
}

} // namespace tui
