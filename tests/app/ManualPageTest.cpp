// The program's manual page names every command of every menu and every key of
// the status line, as the program shows them, and sets without a warning.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "app/GeneApplication.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/TemporaryDirectory.h"
#include "tui/HeadlessBackend.h"
#include "tui/MenuBar.h"
#include "tui/StatusLine.h"

namespace {

const std::string builtPage = std::string(HELIX_BINARY_DIR) + "/app/helixbench.1";

// A label as the screen shows it ("~V~iew a File..." is "View a File"), written
// as roff writes it (a hyphen as \-).
std::string asRoff(std::string_view label, bool keepDots = false)
{
    std::string out;
    for (const char c : label) {
        if (c == '~') {
            continue;
        }
        out.append(c == '-' ? "\\-" : std::string(1, c));
    }
    while (!keepDots && out.ends_with(".")) {
        out.pop_back();
    }
    return out;
}

TEST(ManualPage, NamesEveryMenuCommandAndEveryStatusLineKey)
{
    app::GeneApplication application{std::make_unique<tui::HeadlessBackend>(80, 25)};
    const std::string page = testsupport::readBytes(builtPage);
    ASSERT_FALSE(page.empty());
    for (const tui::Menu& menu : application.menuBar()->menus()) {
        SCOPED_TRACE(menu.title);
        EXPECT_NE(page.find(".SS " + asRoff(menu.title, true) + "\n"), std::string::npos);
        for (const tui::MenuItem& item : menu.items) {
            if (!item.separator) {
                EXPECT_NE(page.find(".B " + asRoff(item.label) + "\n"), std::string::npos) << item.label;
            }
        }
    }
    const std::string keys = page.substr(page.find(".SH KEYS"));
    for (const tui::StatusItem& item : application.statusLine()->items()) {
        // "~F3~ View": the key is the highlighted part.
        const std::string_view text = item.text;
        const std::string key(text.substr(1, text.find('~', 1) - 1));
        EXPECT_NE(keys.find(".B " + asRoff(key, true) + "\n"), std::string::npos) << key;
    }
}

TEST(ManualPage, SetsWithoutWarnings)
{
    if (!testsupport::hasCommand("groff")) {
        HELIX_SKIP_WITHOUT_TOOL("groff is not installed");
    }
    testsupport::TemporaryDirectory scratch{"helix-man"};
    const std::string errors = (scratch.path() / "errors").string();
    const std::string command = "groff -man -ww -z -Tutf8 '" + builtPage + "' 2>'" + errors + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(testsupport::readBytes(errors), "");
}

} // namespace
