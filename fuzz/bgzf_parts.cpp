// One BGZF flat file searched in parts on several threads against the search
// on one thread. The first byte of an input chooses the threads (2 to 5) and
// the size of the windows (a block or so, a few, many); the rest is the file.
// Whatever the file: no crash, no hang, and the parts end as the one thread
// does: the same end, failure message and notes, and the same results when
// it read to its end. Before a failure the results agree but for those of the
// last entry of the shorter (the bytes right before broken data are the
// failing inflate's, which ISA-L leaves to depend on its buffers).
#include <unistd.h>

#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "analysis/FlatFileRun.h"

namespace {

struct Searched {
    analysis::FlatFileRunReport report;
    std::string results;
};

Searched search(const std::string& path, unsigned workers, std::uint64_t window)
{
    const std::vector<analysis::FlatFileInput> inputs = {{"f.gz", path, -1}};
    analysis::FlatFileRunOptions options;
    options.workers = workers;
    options.partSize = window;
    options.minimumPartSize = 1;
    std::ostringstream out;
    Searched searched;
    searched.report = analysis::runFlatFileSearch(inputs, "gaattc", out, options);
    searched.results = out.str();
    return searched;
}

// The results without those of their last entry (the lines under its LOCUS line).
std::string_view withoutLastEntry(std::string_view results)
{
    const std::size_t last = results.rfind("LOCUS");
    if (last == std::string_view::npos) {
        return {};
    }
    const std::string_view locus = results.substr(last, results.find("\r\n", last) - last);
    return results.substr(0, results.find(locus));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    static fuzz::ScratchFile scratch;
    const unsigned workers = 2 + (data[0] & 3);
    const std::uint64_t window = (data[0] & 0x30) == 0 ? 40 : (data[0] & 0x30) == 0x10 ? 700 : 5000;
    scratch.write(fuzz::asText(data + 1, size - 1));

    const Searched alone = search(scratch.path(), 1, window);
    const Searched parts = search(scratch.path(), workers, window);
    const std::string_view partsBefore = withoutLastEntry(parts.results);
    const std::string_view aloneBefore = withoutLastEntry(alone.results);
    const bool sameResults = alone.report.ok() ? parts.results == alone.results
                                               : partsBefore.starts_with(aloneBefore) || aloneBefore.starts_with(partsBefore);
    if (!sameResults || parts.report.failure != alone.report.failure || parts.report.notes != alone.report.notes) {
        std::fprintf(stderr, "one thread: %zu bytes \"%s\"; parts: %zu bytes \"%s\"\n", alone.results.size(),
                     alone.report.failure.c_str(), parts.results.size(), parts.report.failure.c_str());
    }
    FUZZ_REQUIRE(parts.report.end == alone.report.end);
    FUZZ_REQUIRE(parts.report.failure == alone.report.failure);
    FUZZ_REQUIRE(parts.report.notes == alone.report.notes);
    FUZZ_REQUIRE(sameResults);
    if (alone.report.ok()) {
        FUZZ_REQUIRE(parts.report.entriesSearched == alone.report.entriesSearched);
        FUZZ_REQUIRE(parts.report.bytesAfterEndMark == alone.report.bytesAfterEndMark);
        FUZZ_REQUIRE(parts.report.bytesConsumed == alone.report.bytesConsumed);
    }
    return 0;
}
