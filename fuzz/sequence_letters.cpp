// The sequence-letter filter over arbitrary bytes: keepSequenceLetters over a
// stream (whole blocks and tiny blocks, so that line ends and Ctrl-Z fall on
// block boundaries) and importSequenceText over a real file. All of them must
// store exactly what a plain model of the line rules keeps (whole lines; for
// the import, FASTA headers and comments left out, the first FASTA record, or
// a GenBank record's bases after ORIGIN), never past 14000, and count the
// other IUPAC letters up to the cut and the further records as the model does.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>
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

// A letter, in either case, that is no IUPAC code: dropped and counted.
bool isNoCodeLetter(char c)
{
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return lower >= 'a' && lower <= 'z' && fuzz::referenceGeneLetter(lower) == 0;
}

// The letters of `lines` that are no IUPAC code, before the 14001st letter a gene keeps.
std::uint64_t skippedUpToTheCut(const std::vector<std::string>& lines)
{
    std::uint64_t skipped = 0;
    std::size_t letters = 0;
    for (const std::string& line : lines) {
        for (const char c : line) {
            if (fuzz::referenceGeneLetter(c) != 0 && ++letters > SequenceBuffer::capacity) {
                return skipped;
            }
            skipped += isNoCodeLetter(c);
        }
    }
    return skipped;
}

struct ModelImport {
    std::vector<std::string> baseLines;
    std::uint64_t furtherRecords = 0;
};

// The import's rules on whole lines, one plain pass.
ModelImport modelImport(std::vector<std::string> lines)
{
    ModelImport model;
    if (!lines.empty() && lines[0].starts_with("\xEF\xBB\xBF")) {
        lines[0].erase(0, 3); // a byte-order mark holds no letters and hides nothing
    }
    if (!lines.empty() && lines[0].starts_with("LOCUS")) {
        std::size_t i = 1;
        while (i < lines.size() && !lines[i].starts_with("ORIGIN") && !lines[i].starts_with("//")) {
            ++i;
        }
        if (i < lines.size() && lines[i].starts_with("ORIGIN")) {
            for (++i; i < lines.size() && !lines[i].starts_with("//"); ++i) {
                model.baseLines.push_back(lines[i]);
            }
        }
        for (++i; i < lines.size(); ++i) {
            model.furtherRecords += lines[i].starts_with("LOCUS");
        }
        return model;
    }
    bool header = false;
    bool content = false;
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.starts_with('>')) {
            if (header || content) {
                break;
            }
            header = true;
        } else if (!line.starts_with(';')) {
            model.baseLines.push_back(line);
            for (const char c : line) {
                content = content || fuzz::referenceGeneLetter(c) != 0;
            }
        }
    }
    for (; i < lines.size(); ++i) {
        model.furtherRecords += lines[i].starts_with('>');
    }
    return model;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    const std::vector<std::string> lines = fuzz::referenceLines(text, fuzz::wholeLines);
    const std::string letters = fuzz::referenceGeneLetters(lines);
    static SequenceBuffer buffer;

    {
        buffer.clear();
        std::istringstream in{std::string(text)};
        const SequenceImport result = genefiles::keepSequenceLetters(in, buffer);
        requireImport(result, letters);
        fuzz::requireFilled(buffer, letters);
        FUZZ_REQUIRE(result.skippedLetters == skippedUpToTheCut(lines));
        FUZZ_REQUIRE(result.furtherRecords == 0);
    }
    {
        // Positions the filter does not reach keep what they held.
        std::fill_n(buffer.data(), SequenceBuffer::capacity, 'x');
        std::istringstream in{std::string(text)};
        genefiles::TextLineReader reader(in, 1 + size % 7);
        const SequenceImport result = genefiles::keepSequenceLetters(reader, buffer);
        requireImport(result, letters);
        FUZZ_REQUIRE(!reader.failed());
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
        const ModelImport model = modelImport(lines);
        const std::string imported = fuzz::referenceGeneLetters(model.baseLines);
        requireImport(result.value(), imported);
        fuzz::requireFilled(buffer, imported);
        FUZZ_REQUIRE(result.value().skippedLetters == skippedUpToTheCut(model.baseLines));
        FUZZ_REQUIRE(result.value().furtherRecords == model.furtherRecords);
        FUZZ_REQUIRE((model.furtherRecords == 0) == (result.value().recordKind == genefiles::RecordKind::None));
        const bool noBases = imported.empty();
        FUZZ_REQUIRE(noBases == (genefiles::importMessage(result.value()).find("no bases") != std::string::npos));
    }
    return 0;
}
