// Micro benchmarks of the exact-match scan on one gene of 14000 bases, of the
// flat-file search over a generated file held in memory, and of the search for
// all 93 restriction sites by each of its loops.
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/FlatFileSearch.h"
#include "analysis/RestrictionMap.h"
#include "analysis/SequenceSearch.h"
#include "bench/FlatFileGenerator.h"

namespace {

workspace::SequenceBuffer randomGene(std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::string bases(workspace::SequenceBuffer::capacity, 'a');
    for (char& c : bases) {
        c = "acgt"[random() & 3u];
    }
    workspace::SequenceBuffer gene;
    gene.assign(bases);
    return gene;
}

void listMatchesOnGene(benchmark::State& state, const std::string& pattern)
{
    const workspace::SequenceBuffer gene = randomGene(7);
    std::vector<int> positions;
    positions.reserve(workspace::SequenceBuffer::capacity + 1);
    for (auto _ : state) {
        analysis::listMatches(gene, pattern, positions);
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * workspace::SequenceBuffer::capacity);
    state.counters["matches"] = static_cast<double>(positions.size());
}

BENCHMARK_CAPTURE(listMatchesOnGene, gaattc, std::string("gaattc"));
BENCHMARK_CAPTURE(listMatchesOnGene, one_letter, std::string("g"));
BENCHMARK_CAPTURE(listMatchesOnGene, two_letters, std::string("ga"));
BENCHMARK_CAPTURE(listMatchesOnGene, twelve_letters, std::string("acgtacgtacgt"));
BENCHMARK_CAPTURE(listMatchesOnGene, capitals, std::string("GAATTC"));
BENCHMARK_CAPTURE(listMatchesOnGene, empty, std::string());
BENCHMARK_CAPTURE(listMatchesOnGene, length_128, std::string(128, 'a'));

// Reads a string in place, as a file in the page cache would be read.
class StringReadBuffer : public std::streambuf {
public:
    explicit StringReadBuffer(const std::string& text)
    {
        char* begin = const_cast<char*>(text.data());
        setg(begin, begin, begin + text.size());
    }
};

void flatFileInMemory(benchmark::State& state)
{
    std::ostringstream file;
    bench::FlatFileShape shape;
    shape.targetBytes = 32u << 20;
    bench::writeFlatFile(file, shape);
    const std::string text = file.str();
    for (auto _ : state) {
        StringReadBuffer buffer(text);
        std::istream in(&buffer);
        std::uint64_t matches = 0;
        const auto report = analysis::scanFlatFile(in, "gaattc", [&](std::string_view, std::span<const analysis::FlatFilePosition> p) {
            matches += p.size();
            return true;
        });
        benchmark::DoNotOptimize(matches);
        if (!report.ok()) {
            state.SkipWithError("search failed");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(flatFileInMemory)->Unit(benchmark::kMillisecond);

// All sites over 4 MiB of random bases (a cut about every eleven), by the
// portable loop, AVX2 and AVX-512 where the processor has them.
void allSitesByLoop(benchmark::State& state, analysis::SiteLoop loop)
{
    if (!analysis::siteLoopAvailable(loop)) {
        state.SkipWithError("the processor lacks this loop");
        return;
    }
    std::mt19937 random(24);
    std::string bases(4u << 20, 'a');
    for (char& c : bases) {
        c = "acgt"[random() & 3u];
    }
    for (auto _ : state) {
        const analysis::CutPositionTable cuts = analysis::findAllCutPositions(bases, analysis::NonBases::PassNoLetter, loop);
        benchmark::DoNotOptimize(cuts.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bases.size()));
}

BENCHMARK_CAPTURE(allSitesByLoop, portable, analysis::SiteLoop::Portable)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(allSitesByLoop, avx2, analysis::SiteLoop::Avx2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(allSitesByLoop, avx512, analysis::SiteLoop::Avx512)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
