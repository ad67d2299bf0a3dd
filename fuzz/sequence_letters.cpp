// The sequence-letter filter over arbitrary bytes: keepSequenceLetters over a
// stream (whole blocks and tiny blocks, so that line ends and Ctrl-Z fall on
// block boundaries) and importSequenceText over a real file. All of them must
// store exactly what the plain model of the line rules keeps, never past 14000.

#include <algorithm>
#include <sstream>

#include "fuzz/FuzzSupport.h"
#include "genefiles/SequenceImport.h"
#include "genefiles/TextLineReader.h"

using genefiles::SequenceImport;
using workspace::SequenceBuffer;

namespace {

void requireImport(const SequenceImport& result, const std::string& letters)
{
    const auto expected = std::min<std::size_t>(letters.size(), SequenceBuffer::capacity);
    FUZZ_REQUIRE(result.stored == static_cast<int>(expected));
    FUZZ_REQUIRE(result.truncated == (letters.size() > SequenceBuffer::capacity));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    const std::string letters = fuzz::referenceLetters(fuzz::referenceLines(text));
    static SequenceBuffer buffer;

    {
        buffer.clear();
        std::istringstream in{std::string(text)};
        const SequenceImport result = genefiles::keepSequenceLetters(in, buffer);
        requireImport(result, letters);
        fuzz::requireFilled(buffer, letters);
    }
    {
        // Positions the filter does not reach keep what they held.
        std::fill_n(buffer.data(), SequenceBuffer::capacity, 'x');
        std::istringstream in{std::string(text)};
        genefiles::TextLineReader lines(in, 1 + size % 7);
        const SequenceImport result = genefiles::keepSequenceLetters(lines, buffer);
        requireImport(result, letters);
        FUZZ_REQUIRE(!lines.failed());
        const std::string_view cells(buffer.data(), SequenceBuffer::capacity);
        const auto stored = static_cast<std::size_t>(result.stored);
        FUZZ_REQUIRE(cells.substr(0, stored) == std::string_view(letters).substr(0, stored));
        FUZZ_REQUIRE(cells.substr(stored).find_first_not_of('x') == std::string_view::npos);
    }
    {
        // The whole-file import, given the name as the prompt leaves it: with trailing blanks.
        buffer.assign("acgt");
        fuzz::ScratchFile& file = fuzz::scratchFile();
        file.write(text);
        const auto result = genefiles::importSequenceText(file.path() + "   ", buffer);
        FUZZ_REQUIRE(result.ok());
        requireImport(result.value(), letters);
        fuzz::requireFilled(buffer, letters);
    }
    return 0;
}
