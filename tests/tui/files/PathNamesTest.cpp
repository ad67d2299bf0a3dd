/*
 * Checks the helpers that build, split and match path names, and the choice of the directory where
 * file dialogs open. The first two tests run tables of plain strings, with a trace that names the
 * failing row. The last one works on real directories: it enters one, removes it or goes far below
 * it, and then asks for the starting directory. It changes the current directory of the whole
 * process, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/support/TemporaryDirectory.h"
#include "tui/files/PathNames.h"

using namespace tui::files;

namespace {

TEST(PathNames, ResolvePath)
{
    struct Row {
        const char* base;
        const char* typed;
        const char* expected;
    };
    // A typed path that starts with a slash replaces the base; any other is joined to it. Then "."
    // and empty parts drop out and each ".." takes away one part, stopping at the root. In
    // "../../../../x" the first two use up "home" and "ana", and the other two change nothing.
    const Row rows[] = {
        {"/home/ana", "gene.txt", "/home/ana/gene.txt"},
        {"/home/ana", "sub/gene.txt", "/home/ana/sub/gene.txt"},
        {"/home/ana", "/etc/x", "/etc/x"},
        {"/home/ana", "./a/./b", "/home/ana/a/b"},
        {"/home/ana", "../bob//x.txt", "/home/bob/x.txt"},
        {"/home/ana", "../../../../x", "/x"},
        {"/home/ana", "sub/", "/home/ana/sub"},
        {"/home/ana", "..", "/home"},
        {"/", "..", "/"},
        {"/", "a", "/a"},
        {"/home/ana", "", "/home/ana"},
        {"/home/ana", "a b.txt", "/home/ana/a b.txt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.base) + " + " + row.typed);
        EXPECT_EQ(resolvePath(row.base, row.typed), row.expected);
    }
    EXPECT_EQ(parentOf("/home/ana"), "/home");
    EXPECT_EQ(parentOf("/home"), "/");
    EXPECT_EQ(parentOf("/"), "/");
    EXPECT_EQ(lastComponent("/home/ana"), "ana");
    EXPECT_EQ(lastComponent("/"), "");
}

TEST(PathNames, WildcardsAndExtensions)
{
    struct Row {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // The pattern must cover the whole name, and case is ignored. "*" also stands for nothing,
    // while "?" needs exactly one character, so "g?ne*" refuses "gne". A leading dot is not
    // special: "*.txt" takes ".txt".
    const Row rows[] = {
        {"*.txt", "gene.txt", true},   {"*.txt", "GENE.TXT", true},  {"*.txt", "gene.txt.bak", false},
        {"*.txt", ".txt", true},       {"*.txt", "gene.tx", false},  {"g?ne*", "gene.txt", true},
        {"g?ne*", "gne", false},       {"*", "", true},              {"*a*b*", "xxaxxbxx", true},
        {"*a*b*", "xxbxxaxx", false},  {"exact", "exact", true},     {"exact", "exactly", false},
        {"[gh]ene*", "Hene.txt", true}, {"[gh]ene*", "gene", true},  {"[gh]ene*", "bene", false},
        {"a\\b*", "a\\bc", true},      // a backslash stands for itself
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " ~ " + row.name);
        EXPECT_EQ(matchesWildcard(row.pattern, row.name), row.matches);
    }
    EXPECT_EQ(extensionOf("*.txt"), ".txt");
    // An extension that holds a wildcard itself cannot be added to a name, so the result is empty.
    EXPECT_EQ(extensionOf("*.t?t"), "");
    EXPECT_EQ(extensionOf("*"), "");
    struct ExtRow {
        const char* path;
        const char* expected;
    };
    // Only a dot in the last part of the path counts, and not one that begins it: "/a.b/gene" and
    // "/a/.profile" both get ".txt". A dot at the end counts as an extension already given.
    const ExtRow extRows[] = {
        {"/a/gene", "/a/gene.txt"},
        {"/a/gene.dat", "/a/gene.dat"},
        {"/a.b/gene", "/a.b/gene.txt"},
        {"/a/.profile", "/a/.profile.txt"},
        {"/a/gene.", "/a/gene."},
    };
    for (const auto& row : extRows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(withDefaultExtension(row.path, ".txt"), row.expected);
    }
    EXPECT_EQ(trimBlanks("  a b \t"), "a b");
    EXPECT_EQ(trimBlanks("   "), "");
}

// The directories where the file dialogs open: the current one, or the
// nearest above it when it was removed or its name is too long to use.
TEST(PathNames, StartingDirectoryOfAFoundAndOfALostCurrentDirectory)
{
    namespace fs = std::filesystem;
    testsupport::TemporaryDirectory dir{"helix-start"};
    const fs::path root = dir.path();
    // Each name alone is short enough for usual file systems; only the chain of them is too long,
    // 22 * 201 = 4422 characters.
    const std::string tooLongName(200, 'd');
    constexpr int tooLongDepth = 22;  // 22 * 201 characters: past the limit
    struct Row {
        const char* name;
        std::function<void()> lose;   // run with root/a/b as the current directory
        fs::path shown;               // "" for: an ancestor of the too-long directory
        std::string notice;           // "" for none; else what it begins with
    };
    const Row rows[] = {
        {"found", [] {}, root / "a" / "b", ""},
        {"removed", [&] { fs::remove(root / "a" / "b"); }, root / "a",
         "The current directory no longer exists: " + (root / "a" / "b").string() + "\nShown instead: " +
             (root / "a").string()},
        {"removed with the one above it", [&] { fs::remove_all(root / "a"); }, root,
         "The current directory no longer exists: " + (root / "a" / "b").string() + "\nShown instead: " +
             root.string()},
        {"a name past the limit", [&] {
             // Goes down one relative step at a time, because a single path to the bottom would be
             // too long for the system calls.
             for (int i = 0; i < tooLongDepth; ++i) {
                 ASSERT_EQ(::mkdir(tooLongName.c_str(), 0700), 0);
                 ASSERT_EQ(::chdir(tooLongName.c_str()), 0);
             }
         }, "", "The name of the current directory is longer than 4095 characters.\nShown instead: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Made again for each row, since the rows before may have removed it, and before it is
        // entered on the next line.
        fs::create_directories(root / "a" / "b");
        testsupport::CurrentDirectory inside(root / "a" / "b");
        row.lose();
        const StartingDirectory start = startingDirectory();
        if (row.shown.empty()) {
            EXPECT_LE(start.path.size(), maxFullNameLength);
            // rfind with position 0 looks only at the beginning, so this tests for a prefix: the
            // directory shown lies inside the chain, not above it.
            EXPECT_EQ(start.path.rfind((root / "a" / "b" / tooLongName).string(), 0), 0u) << start.path;
            EXPECT_TRUE(isDirectory(start.path));
            // A long path is cut to "..." and its last 117 characters, 120 in all. The path holds
            // a name of 200 characters, so the subtraction cannot go below zero.
            EXPECT_EQ(start.notice, row.notice + "..." + start.path.substr(start.path.size() - 117));
            // Down the chain again and out of it, then away with it.
            for (int i = 0; i < tooLongDepth; ++i) {
                ASSERT_EQ(::chdir(".."), 0);
            }
            // The name is relative to root/a/b, so this works only after the loop has climbed all
            // the way back.
            fs::remove_all(tooLongName);
        } else {
            EXPECT_EQ(start.path, row.shown.string());
            EXPECT_EQ(start.notice, row.notice);
        }
        // The mark is set exactly when there is a notice.
        EXPECT_EQ(start.mark.empty(), row.notice.empty());
    }
}

} // namespace
