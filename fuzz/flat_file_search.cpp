// The flat-file search over arbitrary input: the first line is the text
// confirmed in the prompt, the rest is the flat file. The search runs over a
// real file with its default blocks and over a stream in tiny blocks (so that
// lines, CR LF pairs and Ctrl-Z fall across block ends). Each must report what
// a plain model of the entry rules finds, every position inside the entry's
// sequence with the pattern standing there, and write the same result file;
// so must the many-core engine with the file cut into parts of a few bytes.

#include <algorithm>
#include <sstream>

#include "analysis/FlatFileRun.h"
#include "analysis/FlatFileSearch.h"
#include "analysis/SequenceSearch.h"
#include "fuzz/FuzzSupport.h"
#include "workspace/FixedText.h"

using workspace::SequenceBuffer;

namespace {

struct EntryHits {
    std::string locus;
    std::vector<int> positions;

    bool operator==(const EntryHits&) const = default;
};

struct ModelResult {
    std::vector<EntryHits> hits;
    std::uint64_t entries = 0;
    std::uint64_t cut = 0; // entries with letters past the line limit or the 14000
};

bool hasLetter(std::string_view line)
{
    return std::any_of(line.begin(), line.end(), [](char c) { return fuzz::referenceGeneLetter(c) != 0; });
}

// The entry rules over pre-split whole lines: an entry starts at "LOCUS" and
// seven blanks (its first 80 characters are its LOCUS line), its letters follow
// the next "ORIGIN" line up to "//" (none when "//" or the next LOCUS line
// comes first) and at most the first 231 lines (60 x
// number < 13900), at most 14000 letters; with whole entries all of them. The
// end of the file inside an entry ends the search; the letters of a last entry
// whose "//" is missing are still searched.
ModelResult referenceSearch(const std::vector<std::string>& lines, std::string_view pattern, bool whole = false)
{
    ModelResult result;
    std::size_t next = 0;
    const auto atEnd = [&] { return next >= lines.size(); };
    const auto read = [&]() -> std::string { return atEnd() ? std::string() : lines[next++]; };
    std::string line = read();
    for (;;) {
        if (atEnd()) {
            return result; // a LOCUS line as the very last line has no entry after it
        }
        while (!line.starts_with("LOCUS       ")) {
            if (atEnd()) {
                return result;
            }
            line = read();
        }
        const std::string locus = line.substr(0, 80);
        // The header runs to ORIGIN; an entry ending first (its "//" or the
        // next LOCUS line) has no bases.
        bool noSequence = false;
        do {
            if (atEnd()) {
                return result;
            }
            line = read();
            noSequence = line.starts_with("//") || line.starts_with("LOCUS       ");
        } while (!noSequence && !line.starts_with("ORIGIN"));
        if (noSequence) {
            ++result.entries;
            if (line.starts_with("//")) {
                line = read();
            }
            continue;
        }

        std::string bases;
        bool ended = false;
        bool cut = false;
        bool limitReached = false;
        for (int number = 1;; ++number) {
            if (atEnd()) {
                ended = true;
                break;
            }
            line = read();
            if (line.starts_with("//")) {
                break;
            }
            if (!whole && number * 60 >= 13900) {
                limitReached = true;
                cut = cut || hasLetter(std::string_view(line).substr(0, 80));
                break;
            }
            for (const char c : line) {
                const char letter = fuzz::referenceGeneLetter(c);
                if (letter != 0) {
                    if (whole || bases.size() < SequenceBuffer::capacity) {
                        bases.push_back(letter);
                    } else {
                        cut = true;
                    }
                }
            }
        }
        ++result.entries;
        EntryHits hits{locus, {}};
        for (std::size_t j = 0; j < bases.size(); ++j) {
            if (std::string_view(bases).substr(j, pattern.size()) == pattern) {
                hits.positions.push_back(static_cast<int>(j + 1));
            }
        }
        if (!hits.positions.empty()) {
            result.hits.push_back(std::move(hits));
        }
        if (ended) {
            result.cut += cut;
            return result;
        }
        while (!line.starts_with("//")) {
            if (atEnd()) {
                result.cut += cut;
                return result;
            }
            line = read();
            cut = cut || (limitReached && !line.starts_with("//") && hasLetter(std::string_view(line).substr(0, 80)));
        }
        result.cut += cut;
        line = read();
    }
}

// The search's own view of one entry, checked while the entry's bases are in `work`.
struct Recorder {
    const SequenceBuffer* work = nullptr;
    std::string_view pattern;
    std::vector<EntryHits> hits;

    bool operator()(std::string_view locusLine, std::span<const analysis::FlatFilePosition> positions)
    {
        FUZZ_REQUIRE(locusLine.size() <= 80 && locusLine.starts_with("LOCUS       "));
        FUZZ_REQUIRE(!positions.empty());
        fuzz::requireBasesThenBlanks(*work);
        const std::string_view bases = work->sequence();
        analysis::FlatFilePosition previous = 0;
        for (const analysis::FlatFilePosition j : positions) {
            FUZZ_REQUIRE(j > previous && j >= 1 && static_cast<std::size_t>(j) <= bases.size());
            FUZZ_REQUIRE(bases.substr(static_cast<std::size_t>(j - 1), pattern.size()) == pattern);
            previous = j;
        }
        hits.push_back({std::string(locusLine), std::vector<int>(positions.begin(), positions.end())});
        return true;
    }
};

void requireReport(const analysis::FlatFileSearchReport& report, const ModelResult& expected,
                   const std::vector<EntryHits>& hits)
{
    FUZZ_REQUIRE(report.ok());
    FUZZ_REQUIRE(hits == expected.hits);
    FUZZ_REQUIRE(report.entriesSearched == expected.entries);
    FUZZ_REQUIRE(report.entriesCut == expected.cut);
    std::uint64_t matches = 0;
    for (const EntryHits& h : hits) {
        matches += h.positions.size();
    }
    FUZZ_REQUIRE(report.matches == matches);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::asText(data, size);
    const std::size_t split = std::min(input.find('\n'), input.size());
    const workspace::PromptText confirmed(input.substr(0, split));
    const std::string_view flatFile = input.substr(std::min(split + 1, input.size()));
    const analysis::SearchPattern searched = analysis::searchPattern(confirmed.view());
    const std::string_view pattern = searched.view();
    const std::vector<std::string> lines = fuzz::referenceLines(flatFile, std::string::npos);
    const ModelResult expected = referenceSearch(lines, pattern);

    static SequenceBuffer work;

    // Larger than any input the fuzzer makes, so the whole file is one block as
    // with the default size, without a fresh MiB for every run.
    analysis::FlatFileSearchOptions wholeBlock;
    wholeBlock.blockSize = 64 * 1024;

    // A real file in one block.
    fuzz::ScratchFile& file = fuzz::scratchFile();
    file.write(flatFile);
    {
        Recorder recorder{&work, pattern, {}};
        analysis::FlatFileSearchOptions options = wholeBlock;
        options.work = &work;
        const int fd = file.openForReading();
        const auto report = analysis::scanFlatFile(fd, pattern, std::ref(recorder), options);
        ::close(fd);
        requireReport(report, expected, recorder.hits);
        FUZZ_REQUIRE(report.bytesRead <= flatFile.size());
        fuzz::requireBasesThenBlanks(work);
    }

    // A stream in tiny blocks, with a progress report after every block.
    {
        Recorder recorder{&work, pattern, {}};
        analysis::FlatFileSearchOptions options;
        options.work = &work;
        options.blockSize = 1 + size % 23;
        options.progressInterval = 1;
        std::uint64_t lastDone = 0;
        options.progress = [&](std::uint64_t done, std::uint64_t) {
            FUZZ_REQUIRE(done > lastDone && done <= flatFile.size());
            lastDone = done;
            return true;
        };
        std::istringstream in{std::string(flatFile)};
        const auto report = analysis::scanFlatFile(in, pattern, std::ref(recorder), options);
        requireReport(report, expected, recorder.hits);
    }

    // Whole entries in tiny blocks: every letter, in chunks that a match may span.
    {
        const ModelResult whole = referenceSearch(lines, pattern, true);
        std::string wanted;
        for (const EntryHits& h : whole.hits) {
            for (const int p : h.positions) {
                wanted += h.locus + "\r\n" + std::to_string(p) + "\r\n \r\n";
            }
        }
        analysis::FlatFileSearchOptions options;
        options.blockSize = 1 + size % 19;
        options.wholeEntries = true;
        std::istringstream in{std::string(flatFile)};
        std::ostringstream out;
        const auto report = analysis::writeFlatFileSearch(in, pattern, out, options);
        FUZZ_REQUIRE(report.ok());
        FUZZ_REQUIRE(report.entriesSearched == whole.entries);
        FUZZ_REQUIRE(report.entriesCut == 0);
        FUZZ_REQUIRE(out.str() == wanted);
    }

    // The result file: three CR LF lines per occurrence, nothing when nothing is found.
    {
        std::string wanted;
        for (const EntryHits& h : expected.hits) {
            for (const int p : h.positions) {
                wanted += h.locus + "\r\n" + std::to_string(p) + "\r\n \r\n";
            }
        }
        std::istringstream in{std::string(flatFile)};
        std::ostringstream out;
        const auto report = analysis::writeFlatFileSearch(in, pattern, out, wholeBlock);
        FUZZ_REQUIRE(report.ok());
        FUZZ_REQUIRE(out.str() == wanted);

        // The many-core engine, the file cut into parts of 16 bytes up, on
        // three threads: the same bytes, entries and cut entries, in either mode.
        {
            const bool whole = size % 2 == 1; // one mode per input keeps the runs quick
            analysis::FlatFileRunOptions run;
            run.workers = 3;
            run.partSize = 16 + size % 2039;
            run.wholeEntries = whole;
            const analysis::FlatFileInput scratch{"fuzz", file.path(), -1};
            std::ostringstream parts;
            const auto done = analysis::runFlatFileSearch(std::span(&scratch, 1), pattern, parts, run);
            FUZZ_REQUIRE(done.ok());
            const ModelResult model = whole ? referenceSearch(lines, pattern, true) : expected;
            FUZZ_REQUIRE(done.entriesSearched == model.entries);
            FUZZ_REQUIRE(done.entriesCut.at(0) == (whole ? 0 : model.cut));
            if (!whole) {
                FUZZ_REQUIRE(parts.str() == wanted);
            } else {
                std::istringstream again{std::string(flatFile)};
                std::ostringstream alone;
                analysis::FlatFileSearchOptions options = wholeBlock;
                options.wholeEntries = true;
                analysis::writeFlatFileSearch(again, pattern, alone, options);
                FUZZ_REQUIRE(parts.str() == alone.str());
            }
        }
    }
    return 0;
}
