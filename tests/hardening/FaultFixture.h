#pragma once

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "genefiles/AtomicFile.h"
#include "tui/Canvas.h"
#include "tui/HeadlessBackend.h"
#include "tui/Keys.h"
#include "tui/Program.h"
#include "tui/files/NameHistory.h"
#include "workspace/GeneWorkspace.h"

namespace hardening {

namespace fs = std::filesystem;

// A name that needs care everywhere: blanks, both quotes, UTF-8 letters and a
// byte that is no UTF-8 at all. Only the file list can pick it (keys are ASCII).
inline const std::string oddName = "my g\xc3\xa8ne 'q' \"d\" \xff.txt";

inline std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string withoutBlanks(std::string s)
{
    std::erase(s, ' ');
    return s;
}

// The message of the frontmost message box titled " Error " on a captured
// screen (the rows above its button), all blanks dropped (the box wraps long
// names anywhere); empty when no such box shows.
inline std::string errorBoxText(const std::vector<std::string>& rows)
{
    for (std::size_t top = rows.size(); top-- > 0;) {
        const std::u32string head = tui::decodeUtf8(rows[top]);
        const auto at = head.find(U" Error ");
        if (at == std::u32string::npos) {
            continue;
        }
        const auto left = head.rfind(tui::glyph::doubleTopLeft, at);
        const auto right = head.find(tui::glyph::doubleTopRight, at);
        if (left == std::u32string::npos || right == std::u32string::npos) {
            return {};
        }
        std::string text;
        constexpr std::size_t messageRows = 5;
        for (std::size_t y = top + 1; y <= top + messageRows && y < rows.size(); ++y) {
            const std::u32string cells = tui::decodeUtf8(rows[y]);
            if (cells.size() <= right || cells[left] == tui::glyph::doubleBottomLeft) {
                break;
            }
            for (auto x = left + 1; x < right; ++x) {
                if (cells[x] != U' ') {
                    text += tui::encodeUtf8(cells[x]);
                }
            }
        }
        return text;
    }
    return {};
}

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

// While alive, the process's real and effective ids are those of the user
// "nobody", so that file permissions apply even when the tests run as root
// (root could read and write anything). The saved id stays root, so the
// destructor can take the ids back. active() is false where ids cannot change.
class WithoutRootPowers {
public:
    WithoutRootPowers()
    {
        if (::geteuid() != 0) {
            active_ = true;
            return;
        }
        const passwd* user = ::getpwnam("nobody");
        const uid_t uid = user != nullptr ? user->pw_uid : 65534;
        const gid_t gid = user != nullptr ? user->pw_gid : 65534;
        if (::setresgid(gid, gid, 0) != 0) {
            return;
        }
        if (::setresuid(uid, uid, 0) != 0) {
            ::setresgid(0, 0, 0);
            return;
        }
        active_ = dropped_ = true;
    }
    ~WithoutRootPowers()
    {
        if (dropped_) {
            EXPECT_EQ(::setresuid(0, 0, 0), 0);
            EXPECT_EQ(::setresgid(0, 0, 0), 0);
        }
    }
    WithoutRootPowers(const WithoutRootPowers&) = delete;
    WithoutRootPowers& operator=(const WithoutRootPowers&) = delete;

    bool active() const { return active_; }

private:
    bool active_ = false;
    bool dropped_ = false;
};

// A headless program with fresh program-wide values, a filled workspace and a
// scratch directory (readable by everyone, the current directory during the
// test, removed afterwards).
struct FaultFixture : ::testing::Test {
    tui::Program program{std::make_unique<tui::HeadlessBackend>(80, 25)};
    tui::HeadlessBackend& screen = static_cast<tui::HeadlessBackend&>(program.backend());
    fs::path root;
    fs::path startDir;

    static workspace::GeneWorkspace filledWorkspace()
    {
        workspace::GeneWorkspace w;
        w.fastaName.assign("fasta one");
        w.fastaSequence.assign("aagcgcgaattcatgaaataaggatccacgt");
        w.rawDataSequence.assign("ggaattccacgu");
        for (int f = 1; f <= workspace::genBankFieldCount; ++f) {
            w.genBankHeader.field(f).assign("field " + std::to_string(f));
        }
        w.genBankSequence.assign(std::string(70, 'a') + "cgatc");
        return w;
    }

    void SetUp() override
    {
        workspace::resetProgramState();
        tui::files::forgetAllNames();
        workspace::geneWorkspace = filledWorkspace();
        startDir = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "helix-faults-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = fs::canonical(pattern);
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        fs::current_path(root);
    }

    void TearDown() override
    {
        genefiles::setWriteFailureAfterBytes(std::nullopt);
        fs::current_path(startDir);
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(root, ignored)) {
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
            }
        }
        fs::remove_all(root, ignored);
    }

    std::string at(const std::string& name) const { return (root / name).string(); }

    // Types a name into the focused line (over what it holds) and confirms it.
    void type(const std::string& text)
    {
        screen.typeText(text);
        screen.pushKey(tui::kbEnter);
    }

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

    // Runs `command` over the queued script. Returns the error box text (all
    // blanks dropped) seen at the expectMessageBox() step, or "" without one.
    std::string runCommand(const std::function<void()>& command)
    {
        const std::size_t capturesBefore = screen.captures().size();
        command();
        return screen.captures().size() > capturesBefore ? errorBoxText(screen.captures().back()) : "";
    }

    // The script was long enough and every step of it was taken.
    void expectScriptUsedUp()
    {
        EXPECT_FALSE(screen.ranDry());
        EXPECT_EQ(screen.pendingSteps(), 0u);
    }
};

} // namespace hardening
