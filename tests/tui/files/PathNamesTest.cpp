#include <gtest/gtest.h>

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
    const Row rows[] = {
        {"*.txt", "gene.txt", true},   {"*.txt", "GENE.TXT", true},  {"*.txt", "gene.txt.bak", false},
        {"*.txt", ".txt", true},       {"*.txt", "gene.tx", false},  {"g?ne*", "gene.txt", true},
        {"g?ne*", "gne", false},       {"*", "", true},              {"*a*b*", "xxaxxbxx", true},
        {"*a*b*", "xxbxxaxx", false},  {"exact", "exact", true},     {"exact", "exactly", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " ~ " + row.name);
        EXPECT_EQ(matchesWildcard(row.pattern, row.name), row.matches);
    }
    EXPECT_EQ(extensionOf("*.txt"), ".txt");
    EXPECT_EQ(extensionOf("*.t?t"), "");
    EXPECT_EQ(extensionOf("*"), "");
    struct ExtRow {
        const char* path;
        const char* expected;
    };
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

} // namespace
