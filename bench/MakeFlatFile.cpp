// helix_make_flatfile OUT MEGABYTES [--line-end lf|crlf|cr] [--seed N] [--entry-bases N]
// Writes a synthetic multi-entry GenBank flat file of about MEGABYTES * 10^6 bytes.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "bench/FlatFileGenerator.h"

// Exits with 2 for a bad command line, 1 when OUT cannot be created or written, and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT MEGABYTES [--line-end lf|crlf|cr] [--seed N] [--entry-bases N]\n", argv[0]);
        return 2;
    }
    bench::FlatFileShape shape;
    // Fractions are allowed: 0.5 gives 500000 bytes. Text that is no number reads as 0.
    shape.targetBytes = static_cast<std::uint64_t>(std::strtod(argv[2], nullptr) * 1e6);
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const std::string_view value = argv[i + 1];
        if (option == "--line-end") {
            // Any value besides crlf and cr, lf included, gives a line feed.
            shape.lineEnd = value == "crlf" ? "\r\n" : value == "cr" ? "\r" : "\n";
        } else if (option == "--entry-bases") {
            shape.minBases = shape.maxBases = static_cast<int>(std::strtol(argv[i + 1], nullptr, 10));
        } else if (option == "--seed") {
            shape.seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::ofstream out;
    const std::size_t bufferSize = 1u << 20;
    auto buffer = std::make_unique<char[]>(bufferSize);
    // Set before open, since libstdc++ ignores a buffer given to a file already open. The array is
    // destroyed before the stream, so the close below must come while it still lives.
    out.rdbuf()->pubsetbuf(buffer.get(), static_cast<std::streamsize>(bufferSize));
    // Binary mode keeps the chosen line ends from being translated.
    out.open(argv[1], std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const std::uint64_t bytes = bench::writeFlatFile(out, shape);
    // Closing flushes the last buffered bytes, so a full disk may show only in the check after it.
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %llu bytes\n", argv[1], static_cast<unsigned long long>(bytes));
    return 0;
}
