// The rescue of genes not saved, written after a hangup or SIGTERM.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "commands/GeneRescue.h"
#include "genefiles/GeneFileFormat.h"
#include "io/StopSignal.h"
#include "tests/support/HeadlessCommands.h"
#include "tests/support/TemporaryDirectory.h"
#include "workspace/GeneWorkspace.h"
#include "workspace/SlotHistory.h"

using namespace testsupport;
using workspace::GeneKind;
using workspace::geneWorkspace;

namespace {

namespace fs = std::filesystem;

std::string layoutOf(GeneKind kind)
{
    std::ostringstream out;
    genefiles::writeGeneFile(kind, geneWorkspace, out);
    return out.str();
}

// $HOME set for the test, put back after it.
class HomeDirectory {
public:
    explicit HomeDirectory(const fs::path& home)
    {
        if (const char* old = std::getenv("HOME")) {
            before_ = old;
        }
        ::setenv("HOME", home.c_str(), 1);
    }
    ~HomeDirectory()
    {
        if (before_) {
            ::setenv("HOME", before_->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
    }

private:
    std::optional<std::string> before_;
};

struct GeneRescueTest : ::testing::Test {
    TemporaryDirectory dir{"helix-rescue"};
    const workspace::GeneWorkspace loaded = filledWorkspace({"abc", "acgu", "ggtu", "field ", "aacc"});
    // The FASTA and GenBank genes changed since, the Raw Data one not.
    const workspace::GeneWorkspace changed = filledWorkspace({"abd", "acgt", "ggtu", "other ", "aaccg"});
    GeneRescueTest()
    {
        // Every slot as a Load left it: nothing unsaved until a test changes one.
        geneWorkspace = loaded;
        for (const GeneKind kind : {GeneKind::Fasta, GeneKind::RawData, GeneKind::GenBank}) {
            workspace::noteSlotStored(kind, "loaded.txt");
        }
        fs::create_directory(dir.path() / "home");
        fs::create_directory(dir.path() / "work");
    }
    ~GeneRescueTest() override
    {
        io::setStopSignalForTesting(0);
        workspace::forgetAllSlots();
    }
};

} // namespace

// Each unsaved slot in its own layout, written while the hangup is still
// recorded; a slot saved or loaded since it changed is not written.
TEST_F(GeneRescueTest, EachUnsavedSlotIsWrittenInItsOwnLayout)
{
    const HomeDirectory home(dir.path() / "home");
    const CurrentDirectory inside(dir.path() / "work");
    geneWorkspace = changed;
    io::setStopSignalForTesting(SIGHUP);

    const fs::path work = fs::current_path();
    const commands::GeneRescue rescue = commands::rescueUnsavedGenes();
    EXPECT_TRUE(rescue.failures.empty());
    const std::vector<std::string> expected = {(work / "helixbench-rescued-fasta.save").string(),
                                               (work / "helixbench-rescued-genbank.save").string()};
    EXPECT_EQ(rescue.written, expected);
    EXPECT_EQ(readBytes(expected[0]), layoutOf(GeneKind::Fasta));
    EXPECT_EQ(readBytes(expected[1]), layoutOf(GeneKind::GenBank));
    EXPECT_EQ(commands::rescuedGeneFiles(), expected);

    // A second rescue keeps the first one's files.
    const commands::GeneRescue again = commands::rescueUnsavedGenes();
    EXPECT_EQ(again.written, (std::vector<std::string>{(work / "helixbench-rescued-fasta-2.save").string(),
                                                        (work / "helixbench-rescued-genbank-2.save").string()}));
    EXPECT_EQ(readBytes(expected[0]), layoutOf(GeneKind::Fasta));
}

TEST_F(GeneRescueTest, NothingIsWrittenWhenNothingChanged)
{
    const HomeDirectory home(dir.path() / "home");
    const CurrentDirectory inside(dir.path() / "work");
    io::setStopSignalForTesting(SIGTERM);
    const commands::GeneRescue rescue = commands::rescueUnsavedGenes();
    EXPECT_TRUE(rescue.written.empty());
    EXPECT_TRUE(rescue.failures.empty());
    EXPECT_TRUE(fs::is_empty(dir.path() / "work"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "home"));
}

// A current directory that refuses the file (here: removed from under the
// process) sends the rescue to $HOME.
TEST_F(GeneRescueTest, ACurrentDirectoryThatRefusesSendsItHome)
{
    const HomeDirectory home(dir.path() / "home");
    fs::create_directory(dir.path() / "gone");
    const CurrentDirectory inside(dir.path() / "gone");
    fs::remove(dir.path() / "gone");
    geneWorkspace.fastaSequence = changed.fastaSequence;
    io::setStopSignalForTesting(SIGHUP);
    const commands::GeneRescue rescue = commands::rescueUnsavedGenes();
    const std::string inHome = (dir.path() / "home" / "helixbench-rescued-fasta.save").string();
    EXPECT_EQ(rescue.written, std::vector<std::string>{inHome});
    EXPECT_EQ(readBytes(inHome), layoutOf(GeneKind::Fasta));
}
