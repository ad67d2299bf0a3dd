// Our DEFLATE decoder on one thread over a gzip member, as the parallel
// inflater's workers run it: the member is cut at the first dynamic block
// after every 256 KiB of compressed data, and each piece is decoded with the
// 32 KiB before it unknown (16-bit symbols, markers for that window), or with
// bytes (--bytes, the text before known). Prints the MB/s of output.
//
//   helix_inflate_loop [--bytes] [--repeat N] FILE.gz
#include "io/Inflate.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

using namespace io::inflate;

// The bit where the member's deflate data starts (after its gzip header).
std::uint64_t dataStart(const std::vector<unsigned char>& file)
{
    std::size_t at = 10;
    const unsigned flags = file.size() > 3 ? file[3] : 0;
    if (flags & 4) {
        at += 2 + (file[at] | file[at + 1] << 8);
    }
    for (unsigned bit : {8u, 16u}) {
        if (flags & bit) {
            while (at < file.size() && file[at] != 0) {
                ++at;
            }
            ++at;
        }
    }
    if (flags & 2) {
        at += 2;
    }
    return at * 8;
}

template <typename Symbol>
std::uint64_t decodeAll(const std::vector<unsigned char>& file, bool& ok)
{
    Fetch fetch = [&](std::uint64_t offset, unsigned char* into, std::size_t size) -> std::ptrdiff_t {
        if (offset >= file.size()) {
            return 0;
        }
        const std::size_t n = std::min<std::size_t>(size, file.size() - offset);
        std::memcpy(into, file.data() + offset, n);
        return static_cast<std::ptrdiff_t>(n);
    };
    BitReader in(fetch, 0, file.size(), 1 << 20);
    in.seek(dataStart(file));
    SymbolBuffer<Symbol> out;
    std::vector<Symbol> zeros(windowSize);
    std::uint64_t total = 0;
    for (;;) {
        if constexpr (sizeof(Symbol) == 2) {
            out.startWithMarkers();
        } else {
            out.startWith(zeros.data(), windowSize);
        }
        DecodeLimits limits;
        limits.stopAt = in.position() + 8 * (256 << 10);
        const DecodeEnd end = decodeBlocks(in, out, limits);
        total += out.decodedSize();
        if (end == DecodeEnd::finished) {
            ok = true;
            return total;
        }
        if (end != DecodeEnd::stopped) {
            ok = false;
            return total;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    bool bytes = false;
    int repeat = 3;
    int arg = 1;
    for (; arg < argc - 1; ++arg) {
        if (std::strcmp(argv[arg], "--bytes") == 0) {
            bytes = true;
        } else if (std::strcmp(argv[arg], "--repeat") == 0 && arg + 1 < argc - 1) {
            repeat = std::atoi(argv[++arg]);
        } else {
            break;
        }
    }
    if (arg != argc - 1) {
        std::fprintf(stderr, "usage: helix_inflate_loop [--bytes] [--repeat N] FILE.gz\n");
        return 2;
    }
    std::ifstream f(argv[arg], std::ios::binary | std::ios::ate);
    std::vector<unsigned char> file(f ? static_cast<std::size_t>(f.tellg()) : 0);
    f.seekg(0);
    if (!f || !f.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()))) {
        std::perror(argv[arg]);
        return 1;
    }
    double best = 1e30;
    std::uint64_t total = 0;
    bool ok = false;
    for (int r = 0; r < repeat; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        total = bytes ? decodeAll<std::uint8_t>(file, ok) : decodeAll<std::uint16_t>(file, ok);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
        best = std::min(best, took.count());
    }
    std::printf("%s: %llu symbols%s, best %.3f s, %.0f MB/s\n", bytes ? "bytes" : "markers",
                static_cast<unsigned long long>(total), ok ? "" : " (stopped early)", best, static_cast<double>(total) / best / 1e6);
    return ok ? 0 : 1;
}
