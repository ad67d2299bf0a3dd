#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/AtomicFile.h"
#include "tests/support/CommandsFixture.h"
#include "tests/hardening/WithoutRootPowers.h"
#include "tests/support/TemporaryDirectory.h"
#include "tui/Keys.h"
#include "workspace/GeneWorkspace.h"

namespace hardening {

namespace fs = std::filesystem;

// A name that needs care everywhere: blanks, both quotes, UTF-8 letters and a
// byte that is no UTF-8 at all. Only the file list can pick it (keys are ASCII).
inline const std::string oddName = "my g\xc3\xa8ne 'q' \"d\" \xff.txt";

using testsupport::readBytes;
using testsupport::withoutBlanks;
using testsupport::writeBytes;

// Every entry below a directory, by relative name: a regular file's bytes,
// a link's target, or the kind of anything else. Two equal snapshots mean
// nothing was created, removed or changed (temporaries included).
using TreeSnapshot = std::map<std::string, std::string>;

inline TreeSnapshot snapshotOf(const fs::path& dir)
{
    TreeSnapshot tree;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().lexically_relative(dir).string();
        const fs::file_status st = entry.symlink_status();
        if (fs::is_symlink(st)) {
            tree[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_regular_file(st)) {
            tree[name] = "file: " + readBytes(entry.path());
        } else {
            tree[name] = fs::is_directory(st) ? "directory" : "other";
        }
    }
    return tree;
}

// A headless program with fresh program-wide values, a filled workspace and a
// scratch directory (readable by everyone, the current directory during the
// test, removed afterwards).
struct FaultFixture : testsupport::CommandsTest<> {
    testsupport::TemporaryDirectory scratch{"helix-faults"};
    const fs::path root = scratch.path();
    testsupport::CurrentDirectory inScratch{root};

    static workspace::GeneWorkspace filledWorkspace()
    {
        return testsupport::filledWorkspace({"fasta one", "aagcgcgaattcatgaaataaggatccacgt", "ggaattccacgu",
                                             "field ", std::string(70, 'a') + "cgatc"});
    }

    void SetUp() override
    {
        workspace::geneWorkspace = filledWorkspace();
        testsupport::storeAllSlots();
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }

    void TearDown() override { io::setWriteFailureAfterBytes(std::nullopt); }

    std::string at(const std::string& name) const { return (root / name).string(); }

    // In a file dialog: moves into `dir`, which holds one file and no
    // subdirectory, and picks that file in the list (below "../").
    void pickOnlyFileIn(const fs::path& dir)
    {
        type(dir.string());
        screen.pushKeys({tui::kbTab, tui::kbDown, tui::kbEnter});
    }

    // Closes the message box that the command is expected to show, keeping the
    // screen of that moment for runCommand().
    void expectMessageBox()
    {
        screen.capture();
        screen.pushKey(tui::kbEnter);
    }

    // Runs `command` over the queued script, as the user "nobody" when
    // `unprivileged`. Returns the error box text (all blanks dropped) seen at
    // the expectMessageBox() step, or "" without one.
    std::string runCommand(const std::function<void(commands::Context&)>& command, bool unprivileged = false)
    {
        const std::size_t capturesBefore = screen.captures().size();
        {
            std::optional<WithoutRootPowers> withoutRoot;
            if (unprivileged) {
                withoutRoot.emplace();
            }
            command(context);
        }
        return screen.captures().size() > capturesBefore ? testsupport::boxTextWithoutBlanks(screen.captures().back())
                                                         : "";
    }
};

} // namespace hardening
