/*
 * Checks what the program does with its start arguments, first in the parser and then in the built
 * program. The parser turns the arguments into an action, an exit code and a text. The second test
 * runs the program through the shell and checks that help and version go to standard output with
 * status 0, and a usage error to standard error with status 2.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using Action = app::StartRequest::Action;

TEST(StartArguments, Table)
{
    // An empty textHas is found in any text, so the row without arguments checks just the action
    // and the exit code.
    struct Row {
        std::vector<std::string_view> args;
        Action action;
        int exitCode;
        std::string_view textHas;
    };
    const Row rows[] = {
        {{}, Action::RunScreen, 0, ""},
        {{"--help"}, Action::Print, 0, "Usage: helixbench"},
        {{"-h"}, Action::Print, 0, "--version"},
        {{"--version"}, Action::Print, 0, "helixbench 1."},
        {{"--frobnicate"}, Action::UsageError, 2, "unknown option '--frobnicate'"},
        {{"gene.txt"}, Action::UsageError, 2, "unexpected argument 'gene.txt'"},
        {{"--help", "x"}, Action::UsageError, 2, "unexpected argument 'x'"},
        {{"--version", "--help"}, Action::UsageError, 2, "unknown option '--help'"},
    };
    for (const Row& row : rows) {
        // The first argument may be read only when there is one; the row for the full-screen start
        // has none.
        SCOPED_TRACE(row.args.empty() ? "(none)" : std::string(row.args[0]) + " .. " + std::to_string(row.args.size()));
        const app::StartRequest r = app::parseStartArguments(row.args);
        EXPECT_EQ(r.action, row.action);
        EXPECT_EQ(r.exitCode, row.exitCode);
        EXPECT_NE(r.text.find(row.textHas), std::string::npos) << r.text;
        // A usage error must show the usage text besides its own message.
        if (row.action == Action::UsageError) {
            EXPECT_NE(r.text.find("Usage: helixbench"), std::string::npos);
        }
    }
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The real binary: the right stream, the exit status, and no terminal taken
// (stdin is not a terminal here, so a full-screen start would fail or hang).
TEST(StartArguments, RealProgramPrintsAndEnds)
{
    testsupport::TemporaryDirectory dir;
    const std::string program = std::string(HELIX_BINARY_DIR) + "/app/helixbench";
    struct Row {
        std::string args;
        int status;
        bool toStdout;
        std::string_view has;
    };
    const Row rows[] = {
        {"--help", 0, true, "Usage: helixbench"},
        {"--version", 0, true, "helixbench "},
        {"--bogus", 2, false, "unknown option '--bogus'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        // Each row uses the same two files; the shell's > empties them before the program starts,
        // so no text of an earlier row remains.
        const std::string out = (dir.path() / "out").string();
        const std::string err = (dir.path() / "err").string();
        const std::string command =
            program + " " + row.args + " </dev/null >" + out + " 2>" + err;
        const int status = std::system(command.c_str());
        // system returns a wait status, not the exit code. WEXITSTATUS has a meaning only after a
        // normal exit, so this is checked first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), row.status);
        const std::string printed = slurp(row.toStdout ? out : err);
        const std::string other = slurp(row.toStdout ? err : out);
        EXPECT_NE(printed.find(row.has), std::string::npos) << printed;
        // The stream not meant for the text must stay empty.
        EXPECT_EQ(other, "");
    }
}

} // namespace
