#pragma once

// What every fuzz target shares: the check that aborts with a message (so that
// libFuzzer records the input as a crash), a plain model of the system's line
// and letter rules to compare the readers with, and a scratch file for the
// routines that take a file name or a descriptor.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/SequenceBuffer.h"

namespace fuzz {

// Prints the broken rule and aborts; never returns.
[[noreturn]] inline void fail(const char* rule, const char* file, int line)
{
    std::fprintf(stderr, "\n*** rule broken at %s:%d: %s\n", file, line, rule);
    std::abort();
}

#define FUZZ_REQUIRE(condition)                          \
    do {                                                 \
        if (!(condition)) {                              \
            ::fuzz::fail(#condition, __FILE__, __LINE__); \
        }                                                \
    } while (false)

inline std::string_view asText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// The lines of a text as every reader of the system takes them: a line ends at
// CR, LF or CR LF, only its first 80 characters count, the text ends at the
// first Ctrl-Z, and a text ending right after a line end has no further line.
// Deliberately simple: one pass, no blocks, no buffers of fixed size.
// `keep` other than 80 keeps that many characters of each line instead.
inline std::vector<std::string> referenceLines(std::string_view text, std::size_t keep = 80)
{
    std::vector<std::string> lines;
    const std::size_t stop = std::min(text.find('\x1a'), text.size());
    std::size_t i = 0;
    while (i < stop) {
        std::size_t end = i;
        while (end < stop && text[end] != '\r' && text[end] != '\n') {
            ++end;
        }
        lines.emplace_back(text.substr(i, std::min<std::size_t>(end - i, keep)));
        if (end < stop && text[end] == '\r' && end + 1 < stop && text[end + 1] == '\n') {
            ++end;
        }
        i = end + 1;
    }
    return lines;
}

// a, c, g, t and u in either case, lower-cased; everything else is no letter (0).
inline char referenceLetter(char c)
{
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    switch (lower) {
    case 'a':
    case 'c':
    case 'g':
    case 't':
    case 'u':
        return lower;
    default:
        return 0;
    }
}

// The sequence letters of lines[first..], in order, unlimited.
inline std::string referenceLetters(const std::vector<std::string>& lines, std::size_t first = 0)
{
    std::string letters;
    for (std::size_t i = first; i < lines.size(); ++i) {
        for (const char c : lines[i]) {
            if (const char letter = referenceLetter(c)) {
                letters.push_back(letter);
            }
        }
    }
    return letters;
}

// A buffer holds a, c, g, t or u from position 1 up to its first blank and
// only blanks after it (positions past 14000 included).
inline void requireBasesThenBlanks(const workspace::SequenceBuffer& buffer)
{
    const std::string_view cells(buffer.data(), workspace::SequenceBuffer::capacity);
    const std::size_t length = std::min(cells.find(' '), cells.size());
    FUZZ_REQUIRE(buffer.length() == static_cast<int>(length));
    FUZZ_REQUIRE(cells.substr(0, length).find_first_not_of("acgtu") == std::string_view::npos);
    FUZZ_REQUIRE(cells.substr(length).find_first_not_of(' ') == std::string_view::npos);
    FUZZ_REQUIRE(buffer.at(0) == ' ' && buffer.at(workspace::SequenceBuffer::capacity + 1) == ' ');
}

// What a buffer must hold after the letter filter stored `letters` into a blank
// buffer: the first 14000 of them from position 1, blanks after them, and
// nothing but a, c, g, t and u before the first blank.
inline void requireFilled(const workspace::SequenceBuffer& buffer, std::string_view letters)
{
    const std::size_t kept = std::min<std::size_t>(letters.size(), workspace::SequenceBuffer::capacity);
    requireBasesThenBlanks(buffer);
    FUZZ_REQUIRE(buffer.sequence() == letters.substr(0, kept));
}

// One regular file in the temporary directory, rewritten for every input and
// removed when the process ends.
class ScratchFile {
public:
    ScratchFile()
    {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/helix-fuzz-XXXXXX";
        fd_ = ::mkstemp(path_.data());
        if (fd_ < 0) {
            std::perror("helix fuzz: cannot create a scratch file");
            std::abort();
        }
    }
    ~ScratchFile()
    {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Makes the file hold exactly `bytes`.
    void write(std::string_view bytes)
    {
        FUZZ_REQUIRE(::ftruncate(fd_, 0) == 0);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            FUZZ_REQUIRE(n > 0);
            done += static_cast<std::size_t>(n);
        }
    }

    // A new read-only descriptor at the start of the file; the caller closes it.
    int openForReading() const
    {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        FUZZ_REQUIRE(fd >= 0);
        return fd;
    }

    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

// The scratch file of this process (made on first use).
inline ScratchFile& scratchFile()
{
    static ScratchFile file;
    return file;
}

} // namespace fuzz
