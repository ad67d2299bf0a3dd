// The record reader of helixbench-batch's tables. The first byte of an input
// chooses the layout (detected, FASTA, GenBank, text) and a read size of 1 to
// 16 bytes; the rest is the file. Whatever the input:
//   - no crash, no hang, nothing read past the input;
//   - the records are the same whatever the read size (lines, CR LF and
//     headers cut at any byte between two reads);
//   - an id is one word, never empty; bases hold no line end and no
//     upper-case letter, and no tab, nor (but in FASTA records, whose lines
//     may hold blanks) a blank; a text record holds a, c, g, t and u only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "genefiles/SequenceRecords.h"
#include "io/ByteSource.h"

namespace {

using Records = std::vector<std::pair<std::string, std::string>>;

Records readAll(std::string_view bytes, std::optional<genefiles::RecordLayout> layout, std::size_t blockSize,
                genefiles::RecordLayout& seen)
{
    const std::unique_ptr<io::ByteSource> source = io::memorySource(bytes);
    genefiles::SequenceRecordReader reader(*source, layout, "text", blockSize);
    Records records;
    genefiles::SequenceRecord record;
    while (reader.next(record)) {
        records.emplace_back(record.id, record.bases);
    }
    FUZZ_REQUIRE(!reader.failed() && !reader.stopped());
    seen = reader.layout();
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::uint8_t control = data[0];
    const std::string_view bytes = fuzz::asText(data + 1, size - 1);
    std::optional<genefiles::RecordLayout> layout;
    switch (control & 3) {
    case 1: layout = genefiles::RecordLayout::Fasta; break;
    case 2: layout = genefiles::RecordLayout::GenBank; break;
    case 3: layout = genefiles::RecordLayout::Text; break;
    default: break;
    }
    const std::size_t small = 1 + ((control >> 2) & 15);

    genefiles::RecordLayout wholeLayout{};
    genefiles::RecordLayout smallLayout{};
    const Records whole = readAll(bytes, layout, bytes.size() + 1, wholeLayout); // in one read
    const Records pieces = readAll(bytes, layout, small, smallLayout);
    FUZZ_REQUIRE(wholeLayout == smallLayout);
    FUZZ_REQUIRE(whole == pieces);

    for (const auto& [id, bases] : whole) {
        FUZZ_REQUIRE(!id.empty() && id.find_first_of(" \t\r\n") == std::string::npos);
        FUZZ_REQUIRE(bases.find_first_of(wholeLayout == genefiles::RecordLayout::Fasta ? "\t\r\n" : " \t\r\n") ==
                     std::string::npos);
        FUZZ_REQUIRE(std::none_of(bases.begin(), bases.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
        if (wholeLayout == genefiles::RecordLayout::Text) {
            FUZZ_REQUIRE(bases.find_first_not_of("acgtu") == std::string::npos);
        }
    }
    if (wholeLayout == genefiles::RecordLayout::Text) {
        FUZZ_REQUIRE(whole.size() == 1);
    }
    return 0;
}
