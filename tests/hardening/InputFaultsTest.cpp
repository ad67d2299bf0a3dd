// Faults on every file the user picks to read: Add a Gene, Load a Gene and the
// flat file of the flat-file search, driven through the headless screen.

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "commands/AnalysisCommands.h"
#include "commands/GeneFileCommands.h"
#include "genefiles/GeneFileFormat.h"
#include "io/ReadableFile.h"
#include "genefiles/SequenceImport.h"
#include "tests/hardening/FaultFixture.h"
#include "commands/WorkspaceCommands.h"

namespace hardening {
namespace {

using tui::kbDown;
using tui::kbEnter;
using tui::kbEsc;
using workspace::GeneKind;
using workspace::GeneWorkspace;
using workspace::geneWorkspace;

using InputFaultsTest = FaultFixture;

// One command that reads a file the user picks.
struct InputCommand {
    const char* name;
    std::function<void(FaultFixture&)> before;  // the keys up to its Open dialog
    std::function<void(commands::Context&)> run;
    // The workspace when no bases come from the file, made from the filled one.
    // `readStarted`: the file opened and its first read failed.
    std::function<void(GeneWorkspace&, bool readStarted)> withoutFile;
    std::string goodText;  // a file it reads in full
    bool asksForResult;    // once the file is open it asks for a result file
};

// One fault on the file to read.
struct InputFault {
    const char* name;
    std::string typed;    // what is typed into the Open dialog; "" picks the odd name from the list
    std::string message;  // the error shown, "" when none
    bool opens;           // the file is opened (so the flat-file search goes on to its Save dialog)
    bool readStarted;
    bool cancelsDialog;   // the Open dialog stays open (the name is a directory) and is left with Esc
    bool unprivileged;    // needs a user whom permissions bind
};

TEST_F(InputFaultsTest, EveryFaultOnAFileToReadEndsWithItsMessageAndTheWorkspaceAsAfterNoFile)
{
    const std::string result = at("result.txt");
    const std::string oldResult = "old result\r\n";
    const std::string flatText = "LOCUS       ONE\r\nORIGIN\r\n        1 ggacgg acaa\r\n//\r\n";

    const InputCommand commands[] = {
        {"Add a Gene, FASTA",
         [](FaultFixture& f) {
             f.screen.pushKey(kbEnter);
             f.type("typed name");
         },
         commands::addGene,
         // Add keeps the slot until a file has been read whole, as Load does.
         [](GeneWorkspace&, bool) {},
         "ACGU\r\n-- ttt\r\n", false},
        {"Add a Gene, GenBank",
         [](FaultFixture& f) {
             f.screen.pushKeys({kbDown, kbDown, kbEnter, kbEnter, kbEnter, kbEnter});
         },
         commands::addGene,
         // Plain bases: a GenBank record given to Add is read with a note of its own.
         [](GeneWorkspace&, bool) {},
         "acgu\r\n", false},
        // Load keeps the gene until a file has been read whole.
        {"Load a Gene, FASTA", [](FaultFixture& f) { f.screen.pushKey(kbEnter); }, commands::loadGene,
         [](GeneWorkspace&, bool) {}, "<loaded>\r\nacgu\r\n", false},
        {"Load a Gene, GenBank", [](FaultFixture& f) { f.screen.pushKeys({kbDown, kbDown, kbEnter}); },
         commands::loadGene, [](GeneWorkspace&, bool) {}, "LOCUS       X\r\nORIGIN\r\n        1 acgu\r\n//\r\n",
         false},
        {"flat-file search", [](FaultFixture& f) { f.type("ac"); }, commands::searchFlatFile,
         [](GeneWorkspace&, bool) {}, flatText, true},
    };

    const std::string d = root.string();
    fs::create_directory(d + "/folder.txt");
    ASSERT_EQ(::mkfifo((d + "/pipe.txt").c_str(), 0644), 0) << std::strerror(errno);
    fs::create_symlink("/dev/zero", d + "/zero.txt");
    fs::create_symlink("/proc/self/mem", d + "/mem.txt");
    writeBytes(d + "/locked.txt", "acgt\r\n");
    fs::permissions(d + "/locked.txt", fs::perms::none);
    fs::create_directory(d + "/odd");
    const fs::path odd = root / "odd" / oddName;

    const InputFault faults[] = {
        {"a missing file, its name with markup", d + "/100%s%n ~x~", "Cannot find file (" + d + "/100%s%n ~x~.txt).",
         false, false, false, false},
        {"a directory named as the file", d + "/folder", "Cannot find file (" + d + "/folder.txt).", false, false,
         false, false},
        {"a directory typed whole", d + "/folder.txt", "", false, false, true, false},
        {"a FIFO", d + "/pipe", "Cannot find file (" + d + "/pipe.txt).", false, false, false, false},
        {"a link to /dev/zero", d + "/zero", "Cannot find file (" + d + "/zero.txt).", false, false, false, false},
        {"a file without read permission", d + "/locked", "Cannot read " + d + "/locked.txt: Permission denied",
         false, false, false, true},
        {"a read that fails", d + "/mem", "Cannot read " + d + "/mem.txt: Input/output error", true, true, false,
         false},
        {"a name with blanks, quotes and non-ASCII bytes", "", "", true, false, false, false},
    };

    const bool canDropRoot = WithoutRootPowers().active();
    if (!canDropRoot) {
        GTEST_LOG_(INFO) << "the user ids cannot change here: the permission rows are skipped";
    }

    for (const InputCommand& command : commands) {
        // What the command makes of its good file under a plain name.
        writeBytes(at("plain.txt"), command.goodText);
        writeBytes(result, oldResult);
        geneWorkspace = filledWorkspace();
        testsupport::storeAllSlots();
        command.before(*this);
        type(at("plain.txt"));
        if (command.asksForResult) {
            type(result);
            screen.pushKey(tui::charKey('y'));  // the older result is replaced
        }
        ASSERT_EQ(runCommand(command.run), "") << command.name;
        expectScriptUsedUp();
        const GeneWorkspace fromGoodFile = geneWorkspace;
        const std::string goodResult = readBytes(result);
        GeneWorkspace withoutAnyFile = filledWorkspace();
        command.withoutFile(withoutAnyFile, false);
        if (command.asksForResult) {
            ASSERT_EQ(goodResult, "LOCUS       ONE\r\n3\r\n \r\nLOCUS       ONE\r\n7\r\n \r\n") << command.name;
        } else {
            ASSERT_NE(fromGoodFile, withoutAnyFile) << command.name << ": the good file gave no bases";
        }
        fs::remove(at("plain.txt"));
        writeBytes(odd, command.goodText);

        for (const InputFault& fault : faults) {
            SCOPED_TRACE(std::string(command.name) + ", " + fault.name);
            if (fault.unprivileged && !canDropRoot) {
                continue;
            }
            geneWorkspace = filledWorkspace();
            testsupport::storeAllSlots();
            writeBytes(result, oldResult);
            command.before(*this);
            if (fault.typed.empty()) {
                pickOnlyFileIn(root / "odd");
            } else {
                type(fault.typed);
            }
            if (fault.cancelsDialog) {
                screen.pushKey(kbEsc);
            }
            if (command.asksForResult && fault.opens) {
                type(result);
                screen.pushKey(tui::charKey('y'));
            }
            if (!fault.message.empty()) {
                expectMessageBox();
            }
            const TreeSnapshot before = snapshotOf(root);
            const std::string shown = runCommand(command.run, fault.unprivileged);
            expectScriptUsedUp();
            EXPECT_EQ(shown, withoutBlanks(fault.message));

            const bool read = fault.message.empty() && !fault.cancelsDialog;
            GeneWorkspace expected = filledWorkspace();
            if (read) {
                expected = fromGoodFile;
            } else {
                command.withoutFile(expected, fault.readStarted);
            }
            EXPECT_EQ(geneWorkspace, expected);

            TreeSnapshot after = before;
            after["result.txt"] = "file: " + (read && command.asksForResult ? goodResult : oldResult);
            EXPECT_EQ(snapshotOf(root), after);
        }
    }
}

// A file checked by the Open dialog can be gone, or be something else, by the
// time it is read (no seam reaches between the two): the readers themselves
// report it by name, never block and leave nothing half-read.
TEST_F(InputFaultsTest, AFileGoneOrSwappedAfterTheDialogIsReportedByTheReader)
{
    const std::string name = at("gene.txt");
    struct Swap {
        const char* name;
        std::function<void()> make;
        std::string reason;
    };
    const Swap swaps[] = {
        {"removed", [] {}, "No such file or directory"},
        {"now a directory", [&] { fs::create_directory(name); }, "Is a directory"},
        {"now a FIFO", [&] { ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); }, "Is a FIFO, not a regular file"},
    };
    for (const Swap& swap : swaps) {
        SCOPED_TRACE(swap.name);
        writeBytes(name, "acgt\r\n");
        fs::remove(name);
        swap.make();
        const std::string expected = "Cannot read " + name + ": " + swap.reason;

        workspace::SequenceBuffer buffer;
        buffer.assign("gggg");
        const auto imported = genefiles::importSequenceText(name, buffer);
        EXPECT_EQ(imported.error(), expected);
        EXPECT_EQ(buffer, workspace::SequenceBuffer());

        for (const GeneKind kind : {GeneKind::Fasta, GeneKind::RawData, GeneKind::GenBank}) {
            GeneWorkspace genes = filledWorkspace();
            EXPECT_EQ(genefiles::loadGeneFile(kind, name, genes).error(), expected);
            EXPECT_EQ(genes, filledWorkspace());
        }
        EXPECT_EQ(io::openForReading(name).error(), expected);
        fs::remove(name);
    }
}

} // namespace
} // namespace hardening
