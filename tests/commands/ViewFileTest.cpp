// View a File on the headless screen: what it says of a name that is no regular file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands/AppCommands.h"
#include "tests/support/CommandsFixture.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using ViewFile = testsupport::CommandsTest<>;

TEST_F(ViewFile, AFifoOrADeviceIsNamedForWhatItIsAndAMissingFileIsNotFound)
{
    testsupport::TemporaryDirectory dir;
    // Named with an extension: the dialog gives a bare name ".txt".
    const std::string fifo = (dir.path() / "pipe.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = (dir.path() / "null.dev").string();
    ASSERT_EQ(::symlink("/dev/null", device.c_str()), 0);
    struct Row {
        std::string path;
        std::string message;
    };
    const Row rows[] = {
        {fifo, "Cannot read " + fifo + ": Is a FIFO, not a regular file"},
        {device, "Cannot read " + device + ": Is a character device, not a regular file"},
        {(dir.path() / "absent.txt").string(), "Cannot find file (" + (dir.path() / "absent.txt").string() + ")."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        type(row.path);
        screen.capture();
        screen.pushKey(tui::kbEnter);
        commands::viewAFile(context);
        expectScriptUsedUp();
        EXPECT_EQ(testsupport::boxTextWithoutBlanks(screen.captures().back()), testsupport::withoutBlanks(row.message));
    }
}

} // namespace
