/*
 * Checks how text is cut into lines and which paths can be opened for reading. The line tests feed
 * a TextLineReader from string streams with several block sizes, because the result must not
 * depend on where a block ends. One helper takes just the first 80 characters of a line, the other
 * also collects the rest. The later tests go through io::openForReading, hand its descriptor to
 * the same reader, and compare the exact error text for paths that must be refused.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "io/ReadableFile.h"
#include "genefiles/TextLineReader.h"
#include "tests/hardening/WithoutRootPowers.h"
#include "tests/support/TemporaryDirectory.h"

using namespace genefiles;
using namespace testsupport;

namespace {

// Never asks for the rest of a line, so the reader itself has to skip whatever follows the 80th
// character.
std::vector<std::string> allLines(TextLineReader& reader)
{
    std::vector<std::string> lines;
    while (!reader.atEnd()) {
        lines.emplace_back(reader.readLine());
    }
    return lines;
}

// Every line whole: the 80 characters readLine gives, then the rest piece by piece.
std::vector<std::string> wholeLines(TextLineReader& reader)
{
    std::vector<std::string> lines;
    std::string_view piece;
    while (!reader.atEnd()) {
        std::string line(reader.readLine());
        while (reader.moreOfLine(piece)) {
            // An empty piece returned with true would be no progress, and this loop could then run
            // forever.
            EXPECT_FALSE(piece.empty());
            line += piece;
        }
        EXPECT_FALSE(reader.moreOfLine(piece)); // stays used up
        lines.push_back(line);
    }
    return lines;
}

const std::string x80(80, 'x');

} // namespace

TEST(TextLines, LineEndsLengthsAndTextEnd)
{
    // Ctrl-Z ends the whole text, even inside the part of a line that is cut off, so the "b" after
    // it must not appear. The literal is split after \x1a because the hex escape would otherwise
    // take in the letters that follow. The NUL row gives its length, 6, since a plain C string
    // would stop at the first NUL.
    const struct {
        const char* name;
        std::string input;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty text", "", {}},
        {"last line without end", "abc", {"abc"}},
        {"CR LF after the last line adds no line", "abc\r\n", {"abc"}},
        {"CR LF", "abc\r\ndef\r\n", {"abc", "def"}},
        {"CR alone", "a\rb\r", {"a", "b"}},
        {"LF alone", "a\nb\n", {"a", "b"}},
        {"empty line inside", "a\r\n\r\nb", {"a", "", "b"}},
        {"one empty line", "\r\n", {""}},
        {"LF then CR are two ends", "a\n\rb", {"a", "", "b"}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"exactly 80", x80 + "\r\nb", {x80, "b"}},
        {"100 cut to 80", x80 + std::string(20, 'y') + "\r\nb", {x80, "b"}},
        {"Ctrl-Z inside a line", "ab\x1a" "cd\r\nef", {"ab"}},
        {"Ctrl-Z first", "\x1a" "abc", {}},
        {"Ctrl-Z after a line end", "ab\r\n\x1a\r\nzz", {"ab"}},
        {"Ctrl-Z in the skipped tail", x80 + "yyy\x1a\r\nb", {x80}},
        {"NUL bytes are characters", std::string("a\0b\r\n\0", 6), {std::string("a\0b", 3), std::string(1, '\0')}},
        {"binary", "\xff\xfe\r\x01", {"\xff\xfe", "\x01"}},
    };
    for (const auto& c : cases) {
        // Small blocks separate a CR from its LF: with 2, "abc\r\n" arrives as "ab", "c\r", "\n",
        // and must still be one line. With 79, the 80th character is the first of the second
        // block.
        for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{79},
                                        TextLineReader::defaultBlockSize}) {
            SCOPED_TRACE(std::string(c.name) + ", block " + std::to_string(block));
            std::istringstream in(c.input);
            TextLineReader reader(in, block);
            EXPECT_EQ(allLines(reader), c.lines);
            EXPECT_FALSE(reader.failed());
        }
    }
}

TEST(TextLines, WholeLinesOnRequest)
{
    // The last character differs from the others, so a lost or misplaced end shows in the
    // comparison.
    const std::string long20000 = std::string(19999, 'a') + "g";
    const struct {
        const char* name;
        std::string input;
        std::vector<std::string> lines;
    } cases[] = {
        {"short lines have no rest", "abc\r\ndef", {"abc", "def"}},
        {"exactly 80", x80 + "\r\nb", {x80, "b"}},
        {"81", x80 + "y\r\nb", {x80 + "y", "b"}},
        {"100", x80 + std::string(20, 'y') + "\nb\n", {x80 + std::string(20, 'y'), "b"}},
        {"20000 characters, no line end", long20000, {long20000}},
        {"20000 characters, CR LF", long20000 + "\r\n\r\nz", {long20000, "", "z"}},
        {"CR then LF in the next block", x80 + "yy\r\nq", {x80 + "yy", "q"}},
        {"Ctrl-Z in the rest ends the text", x80 + "yyy\x1a\r\nb", {x80 + "yyy"}},
    };
    for (const auto& c : cases) {
        // With 81, a line of exactly 80 fills the first block together with its CR, and the LF
        // opens the next one. That LF must count neither as more of the line nor as an empty line.
        for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{79}, std::size_t{81},
                                        TextLineReader::defaultBlockSize}) {
            SCOPED_TRACE(std::string(c.name) + ", block " + std::to_string(block));
            std::istringstream in(c.input);
            TextLineReader reader(in, block);
            EXPECT_EQ(wholeLines(reader), c.lines);
        }
    }
    // Asking for some rests and not others: the rest not asked for is skipped.
    std::istringstream in(x80 + "AAA\r\n" + x80 + "BBB\r\nc");
    // The second line starts at byte 85, so BBB is bytes 165 to 167. In blocks of 7 that is the
    // end of the block 161 to 167, and the CR that ends the rest comes only with the next block.
    TextLineReader reader(in, 7);
    std::string_view piece;
    EXPECT_EQ(reader.readLine(), x80);
    // The first line's AAA was not asked for, so it must not turn up here.
    EXPECT_EQ(reader.readLine(), x80);
    ASSERT_TRUE(reader.moreOfLine(piece));
    std::string rest(piece);
    while (reader.moreOfLine(piece)) {
        rest += piece;
    }
    EXPECT_EQ(rest, "BBB");
    EXPECT_EQ(reader.readLine(), "c");
    EXPECT_FALSE(reader.moreOfLine(piece));
}

TEST(TextLines, ReadingAtTheEndGivesEmptyLines)
{
    std::istringstream in("only\r\n");
    TextLineReader reader(in);
    std::string_view line;
    ASSERT_TRUE(reader.nextLine(line));
    EXPECT_EQ(line, "only");
    EXPECT_TRUE(reader.atEnd());
    for (int i = 0; i < 3; ++i) {
        // An empty string is also what an empty line gives, so only atEnd() or the result of
        // nextLine() tells the two apart.
        EXPECT_EQ(reader.readLine(), "");
        EXPECT_FALSE(reader.nextLine(line));
        EXPECT_TRUE(line.empty());
        EXPECT_TRUE(reader.atEnd());
    }
}

TEST(TextLines, OneEndlessLineKeepsEightyCharacters)
{
    // 8 MiB without a line end: only the line buffer is ever filled.
    std::string input(8 << 20, 'g');
    // To reach this line the reader has to pass over the 8,388,528 characters beyond the first 80.
    input += "\nlast";
    std::istringstream in(input);
    TextLineReader reader(in);
    EXPECT_EQ(allLines(reader), (std::vector<std::string>{std::string(80, 'g'), "last"}));
}

TEST(TextLines, ReadErrorsEndTheTextAndAreReported)
{
    std::ifstream missing("/nonexistent/helix");
    TextLineReader fromStream(missing);
    EXPECT_TRUE(fromStream.atEnd());
    EXPECT_TRUE(fromStream.failed());

    TemporaryDirectory dir;
    // Opening a directory read-only succeeds; it is the read that fails with EISDIR, so the error
    // can only come from the reader.
    const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    TextLineReader fromDescriptor(fd);
    EXPECT_TRUE(fromDescriptor.atEnd());
    EXPECT_EQ(fromDescriptor.errorNumber(), EISDIR);
    ::close(fd);
}

TEST(ReadableFile, OpensRegularFilesOnly)
{
    TemporaryDirectory dir;
    const std::string text = dir.file("gene.txt");
    writeBytes(text, "acgt\r\nline 2");
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir.file("link");
    ASSERT_EQ(::symlink(text.c_str(), link.c_str()), 0);

    for (const std::string& path : {text, link}) {
        auto file = io::openForReading(path);
        ASSERT_TRUE(file.ok()) << file.error();
        // 4 letters, CR LF and 6 more characters make 12. Through the link this must be the size
        // of the target, not of the link itself.
        EXPECT_EQ(file.value().size(), 12u);
        TextLineReader reader(file.value().fd());
        EXPECT_EQ(allLines(reader), (std::vector<std::string>{"acgt", "line 2"}));
    }

    const struct {
        std::string path;
        std::string message;
    } refused[] = {
        {fifo, "Cannot read " + fifo + ": Is a FIFO, not a regular file"}, // opening it would wait for a writer
        {"/dev/null", "Cannot read /dev/null: Is a character device, not a regular file"},
        {dir.path().string(), "Cannot read " + dir.path().string() + ": Is a directory"},
        {dir.file("missing"), "Cannot read " + dir.file("missing") + ": No such file or directory"},
        {text + "/sub", "Cannot read " + text + "/sub: Not a directory"},
    };
    // The whole message is compared, so a change to its wording, or to how the path is put into
    // it, has to be made here too.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.path);
        auto file = io::openForReading(r.path);
        ASSERT_FALSE(file.ok());
        EXPECT_EQ(file.error(), r.message);
    }
}

TEST(ReadableFile, UnreadableFileNamesTheReason)
{
    TemporaryDirectory dir;
    // Comes before the change of user, because the file below is created in this directory without
    // root's powers.
    hardening::handToUnprivilegedUser(dir.path());
    const hardening::WithoutRootPowers unprivileged;  // root could read anyway
    if (!unprivileged.active()) {
        GTEST_SKIP() << unprivileged.reason();
    }
    const std::string path = dir.file("secret");
    // Written while the directory still belongs to the user now active; mode 0 then denies reading
    // even to the file's owner.
    writeBytes(path, "acgt");
    ::chmod(path.c_str(), 0);
    auto file = io::openForReading(path);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error(), "Cannot read " + path + ": Permission denied");
}
