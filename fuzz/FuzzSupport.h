#pragma once

// What every fuzz target shares: the check that aborts with a message (so that
// libFuzzer records the input as a crash), the plain models of the system's
// line and letter rules to compare the readers with (tests/support), and a
// scratch file for the routines that take a file name or a descriptor.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/ReferenceModels.h"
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

// The plain models of the line and letter rules, shared with the tests.
using testsupport::referenceGeneLetter;
using testsupport::referenceGeneLetters;
using testsupport::referenceLetter;
using testsupport::referenceLetters;
using testsupport::referenceLines;
using testsupport::wholeLines;

// The letters a gene holds: the bases and the IUPAC ambiguity letters.
inline constexpr std::string_view geneLetters = "acgtubdhkmnrsvwy";

// A buffer holds the letters `allowed` (by default the gene letters, as the
// readers and the flat-file search keep them) from position 1 up to its first
// blank and only blanks after it (positions past 14000 included).
inline void requireBasesThenBlanks(const workspace::SequenceBuffer& buffer, std::string_view allowed = geneLetters)
{
    const std::string_view cells(buffer.data(), workspace::SequenceBuffer::capacity);
    const std::size_t length = std::min(cells.find(' '), cells.size());
    FUZZ_REQUIRE(buffer.length() == static_cast<int>(length));
    FUZZ_REQUIRE(cells.substr(0, length).find_first_not_of(allowed) == std::string_view::npos);
    FUZZ_REQUIRE(cells.substr(length).find_first_not_of(' ') == std::string_view::npos);
    FUZZ_REQUIRE(buffer.at(0) == ' ' && buffer.at(workspace::SequenceBuffer::capacity + 1) == ' ');
}

// What a buffer must hold after the letter filter stored `letters` into a blank
// buffer: the first 14000 of them from position 1, blanks after them, and
// nothing but gene letters before the first blank.
inline void requireFilled(const workspace::SequenceBuffer& buffer, std::string_view letters)
{
    const std::size_t kept = std::min<std::size_t>(letters.size(), workspace::SequenceBuffer::capacity);
    requireBasesThenBlanks(buffer, geneLetters);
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
