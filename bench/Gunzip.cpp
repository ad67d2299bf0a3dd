// Decompresses one file to standard output through the byte sources, as
// `igzip -dc FILE` does, on -j N threads (a gzip member of a few MB or more is
// then inflated in parallel), so that bench/run-gunzip can set the two side
// by side and compare their bytes.
//
//   helix_gunzip [-j N] FILE
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "io/ByteSource.h"

int main(int argc, char** argv)
{
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "-j") == 0) {
        threads = static_cast<unsigned>(std::max(1, std::atoi(argv[arg + 1])));
        arg += 2;
    }
    if (arg + 1 != argc) {
        std::fprintf(stderr, "usage: helix_gunzip [-j N] FILE\n");
        return 2;
    }
    const int fd = ::open(argv[arg], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[arg]);
        return 1;
    }
    const auto source = io::openByteSource(fd, nullptr, nullptr, threads);
    std::vector<char> block(1 << 20);
    for (;;) {
        const std::ptrdiff_t got = source->read(block.data(), block.size());
        if (got < 0) {
            std::fprintf(stderr, "%s\n", io::sourceFailureMessage(argv[arg], *source).c_str());
            return 1;
        }
        if (got == 0) {
            break;
        }
        for (std::ptrdiff_t done = 0; done < got;) {
            const ssize_t n = ::write(1, block.data() + done, static_cast<std::size_t>(got - done));
            if (n < 0) {
                std::perror("write");
                return 1;
            }
            done += n;
        }
    }
    ::close(fd);
    return 0;
}
