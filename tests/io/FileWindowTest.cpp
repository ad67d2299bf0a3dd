#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "io/FileDescriptor.h"
#include "io/FileWindow.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

struct Opened {
    testsupport::TemporaryDirectory dir{"helix-window"};
    io::FileDescriptor fd;

    explicit Opened(const std::string& bytes)
    {
        testsupport::writeBytes(dir.file("f"), bytes);
        fd = io::FileDescriptor(::open(dir.file("f").c_str(), O_RDONLY | O_CLOEXEC));
    }
};

// The starts of every line, by walking forward and by asking at each byte.
std::vector<std::uint64_t> lineStartsForward(io::FileWindow& file)
{
    std::vector<std::uint64_t> starts;
    for (std::uint64_t p = 0; p < file.size(); p = file.nextLineStart(p)) {
        starts.push_back(p);
    }
    return starts;
}

std::vector<std::uint64_t> lineStartsBackward(io::FileWindow& file)
{
    std::vector<std::uint64_t> starts;
    for (std::uint64_t p = file.size(); p-- > 0;) {
        if (file.startsLine(p, 0)) {
            starts.insert(starts.begin(), p);
        }
    }
    return starts;
}

// LF, CRLF and a CR alone end a line, as the block line reader reads them;
// every window size (a byte, a few, the whole file) finds the same lines.
TEST(FileWindow, FindsTheLinesOfEveryLineEndWhateverTheWindow)
{
    struct Row {
        std::string bytes;
        std::vector<std::uint64_t> starts;
    };
    const Row rows[] = {
        {"ab\ncd\n", {0, 3}},
        {"ab\r\ncd\r\n", {0, 4}},
        {"ab\rcd\r", {0, 3}},                 // a CR-only file has lines too
        {"ab\r\n\rcd\n\nx", {0, 4, 5, 8, 9}}, // mixed, empty lines, no end on the last
        {"\r\n", {0}},
        {"abc", {0}},
    };
    for (const Row& row : rows) {
        for (const std::size_t window : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
            SCOPED_TRACE(::testing::PrintToString(row.bytes) + " window " + std::to_string(window));
            Opened file(row.bytes);
            io::FileWindow forward(file.fd.get(), row.bytes.size(), window);
            EXPECT_EQ(lineStartsForward(forward), row.starts);
            io::FileWindow backward(file.fd.get(), row.bytes.size(), window);
            EXPECT_EQ(lineStartsBackward(backward), row.starts);
        }
    }
}

// The lines that start with one of three bytes, found forward and backward a
// vector at a time, are the line starts of the plain walk that begin so.
TEST(FileWindow, FindsTheLinesThatStartWithGivenBytes)
{
    std::mt19937 random(5);
    std::string text = "LOCUS\r\n";
    const char* pieces[] = {"\n", "\r", "\r\n", "L", "O", "/", "LOCUS", "x", "acgtacgtacgtacgtacgtacgtacgtacgtacgtacgt"};
    while (text.size() < 5000) {
        text += pieces[random() % std::size(pieces)];
    }
    constexpr char firsts[3] = {'L', 'O', '/'};
    Opened file(text);
    // Windows of every size, and windows whose reads start small and grow,
    // in memory of their own or lent with other bytes in it.
    struct Shape {
        std::size_t window;
        std::size_t firstRead = 0;
        bool lent = false;
    };
    for (const Shape shape : {Shape{1}, Shape{3}, Shape{17}, Shape{4096}, Shape{4096, 2}, Shape{4096, 17, true},
                              Shape{64, 3, true}}) {
        const std::size_t window = shape.window;
        SCOPED_TRACE(std::to_string(window) + " first read " + std::to_string(shape.firstRead));
        std::vector<char> lentForward(window, 'L');
        std::vector<char> lentBackward(window, '/');
        const auto opened = [&](std::vector<char>& lent) {
            return io::FileWindow(file.fd.get(), text.size(), window, nullptr, shape.firstRead,
                                  shape.lent ? lent.data() : nullptr);
        };
        io::FileWindow walk(file.fd.get(), text.size(), 4096);
        std::vector<std::uint64_t> marked;
        for (const std::uint64_t start : lineStartsForward(walk)) {
            if (text[start] == 'L' || text[start] == 'O' || text[start] == '/') {
                marked.push_back(start);
            }
        }
        io::FileWindow forward = opened(lentForward);
        std::vector<std::uint64_t> found;
        for (std::uint64_t p = 0; (p = forward.nextLineStartingWith(p, firsts)) < text.size();) {
            found.push_back(p);
        }
        EXPECT_EQ(found, std::vector<std::uint64_t>(marked.begin() + 1, marked.end())); // after the first line
        io::FileWindow backward = opened(lentBackward);
        std::vector<std::uint64_t> back;
        for (std::uint64_t p = text.size(); (p = backward.previousLineStartingWith(p, 0, firsts)) > 0;) {
            back.insert(back.begin(), p);
        }
        EXPECT_EQ(back, found);
        // From the middle of a line, and with a text that begins later.
        EXPECT_EQ(forward.nextLineStartingWith(marked[3] - 1, firsts), marked[3]);
        EXPECT_EQ(forward.nextLineStartingWith(marked[3], firsts), marked[4]);
        // Up to a limit: the line starting there is not looked for.
        EXPECT_EQ(forward.nextLineStartingWith(marked[3], firsts, marked[4] + 1), marked[4]);
        EXPECT_EQ(forward.nextLineStartingWith(marked[3], firsts, marked[4]), marked[4]);
        EXPECT_EQ(forward.nextLineStartingWith(marked[3], firsts, marked[4] - 1), marked[4] - 1);
        EXPECT_EQ(forward.nextLineStartingWith(marked[3], firsts, text.size() + 10), marked[4]);
        EXPECT_EQ(backward.previousLineStartingWith(marked[5] + 1, 0, firsts), marked[5]);
        EXPECT_EQ(backward.previousLineStartingWith(marked[5], marked[4], firsts), marked[4]);
        EXPECT_EQ(backward.previousLineStartingWith(marked[5], marked[5] - 1, firsts), marked[5] - 1);
    }
}

// The pieces of lines a viewer shows, the line ends it counts and the line
// start it looks back for agree with a plain walk of the bytes, for every
// line end, whatever the window and wherever a CR LF falls.
TEST(FileWindow, TakesLinesInPiecesAndCountsTheirEndsLikeAPlainWalk)
{
    std::mt19937 random(11);
    std::string text;
    const char* pieces[] = {"\n", "\r", "\r\n", "a", "bc", "defghij", "\r\r\n"};
    while (text.size() < 3000) {
        text += pieces[random() % std::size(pieces)];
    }
    const auto endsAt = [&](std::size_t k) {
        return text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n'));
    };
    Opened file(text);
    for (const std::size_t window : {std::size_t{2}, std::size_t{3}, std::size_t{64}, std::size_t{4096}}) {
        SCOPED_TRACE(window);
        io::FileWindow lines(file.fd.get(), text.size(), window);
        for (std::size_t p = 0; p < text.size(); p += 7) {
            for (const std::size_t length : {std::size_t{1}, std::size_t{4}, std::size_t{9}}) {
                std::size_t end = p;
                while (end < text.size() && end - p < length) {
                    const bool lineEnd = endsAt(end) || text[end] == '\r';
                    ++end;
                    if (lineEnd) {
                        end += text[end - 1] == '\r' && end < text.size() && text[end] == '\n';
                        break;
                    }
                }
                EXPECT_EQ(lines.pieceEnd(p, length), end) << p << " " << length;
            }
            const std::size_t to = std::min(text.size() + 3, p * 3 + 5);
            std::uint64_t ends = 0;
            for (std::size_t k = p; k < std::min(to, text.size()); ++k) {
                ends += endsAt(k);
            }
            EXPECT_EQ(lines.lineEndsIn(p, to), ends) << p;
            EXPECT_EQ(lines.endsLine(p), endsAt(p));
            if (p > 0) {
                std::size_t start = p - 1;
                while (start > 0 && !endsAt(start - 1)) {
                    --start;
                }
                std::uint64_t found = 99999;
                EXPECT_TRUE(lines.lineStartBefore(p, text.size(), found));
                EXPECT_EQ(found, start) << p;
                if (p - 1 - start > 2) {
                    EXPECT_FALSE(lines.lineStartBefore(p, 2, found)) << p;
                }
            }
        }
    }
}

TEST(FileWindow, GivesBytesAndLineBeginningsAndNothingPastTheEnd)
{
    Opened file("LOCUS       A\r\n//\n");
    io::FileWindow window(file.fd.get(), 18, 5);
    EXPECT_EQ(window.at(0), 'L');
    EXPECT_EQ(window.at(17), '\n');
    EXPECT_EQ(window.at(18), -1);
    EXPECT_EQ(window.at(1000), -1);
    char key[20];
    EXPECT_EQ(window.lineStart(0, key, 5), "LOCUS");
    EXPECT_EQ(window.lineStart(0, key, 20), "LOCUS       A"); // not past the line end
    EXPECT_EQ(window.lineStart(15, key, 20), "//");
    EXPECT_EQ(window.lineStart(18, key, 20), "");
    EXPECT_EQ(window.nextLineStart(15), 18u);
    EXPECT_EQ(window.readError(), 0);
    // A size short of the file's ends the bytes there.
    io::FileWindow shorter(file.fd.get(), 4, 64);
    EXPECT_EQ(shorter.lineStart(0, key, 20), "LOCU");
    EXPECT_EQ(shorter.nextLineStart(0), 4u);
}

TEST(FileWindow, ReadsNothingOnceStoppedAndSaysWhyAReadFailed)
{
    Opened file("abc\ndef\n");
    std::atomic<bool> stop{true};
    io::FileWindow stopped(file.fd.get(), 8, 64, &stop);
    EXPECT_EQ(stopped.at(0), -1);
    EXPECT_EQ(stopped.bytesRead(), 0u);

    io::FileWindow notOpen(-1, 8, 64);
    EXPECT_EQ(notOpen.at(0), -1);
    EXPECT_EQ(notOpen.readError(), EBADF);
}

} // namespace
