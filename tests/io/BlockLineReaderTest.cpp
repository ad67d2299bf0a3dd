#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "io/BlockLineReader.h"
#include "tests/support/ReferenceModels.h"

namespace {

using io::BlockLineReader;

// Random texts made of the bytes that matter to the line rules: CR, LF, CR LF,
// Ctrl-Z (rarely), NUL, letters, blanks and "//", in lines short and long.
// Lines end in "#" and a number, so that a line read whole tells where the
// reader stands.
std::string randomText(std::mt19937& random, std::size_t lines)
{
    static const std::string pieces[] = {"\r", "\n", "\r\n", "acgt", "ACGU", " ", std::string(1, '\0'), "//", "LO",
                                         "LOCUS       ", "        1 acgtacgtac"};
    static const std::string starts[] = {"", "//", "LO", "LOCUS       ", "        1 "};
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        std::string line = starts[random() % std::size(starts)];
        const std::size_t length = random() % 4 == 0 ? random() % 300 : random() % 90;
        while (line.size() < length) {
            const std::string& piece = pieces[random() % std::size(pieces)];
            line += random() % 8 == 0 ? piece : piece.substr(0, piece.find_first_of("\r\n"));
        }
        text += line + "#" + std::to_string(i) + (random() % 2 ? "\n" : "\r\n");
        if (random() % 300 == 0) {
            text += '\x1a';
        }
    }
    return text;
}

std::vector<std::string> readAllLines(const std::string& text, std::size_t blockSize)
{
    std::istringstream in(text);
    const auto source = io::streamSource(in);
    io::BlockLineReader reader(*source, blockSize);
    std::vector<std::string> lines;
    while (!reader.atEnd()) {
        lines.emplace_back(reader.readLine());
    }
    EXPECT_EQ(reader.readLine(), "");
    EXPECT_EQ(reader.endMarkFound(), text.find('\x1a') != std::string::npos);
    return lines;
}

TEST(BlockLineReader, LinesFollowTheTextRulesAtEveryBlockSize)
{
    const std::vector<std::string> fixed = {
        "", "a", "a\r", "a\r\n", "a\n\r", "\r\r\n\n", "one\rtwo\r\nthree\nfour", "x\x1ay\n", "\x1a" "abc",
        std::string(200, 'g') + "\r\n" + std::string(79, 't') + "\n", std::string("a\0b\n", 4),
    };
    std::mt19937 random(12);
    std::vector<std::string> texts = fixed;
    for (int i = 0; i < 30; ++i) {
        texts.push_back(randomText(random, 40));
    }
    for (const std::size_t blockSize : {1, 2, 3, 7, 64, 81, 4096, 1 << 20}) {
        for (const std::string& text : texts) {
            EXPECT_EQ(readAllLines(text, blockSize), testsupport::referenceLines(text))
                << "block size " << blockSize << ", text of " << text.size() << " bytes";
        }
    }
}

// Where the reader stands after skipLinesWithout: the first line from `from`
// on that the line read next can be (whole, or its first 80 characters for a
// line that gave no pieces). The "#" tags make lines all but unique.
std::size_t placeOf(const std::vector<std::string>& whole, std::size_t from, const std::string& pieces,
                    const std::string& head)
{
    std::size_t at = from;
    while (at + 1 < whole.size() && (pieces.empty() ? whole[at].substr(0, 80) != head : whole[at] != pieces)) {
        ++at;
    }
    return at;
}

// Whole lines give every byte of each line however long, pushed to a taker
// (except lines that begin with the prefix) or pulled piece by piece after
// the first 80 characters; those come back for the prefix tests. skipLinesWithout passes only whole lines that do not begin with its
// prefix, and the next line read is the one after them.
TEST(BlockLineReader, WholeLinesAndSkippedLinesKeepTheirPlace)
{
    std::mt19937 random(5);
    for (const std::size_t blockSize : {1, 5, 100, 4096, 1 << 20}) {
        for (int round = 0; round < 20; ++round) {
            const std::string text = randomText(random, 80);
            const std::vector<std::string> whole = testsupport::referenceLines(text, std::string::npos);
            std::istringstream in(text);
            const auto source = io::streamSource(in);
            io::BlockLineReader reader(*source, blockSize);
            std::size_t next = 0;
            while (!reader.atEnd()) {
                const bool skip = random() % 3 == 0;
                const bool shortPrefix = random() % 2 == 0;
                if (skip) {
                    if (shortPrefix) {
                        reader.skipLinesWithout("LO");
                    } else {
                        reader.skipLinesWithout("LOCUS       ");
                    }
                    if (reader.atEnd()) {
                        for (; next < whole.size(); ++next) {
                            EXPECT_NE(whole[next].rfind(shortPrefix ? "LO" : "LOCUS       ", 0), 0u);
                        }
                        break;
                    }
                }
                std::string pieces;
                std::string head;
                // 0: readLine, 1: readWholeLine, 2: readLineStart and all of moreOfLine, 3: readLineStart alone.
                const unsigned mode = skip ? 1 : random() % 4;
                if (mode == 0) {
                    head = reader.readLine();
                } else if (mode == 1) {
                    head = reader.readWholeLine("//", [&](std::string_view piece) { pieces.append(piece); });
                } else {
                    head = reader.readLineStart();
                    if (mode == 2) {
                        std::string rest = head;
                        std::string_view piece;
                        while (reader.moreOfLine(piece)) {
                            EXPECT_FALSE(piece.empty());
                            rest.append(piece);
                        }
                        EXPECT_EQ(rest, whole.at(next)) << "line " << next;
                    } else {
                        reader.skipRestOfLine();
                    }
                }
                if (skip) {
                    const std::size_t at = placeOf(whole, next, pieces, head);
                    ASSERT_GE(at, next);
                    for (; next < at; ++next) {
                        EXPECT_NE(whole[next].rfind(shortPrefix ? "LO" : "LOCUS       ", 0), 0u)
                            << "line " << next << " begins with the prefix and was passed";
                    }
                }
                ASSERT_LT(next, whole.size());
                EXPECT_EQ(head, whole[next].substr(0, 80));
                if (mode == 1) {
                    EXPECT_EQ(pieces, whole[next].rfind("//", 0) == 0 ? "" : whole[next]) << "line " << next;
                }
                ++next;
            }
            EXPECT_EQ(next, whole.size());
        }
    }
}

TEST(BlockLineReader, LookAheadShowsTheNextLinesWithoutPassingThem)
{
    std::mt19937 random(11);
    for (const std::size_t blockSize : {1, 5, 100, 4096}) {
        for (int round = 0; round < 20; ++round) {
            const std::string text = randomText(random, 60);
            const std::vector<std::string> whole = testsupport::referenceLines(text, std::string::npos);
            std::istringstream in(text);
            const auto source = io::streamSource(in);
            io::BlockLineReader reader(*source, blockSize, {}, 0, 2000 + blockSize);
            std::size_t next = 0;
            while (!reader.atEnd()) {
                if (random() % 4 == 0) {
                    const std::size_t count = random() % 2000;
                    const std::string_view ahead = reader.lookAhead(count);
                    // Its lines are the next ones (the last perhaps cut), the text's end included.
                    const std::vector<std::string> lines = testsupport::referenceLines(ahead, std::string::npos);
                    ASSERT_FALSE(lines.empty());
                    ASSERT_LE(next + lines.size(), whole.size());
                    for (std::size_t i = 0; i < lines.size(); ++i) {
                        const std::string& line = whole[next + i];
                        EXPECT_EQ(lines[i], i + 1 < lines.size() ? line : line.substr(0, lines[i].size()));
                    }
                    EXPECT_EQ(ahead.find('\x1a'), std::string_view::npos);
                    if (ahead.size() < count) {
                        EXPECT_EQ(next + lines.size(), whole.size()) << "fewer bytes than asked before the end";
                    }
                }
                std::string line(reader.readLineStart());
                std::string_view piece;
                while (reader.moreOfLine(piece)) {
                    line.append(piece);
                }
                ASSERT_LT(next, whole.size());
                EXPECT_EQ(line, whole[next]) << "line " << next;
                ++next;
            }
            EXPECT_EQ(next, whole.size());
        }
    }
}

// A source that hands out `text` in reads of at most `step` bytes, then fails
// with EIO (or, with failAt npos, ends).
class FailingSource final : public io::ByteSource {
public:
    FailingSource(std::string text, std::size_t step) : text_(std::move(text)), step_(step) {}
    std::ptrdiff_t read(char* into, std::size_t size) override
    {
        if (given_ == text_.size()) {
            failWith(EIO);
            return -1;
        }
        const std::size_t n = std::min({size, step_, text_.size() - given_});
        text_.copy(into, n, given_);
        given_ += n;
        return static_cast<std::ptrdiff_t>(n);
    }
    std::uint64_t bytesConsumed() const override { return given_; }

private:
    std::string text_;
    std::size_t step_;
    std::size_t given_ = 0;
};

TEST(BlockLineReader, ReadFailureAndCancelEndTheText)
{
    {
        FailingSource source("one\ntwo\nthr", 4);
        io::BlockLineReader reader(source, 4);
        std::vector<std::string> lines;
        while (!reader.atEnd()) {
            lines.emplace_back(reader.readLine());
        }
        // The part of a line read before the failure still counts as a line.
        EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "thr"}));
        EXPECT_TRUE(reader.readFailed());
        EXPECT_FALSE(reader.cancelled());
        EXPECT_EQ(reader.errorNumber(), EIO);
        EXPECT_EQ(reader.bytesRead(), 11u);
    }
    {
        std::string text;
        for (int i = 0; i < 100; ++i) {
            text += "line " + std::to_string(i) + "\n";
        }
        std::istringstream in(text);
        const auto source = io::streamSource(in);
        std::vector<std::uint64_t> reports;
        io::BlockLineReader reader(*source, 64, [&](std::uint64_t consumed) {
            reports.push_back(consumed);
            return reports.size() < 3;
        }, 128);
        std::size_t lines = 0;
        while (!reader.atEnd()) {
            reader.readLine();
            ++lines;
        }
        EXPECT_TRUE(reader.cancelled());
        EXPECT_FALSE(reader.readFailed());
        EXPECT_EQ(reports, (std::vector<std::uint64_t>{128, 256, 384}));
        // The block that the watcher refused is not read: 320 bytes of lines.
        EXPECT_LT(lines, 100u);
        EXPECT_EQ(reader.bytesRead(), 384u);
    }
}

} // namespace
