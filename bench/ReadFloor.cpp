// The least a pass over a regular file can take on this machine: N threads
// take blocks of K KiB by one shared counter, read each with pread (as the
// flat-file engine reads a plain file) and count the newlines in it, so that
// every byte is looked at once; nothing else. bench/run-goals sets its best
// time beside the engine's on the same file, to show how much of a run is the
// kernel's copy out of the page cache and how far the threads can take it.
// It prints the newlines counted, so that the work cannot be left out.
//
//   helix_read_floor [-j N] [--block KiB] FILE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The newlines in [text, text + size), 16 bytes a step where the processor
// has SSE2 (any x86-64), as the engine's own line kernels look at text.
std::uint64_t countNewlines(const char* text, std::size_t size)
{
    std::uint64_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Up to 255 steps count into 16 byte lanes, which are then summed.
    const __m128i newline = _mm_set1_epi8('\n');
    while (i + 16 <= size) {
        __m128i lanes = _mm_setzero_si128();
        for (unsigned step = 0; step < 255 && i + 16 <= size; ++step, i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, newline));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; i < size; ++i) {
        count += text[i] == '\n' ? 1 : 0;
    }
    return count;
}

struct Pass {
    int fd = -1;
    std::uint64_t size = 0;
    std::size_t block = 0;
    std::atomic<std::uint64_t> next{0};
    std::atomic<std::uint64_t> newlines{0};
    std::atomic<int> failure{0};
};

void readBlocks(Pass& pass)
{
    const std::unique_ptr<char[]> buffer(new char[pass.block]);
    std::uint64_t newlines = 0;
    for (;;) {
        const std::uint64_t at = pass.next.fetch_add(pass.block, std::memory_order_relaxed);
        if (at >= pass.size) {
            break;
        }
        const ssize_t got = ::pread(pass.fd, buffer.get(), pass.block, static_cast<off_t>(at));
        if (got < 0) {
            pass.failure.store(errno);
            break;
        }
        newlines += countNewlines(buffer.get(), static_cast<std::size_t>(got));
    }
    pass.newlines.fetch_add(newlines, std::memory_order_relaxed);
}

} // namespace

int main(int argc, char** argv)
{
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::size_t blockKiB = 64;
    int arg = 1;
    for (; arg + 1 < argc; arg += 2) {
        if (std::strcmp(argv[arg], "-j") == 0) {
            threads = static_cast<unsigned>(std::max(1, std::atoi(argv[arg + 1])));
        } else if (std::strcmp(argv[arg], "--block") == 0) {
            blockKiB = static_cast<std::size_t>(std::max(1, std::atoi(argv[arg + 1])));
        } else {
            break;
        }
    }
    if (arg + 1 != argc) {
        std::fprintf(stderr, "usage: helix_read_floor [-j N] [--block KiB] FILE\n");
        return 2;
    }
    Pass pass;
    pass.fd = ::open(argv[arg], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (pass.fd < 0 || ::fstat(pass.fd, &st) != 0) {
        std::perror(argv[arg]);
        return 1;
    }
    pass.size = static_cast<std::uint64_t>(st.st_size);
    pass.block = blockKiB << 10;
    std::vector<std::thread> others;
    for (unsigned i = 1; i < threads; ++i) {
        others.emplace_back(readBlocks, std::ref(pass));
    }
    readBlocks(pass);
    for (std::thread& t : others) {
        t.join();
    }
    ::close(pass.fd);
    if (pass.failure.load() != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[arg], std::strerror(pass.failure.load()));
        return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(pass.newlines.load()));
    return 0;
}
