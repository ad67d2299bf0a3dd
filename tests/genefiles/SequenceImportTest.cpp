#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "genefiles/SequenceImport.h"
#include "tests/support/TemporaryDirectory.h"

using namespace genefiles;
using namespace testsupport;
using workspace::SequenceBuffer;

namespace {

std::string blanksFrom(const SequenceBuffer& b, int first)
{
    std::string rest;
    for (int p = first; p <= SequenceBuffer::capacity; ++p) {
        rest += b.at(p);
    }
    return rest;
}

} // namespace

TEST(SequenceFilter, KeepsOnlySequenceLettersInOrder)
{
    const struct {
        const char* name;
        std::string input;
        std::string bases;
    } cases[] = {
        {"mixed text", "ACGT acgu 12 NNN", "acgtacgu"},
        {"100-letter line keeps 80", std::string(100, 'A') + "\r\nc", std::string(80, 'a') + "c"},
        {"numbered GenBank line", "       61 acgtacgtac gtacgtacgt\r\n", "acgtacgtacgtacgtacgt"},
        {"header words", "Locus", "cu"},
        {"t and u both kept", "tU uT", "tuut"},
        {"ambiguity letters dropped", "nNrRyYxX-*", ""},
        {"Ctrl-Z ends the text", "ac\x1agt\r\ngg", "ac"},
        {"LF-only lines", "ac\ngt\n", "acgt"},
        {"CR-only lines", "ac\rgt\r", "acgt"},
        {"NUL bytes", std::string("a\0c\0\r\n\0g", 8), "acg"},
        {"high bytes", "\xc1\xe1" "a\xff", "a"},
        {"empty text", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SequenceBuffer buffer;
        std::istringstream in(c.input);
        const SequenceImport result = keepSequenceLetters(in, buffer);
        EXPECT_EQ(buffer.sequence(), c.bases);
        EXPECT_EQ(result, (SequenceImport{static_cast<int>(c.bases.size()), false}));
        EXPECT_EQ(blanksFrom(buffer, static_cast<int>(c.bases.size()) + 1),
                  std::string(SequenceBuffer::capacity - c.bases.size(), ' '));
    }
}

TEST(SequenceFilter, LeavesPositionsItDoesNotReach)
{
    SequenceBuffer buffer;
    buffer.assign("gggg");
    std::istringstream in("a.c");
    keepSequenceLetters(in, buffer);
    EXPECT_EQ(buffer.sequence(), "acgg");
}

TEST(SequenceFilter, StopsAtFourteenThousandLetters)
{
    // 14000 letters in lines of 70, alternating a and T.
    std::string full;
    for (int i = 0; i < SequenceBuffer::capacity / 70; ++i) {
        full += std::string(70, i % 2 == 0 ? 'a' : 'T') + "\r\n";
    }
    const struct {
        const char* name;
        std::string input;
        bool truncated;
        bool restLeftUnread;
    } cases[] = {
        {"exactly 14000", full, false, false},
        {"14000, then only other characters", full + "  12 nnn xyz\r\n", false, false},
        {"14001", full + "g", true, false},
        {"14001 inside a line", full.substr(0, full.size() - 2) + "gg\r\nrest", true, true},
        {"more letters later", full + "zzz\r\nacgt\r\nnever read\r\n", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SequenceBuffer buffer;
        std::istringstream in(c.input);
        TextLineReader lines(in, 64);
        const SequenceImport result = keepSequenceLetters(lines, buffer);
        EXPECT_EQ(result, (SequenceImport{SequenceBuffer::capacity, c.truncated}));
        EXPECT_EQ(buffer.length(), SequenceBuffer::capacity);
        EXPECT_EQ(buffer.at(1), 'a');
        EXPECT_EQ(buffer.at(SequenceBuffer::capacity), 't');
        EXPECT_EQ(lines.atEnd(), !c.restLeftUnread);
    }
}

TEST(SequenceImportFile, BlanksTheBufferAndReadsTheWholeFile)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("gene.txt");
    writeBytes(path, ">name\r\nACGU\nacgt\r\n\x1a" "cccc");
    SequenceBuffer buffer;
    buffer.assign(std::string(100, 'g'));
    auto result = importSequenceText(path + "   ", buffer); // trailing blanks are not part of the name
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), (SequenceImport{9, false}));
    EXPECT_EQ(buffer.sequence(), "aacguacgt");
    EXPECT_EQ(buffer.at(10), ' ');
    EXPECT_EQ(buffer.at(100), ' ');
}

TEST(SequenceImportFile, UnreadableFilesGiveAMessageAndABlankBuffer)
{
    TemporaryDirectory dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {dir.file("missing.txt"), "Cannot read " + dir.file("missing.txt") + ": No such file or directory"},
        {dir.path().string(), "Cannot read " + dir.path().string() + ": Is a directory"},
        {fifo, "Cannot read " + fifo + ": Is a FIFO, not a regular file"},
        {"/dev/zero", "Cannot read /dev/zero: Is a character device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SequenceBuffer buffer;
        buffer.assign("acgt");
        auto result = importSequenceText(c.path, buffer);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.message);
        EXPECT_EQ(buffer, SequenceBuffer{});
    }
}
