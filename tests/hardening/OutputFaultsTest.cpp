// Faults on every file the user names to write: Save a Gene and the result
// file of each analysis, driven through the headless screen.

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "commands/AnalysisCommands.h"
#include "analysis/RichScanKind.h"
#include "io/AtomicFile.h"
#include "commands/GeneFileCommands.h"
#include "tests/hardening/FaultFixture.h"

namespace hardening {
namespace {

using tui::kbDown;
using tui::kbEnter;
using tui::kbEsc;
using workspace::geneWorkspace;

// One command that writes a file the user names.
struct OutputCommand {
    const char* name;
    std::function<void(FaultFixture&)> before;  // the keys up to its Save dialog
    std::function<void(commands::Context&)> run;
};

// Where a write fails part-way (through the writer's seam).
enum class DiskFull { no, atFirstByte, afterOneByte, atLastByte };

// One fault on the file to write.
struct OutputFault {
    const char* name;
    std::string typed;   // what is typed into the Save dialog; "" picks the odd name from the list
    std::string target;  // the file meant; its old bytes must stay unless it is written
    std::string message; // the error shown, "" when the file is written
    DiskFull diskFull = DiskFull::no;
    bool dialogRefuses = false;  // the Save dialog refuses the name itself and is left with Esc
    bool unprivileged = false;   // needs a user whom permissions bind
};

struct OutputFaultsTest : FaultFixture {
    // Runs every fault of the table against each command: a clear message that
    // names the file, no old file lost, no stray temporary, the gene slots as
    // they were; the odd name gets exactly what a plain name gets.
    void checkEveryFault(const std::vector<OutputCommand>& commands)
    {
        const std::string d = root.string();
        const std::string oldText = "old text\r\n";
        writeBytes(d + "/gene.txt", oldText);
        fs::create_directory(d + "/folder.txt");
        ASSERT_EQ(::mkfifo((d + "/pipe.txt").c_str(), 0644), 0) << std::strerror(errno);
        fs::create_symlink("/dev/zero", d + "/zero.txt");
        writeBytes(d + "/locked.txt", oldText);
        fs::permissions(d + "/locked.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::create_directory(d + "/ro");
        writeBytes(d + "/ro/gene.txt", oldText);
        writeBytes(d + "/ro/open.txt", oldText);
        fs::permissions(d + "/ro/open.txt", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                                ~fs::perms::others_exec);
        fs::permissions(d + "/ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        fs::create_directory(d + "/sticky");
        writeBytes(d + "/sticky/theirs.txt", oldText);
        fs::permissions(d + "/sticky/theirs.txt", fs::perms::all & ~fs::perms::owner_exec &
                                                      ~fs::perms::group_exec & ~fs::perms::others_exec);
        fs::permissions(d + "/sticky", fs::perms::all | fs::perms::sticky_bit);
        fs::create_directory(d + "/odd");
        const std::string odd = (root / "odd" / oddName).string();
        writeBytes(odd, oldText);
        // Only a few sorts of bytes reach the screen, so a flat file for the
        // flat-file search sits here too.
        writeBytes(d + "/flat.txt", "LOCUS       ONE\r\nORIGIN\r\n        1 ggacgg acaa\r\n//\r\n");

        const std::string noSpace = ": No space left on device";
        const OutputFault faults[] = {
            {"a full disk at the first byte", d + "/gene", d + "/gene.txt",
             "Cannot write " + d + "/gene.txt" + noSpace, DiskFull::atFirstByte},
            {"a full disk after one byte", d + "/gene", d + "/gene.txt", "Cannot write " + d + "/gene.txt" + noSpace,
             DiskFull::afterOneByte},
            {"a full disk at the last byte", d + "/gene", d + "/gene.txt",
             "Cannot write " + d + "/gene.txt" + noSpace, DiskFull::atLastByte},
            {"a directory", d + "/folder", d + "/folder.txt", "Cannot write " + d + "/folder.txt: Is a directory"},
            {"a FIFO", d + "/pipe", d + "/pipe.txt", "Cannot write " + d + "/pipe.txt: Is a FIFO, not a regular file"},
            {"a link to /dev/zero", d + "/zero", d + "/zero.txt",
             "Cannot write " + d + "/zero.txt: Is a character device, not a regular file"},
            {"a missing directory", d + "/nodir/gene", d + "/nodir/gene.txt",
             "Cannot find directory (" + d + "/nodir).", DiskFull::no, true},
            {"a file without write permission", d + "/locked", d + "/locked.txt",
             "Cannot write " + d + "/locked.txt: Permission denied", DiskFull::no, false, true},
            {"a directory without write permission", d + "/ro/gene", d + "/ro/gene.txt",
             "Cannot write " + d + "/ro/gene.txt: Permission denied", DiskFull::no, false, true},
            {"a writable file in a directory without write permission", d + "/ro/open", d + "/ro/open.txt",
             "Cannot write " + d + "/ro/open.txt: Permission denied (the directory " + d +
                 "/ro does not allow a new file in it, and the old file is replaced only by a complete new one "
                 "written beside it)",
             DiskFull::no, false, true},
            {"another user's file in a sticky directory", d + "/sticky/theirs", d + "/sticky/theirs.txt",
             "Cannot write " + d + "/sticky/theirs.txt: Operation not permitted (the directory " + d +
                 "/sticky is sticky and the file belongs to another user: only its owner may replace it)",
             DiskFull::no, false, true},
            {"a name with blanks, quotes and non-ASCII bytes", "", odd, ""},
        };

        const bool canDropRoot = WithoutRootPowers().active();
        if (!canDropRoot) {
            GTEST_LOG_(INFO) << "the user ids cannot change here: the permission rows are skipped";
        }

        for (const OutputCommand& command : commands) {
            // What the command writes under a plain name.
            command.before(*this);
            type(at("plain"));
            ASSERT_EQ(runCommand(command.run), "") << command.name;
            expectScriptUsedUp();
            const std::string written = readBytes(at("plain.txt"));
            ASSERT_GT(written.size(), 1u) << command.name;
            fs::remove(at("plain.txt"));
            ASSERT_EQ(geneWorkspace, filledWorkspace()) << command.name;

            for (const OutputFault& fault : faults) {
                SCOPED_TRACE(std::string(command.name) + ", " + fault.name);
                if (fault.unprivileged && !canDropRoot) {
                    continue;
                }
                writeBytes(odd, oldText);
                command.before(*this);
                if (fault.typed.empty()) {
                    pickOnlyFileIn(root / "odd");
                } else {
                    type(fault.typed);
                }
                if (!fault.dialogRefuses && fs::is_regular_file(fault.target)) {
                    screen.pushKey(tui::charKey('y'));  // "... already exists. Replace it?"
                }
                if (!fault.message.empty()) {
                    expectMessageBox();
                }
                if (fault.dialogRefuses) {
                    screen.pushKey(kbEsc);
                }
                switch (fault.diskFull) {
                case DiskFull::no:
                    break;
                case DiskFull::atFirstByte:
                    io::setWriteFailureAfterBytes(0);
                    break;
                case DiskFull::afterOneByte:
                    io::setWriteFailureAfterBytes(1);
                    break;
                case DiskFull::atLastByte:
                    io::setWriteFailureAfterBytes(written.size() - 1);
                    break;
                }
                const TreeSnapshot before = snapshotOf(root);
                const std::string shown = runCommand(command.run, fault.unprivileged);
                io::setWriteFailureAfterBytes(std::nullopt);

                expectScriptUsedUp();
                EXPECT_EQ(shown, withoutBlanks(fault.message));
                TreeSnapshot expected = before;
                if (fault.message.empty()) {
                    expected[fs::path(fault.target).lexically_relative(root).string()] = "file: " + written;
                }
                EXPECT_EQ(snapshotOf(root), expected);
                EXPECT_EQ(geneWorkspace, filledWorkspace());
            }
        }
    }
};

TEST_F(OutputFaultsTest, EveryFaultOnASavedGeneKeepsTheOldFileAndSaysWhy)
{
    checkEveryFault({
        {"Save a Gene, FASTA", [](FaultFixture& f) { f.screen.pushKey(kbEnter); }, commands::saveGene},
        {"Save a Gene, Raw Data", [](FaultFixture& f) { f.screen.pushKeys({kbDown, kbEnter}); }, commands::saveGene},
        {"Save a Gene, GenBank", [](FaultFixture& f) { f.screen.pushKeys({kbDown, kbDown, kbEnter}); },
         commands::saveGene},
    });
}

TEST_F(OutputFaultsTest, EveryFaultOnAResultFileKeepsTheOldFileAndSaysWhy)
{
    checkEveryFault({
        {"sequence search",
         [](FaultFixture& f) {
             f.screen.pushKey(kbEnter);
             f.type("ga");
             f.screen.pushKey(kbEnter);
         },
         commands::searchSequence},
        {"flat-file search",
         [](FaultFixture& f) {
             f.type("ac");
             f.type(f.at("flat.txt"));
         },
         commands::searchFlatFile},
        {"GC-rich scan",
         [](FaultFixture& f) {
             f.screen.pushKey(kbEnter);
             f.type("4");
             f.type("50");
         },
         [](commands::Context& c) { commands::scanRichRegions(c, analysis::gcRichKind); }},
        {"restriction map", [](FaultFixture& f) { f.screen.pushKey(kbEnter); }, commands::mapRestrictionSites},
        {"translation", [](FaultFixture& f) { f.screen.pushKeys({kbEnter, kbEnter, kbEnter, kbEnter}); },
         commands::translateToProtein},
    });
}

} // namespace
} // namespace hardening
