// The manual page and the help texts are made from the subcommand and option
// tables: every row must show up in each, and the page must set cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "batch/BatchCommandLine.h"
#include "batch/BatchSubcommands.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

// Holds the built page byte for byte against what batch::manualPage() returns, so the searches
// made on that string in the second test hold for the file too. Expected strings come from the
// table rows themselves, so a new row is checked without a change here. The groff test reads the
// built file.
const std::string builtPage = std::string(HELIX_BINARY_DIR) + "/batch/helixbench-batch.1";

std::string roffName(std::string_view name)
{
    std::string out;
    for (const char c : name) {
        out.append(c == '-' ? "\\-" : std::string(1, c));
    }
    return out;
}

TEST(BatchManual, BuiltPageIsTheTablesPage)
{
    EXPECT_EQ(testsupport::readBytes(builtPage), batch::manualPage());
}

TEST(BatchManual, EveryRowShowsInThePageAndTheHelp)
{
    const std::string page = batch::manualPage();
    const std::string tool = batch::toolHelp();
    for (const batch::BatchSubcommand& row : batch::batchSubcommands()) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_NE(page.find(".B helixbench\\-batch " + roffName(row.name) + "\n"), std::string::npos);
        EXPECT_NE(tool.find("\n  " + std::string(row.name) + " "), std::string::npos);
        const std::string help = batch::subcommandHelp(row);
        const auto options = help.find("\nOptions:\n");
        ASSERT_NE(options, std::string::npos);
        // Cut before the help option, so that a mention of an option elsewhere in the help does
        // not count as listing it.
        const std::string optionList = help.substr(options, help.find("  -h, --help", options) - options);
        for (const batch::BatchOption& option : batch::batchOptions()) {
            std::string_view names = option.names;
            // Takes what follows the last comma: "-x,--long" gives "--long". Without a comma, npos
            // + 1 wraps to 0 and the whole name is kept.
            const std::string longName(names.substr(names.rfind(',') + 1));
            EXPECT_NE(page.find("\\fB" + roffName(longName) + "\\fR"), std::string::npos) << longName;
            const bool taken = (row.options & option.bit) != 0;
            // Checks both ways: an option whose bit is unset for this row must be absent from its
            // list.
            EXPECT_EQ(optionList.find(longName) != std::string::npos, taken) << longName;
        }
        // Each column of the command's table, by name, in its help and in the page.
        if (row.table != nullptr) {
            const std::string columns = help.substr(help.find("\nColumns of --format tsv"));
            for (const batch::TableColumn& column : row.table->columns) {
                EXPECT_NE(columns.find("\n  " + std::string(column.name) + " "), std::string::npos) << column.name;
                EXPECT_NE(page.find(".B " + roffName(column.name) + "\n"), std::string::npos) << column.name;
            }
        }
    }
}

TEST(BatchManual, PageSetsWithoutWarnings)
{
    if (!testsupport::hasCommand("groff")) {
        HELIX_SKIP_WITHOUT_TOOL("groff is not installed");
    }
    testsupport::TemporaryDirectory scratch{"helix-batch-man"};
    const std::string errors = (scratch.path() / "errors").string();
    const std::string command = "groff -man -ww -z -Tutf8 '" + builtPage + "' 2>'" + errors + "'";
    // Warnings need not change groff's exit status, so its error output must be empty as well; -z
    // suppresses the formatted page.
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(testsupport::readBytes(errors), "");
}

} // namespace
