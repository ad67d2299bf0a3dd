// helix_make_fasta OUT MEGABYTES [--seed N] [--bases MIN-MAX]
// Writes a synthetic multi-record FASTA file of about MEGABYTES * 10^6 bytes:
// records ">seqN synthetic record" of MIN to MAX upper-case bases (default
// 10000-1000000; 150-150 gives short reads) in lines of 60, a run of N here
// and there. The same arguments give the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    std::uint64_t seed = 1;
    long minBases = 10000;
    long maxBases = 1000000;
    bool usage = argc < 3 || argc % 2 == 0;
    for (int i = 3; !usage && i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        char* rest = nullptr;
        if (option == "--seed") {
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (option == "--bases") {
            minBases = std::strtol(argv[i + 1], &rest, 10);
            maxBases = *rest == '-' ? std::strtol(rest + 1, nullptr, 10) : 0;
            usage = minBases < 1 || maxBases < minBases;
        } else {
            usage = true;
        }
    }
    if (usage) {
        std::fprintf(stderr, "usage: %s OUT MEGABYTES [--seed N] [--bases MIN-MAX]\n", argv[0]);
        return 2;
    }
    const auto target = static_cast<std::uint64_t>(std::strtod(argv[2], nullptr) * 1e6);
    std::mt19937_64 random(seed);
    std::ofstream out;
    const std::size_t bufferSize = 1u << 20;
    auto buffer = std::make_unique<char[]>(bufferSize);
    out.rdbuf()->pubsetbuf(buffer.get(), static_cast<std::streamsize>(bufferSize));
    out.open(argv[1], std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    std::uniform_int_distribution<long> length(minBases, maxBases);
    std::uint64_t written = 0;
    std::string line;
    for (int record = 1; written < target; ++record) {
        const std::string header = ">seq" + std::to_string(record) + " synthetic record\n";
        out << header;
        written += header.size();
        long bases = length(random);
        std::uint64_t bits = 0;
        int left = 0;      // random bits left in `bits`
        int gapLeft = 0;   // bases of N still to write
        while (bases > 0) {
            line.clear();
            for (int i = 0; i < 60 && bases > 0; ++i, --bases) {
                if (gapLeft == 0 && random() % 20000 == 0) {
                    gapLeft = 100 + static_cast<int>(random() % 900);
                }
                if (gapLeft > 0) {
                    --gapLeft;
                    line += 'N';
                    continue;
                }
                if (left == 0) {
                    bits = random();
                    left = 32;
                }
                line += "ACGT"[bits & 3];
                bits >>= 2;
                --left;
            }
            line += '\n';
            out << line;
            written += line.size();
        }
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %llu bytes\n", argv[1], static_cast<unsigned long long>(written));
    return 0;
}
