// helix_flatfile_search FILE [PATTERN] [--repeat N] [--block BYTES]
// Runs the flat-file search over FILE (read with read(2), results into a
// discarding stream) and prints the best of N runs:
//   seconds=<s> bytes=<n> entries=<n> matches=<n>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "analysis/FlatFileSearch.h"

namespace {

// Counts what it is given and keeps none of it.
class DiscardBuffer : public std::streambuf {
public:
    std::streamsize written = 0;

protected:
    // Returning n tells the stream that everything was taken, so it never goes into a failed
    // state.
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        written += n;
        return n;
    }
    // No put area is ever set, so single characters arrive here. Returning eof would mean failure,
    // and not_eof rules that out.
    int_type overflow(int_type c) override
    {
        ++written;
        return traits_type::not_eof(c);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [PATTERN] [--repeat N] [--block BYTES]\n", argv[0]);
        return 2;
    }
    std::string pattern = "gaattc";
    int repeat = 3;
    analysis::FlatFileSearchOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option counts only with a value after it. Any other argument becomes the pattern, and
        // the last one wins.
        if (arg == "--repeat" && i + 1 < argc) {
            // atoi gives 0 for text that is no number; raising it to 1 ensures that `best` and
            // `report` are filled by a run.
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--block" && i + 1 < argc) {
            options.blockSize = static_cast<std::size_t>(std::max(1L, std::atol(argv[++i])));
        } else {
            pattern = arg;
        }
    }
    const int fd = ::open(argv[1], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    double best = 1e300;
    analysis::FlatFileSearchReport report;
    for (int run = 0; run < repeat; ++run) {
        // A run leaves the descriptor where its reading ended, so each one starts by going back.
        // This needs a seekable file: a pipe ends here with an error.
        if (::lseek(fd, 0, SEEK_SET) != 0) {
            std::perror("lseek");
            return 1;
        }
        DiscardBuffer discard;
        std::ostream out(&discard);
        // The clock starts after the rewind and the stream's setup, so only the search is timed.
        const auto start = std::chrono::steady_clock::now();
        report = analysis::writeFlatFileSearch(fd, pattern, out, options);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!report.ok()) {
            std::fprintf(stderr, "search failed (end %d, errno %d)\n", static_cast<int>(report.end), report.errorNumber);
            return 1;
        }
        // The shortest run is kept because other load on the machine, or a file not yet in the
        // page cache, only adds time.
        best = std::min(best, took.count());
    }
    ::close(fd);
    // Only the seconds are the best run's; the counts come from the last run.
    std::printf("seconds=%.6f bytes=%llu entries=%llu matches=%llu\n", best,
                static_cast<unsigned long long>(report.bytesRead),
                static_cast<unsigned long long>(report.entriesSearched),
                static_cast<unsigned long long>(report.matches));
    return 0;
}
