// The three gene-file readers over arbitrary bytes. Every reader must leave
// only its own slot changed, store bases only as a, c, g, t, u followed by
// blanks (never past 14000) and exactly the letters of the lines that hold
// bases (whole lines: Raw Data all, FASTA up to the next ">" line without ";"
// lines, GenBank after an ORIGIN line up to "//"), keep every GenBank field
// within its line's value (67 characters; untouched fields stay 80 blanks),
// read the same from a stream, from tiny blocks and from a file, and read back
// what it saved.

#include <memory>
#include <sstream>

#include "fuzz/FuzzSupport.h"
#include "genefiles/GeneFileFormat.h"

using genefiles::SequenceImport;
using workspace::GeneKind;
using workspace::GeneWorkspace;
using workspace::SequenceBuffer;

namespace {

constexpr std::size_t maxFieldValue = 67; // columns 13 to 79 of a line

// Bases from position 1 up to the first blank, nothing but blanks after it.
void requireBases(const SequenceBuffer& buffer, const SequenceImport& result)
{
    FUZZ_REQUIRE(result.stored >= 0 && result.stored <= SequenceBuffer::capacity);
    FUZZ_REQUIRE(buffer.length() == result.stored);
    fuzz::requireBasesThenBlanks(buffer, fuzz::geneLetters);
}

bool isUntouchedField(const workspace::TextField& field)
{
    return field.length() == workspace::textFieldCapacity && field.trimmedRight().empty();
}

// Everything but the slot of `kind` as a fresh workspace has it.
void requireOtherSlotsUntouched(GeneKind kind, const GeneWorkspace& genes)
{
    static const GeneWorkspace fresh;
    if (kind != GeneKind::Fasta) {
        FUZZ_REQUIRE(genes.fastaName == fresh.fastaName && genes.fastaSequence == fresh.fastaSequence);
    }
    if (kind != GeneKind::RawData) {
        FUZZ_REQUIRE(genes.rawDataSequence == fresh.rawDataSequence);
    }
    if (kind != GeneKind::GenBank) {
        FUZZ_REQUIRE(genes.genBankHeader == fresh.genBankHeader && genes.genBankSequence == fresh.genBankSequence);
    }
}

// A saved file: every line ends in CR LF, and nothing stands after the last one.
void requireCrLfLines(std::string_view saved)
{
    FUZZ_REQUIRE(saved.size() >= 2 && saved.substr(saved.size() - 2) == "\r\n");
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (saved[i] == '\r') {
            FUZZ_REQUIRE(i + 1 < saved.size() && saved[i + 1] == '\n');
        } else if (saved[i] == '\n') {
            FUZZ_REQUIRE(i > 0 && saved[i - 1] == '\r');
        }
    }
}

// Saves the slot of `kind` and loads the file into a fresh workspace.
std::unique_ptr<GeneWorkspace> saveAndLoad(GeneKind kind, const GeneWorkspace& genes)
{
    std::ostringstream out;
    genefiles::writeGeneFile(kind, genes, out);
    FUZZ_REQUIRE(out.good());
    const std::string saved = out.str();
    requireCrLfLines(saved);
    auto loaded = std::make_unique<GeneWorkspace>();
    std::istringstream in(saved);
    const SequenceImport result = genefiles::readGeneFile(kind, in, *loaded);
    FUZZ_REQUIRE(!result.truncated);
    return loaded;
}

void checkReader(GeneKind kind, std::string_view text, const std::vector<std::string>& lines)
{
    auto genes = std::make_unique<GeneWorkspace>();
    std::istringstream in{std::string(text)};
    const SequenceImport result = genefiles::readGeneFile(kind, in, *genes);
    requireBases(genes->sequence(kind), result);
    requireOtherSlotsUntouched(kind, *genes);

    // The same from tiny blocks and from a file on disk.
    {
        auto again = std::make_unique<GeneWorkspace>();
        std::istringstream in2{std::string(text)};
        genefiles::TextLineReader reader(in2, 1 + text.size() % 5);
        FUZZ_REQUIRE(genefiles::readGeneFile(kind, reader, *again) == result);
        FUZZ_REQUIRE(*again == *genes);
    }
    {
        // Loading by name refuses, and leaves the slot, where the first line
        // says the file is of another layout; otherwise it reads as the stream does.
        auto again = std::make_unique<GeneWorkspace>();
        const std::string path = fuzz::scratchFile().path();
        const auto loaded = genefiles::loadGeneFile(kind, path, *again);
        const std::string other =
            genefiles::otherLayoutMessage(kind, lines.empty() ? std::string_view() : lines.front(), path);
        if (other.empty()) {
            FUZZ_REQUIRE(loaded.ok() && loaded.value() == result);
            FUZZ_REQUIRE(*again == *genes);
        } else {
            FUZZ_REQUIRE(!loaded.ok() && loaded.error() == other);
            FUZZ_REQUIRE(*again == GeneWorkspace());
        }
    }

    const std::string letters = fuzz::referenceGeneLetters(lines);
    switch (kind) {
    case GeneKind::RawData:
        fuzz::requireFilled(genes->rawDataSequence, letters);
        break;
    case GeneKind::Fasta:
        FUZZ_REQUIRE(genes->fastaName.length() <= workspace::textFieldCapacity);
        if (lines.empty()) {
            FUZZ_REQUIRE(isUntouchedField(genes->fastaName));
        } else {
            FUZZ_REQUIRE(lines[0].find(genes->fastaName.view()) != std::string::npos);
        }
        {
            std::vector<std::string> body;
            for (std::size_t i = 1; i < lines.size() && !lines[i].starts_with('>'); ++i) {
                if (!lines[i].starts_with(';')) {
                    body.push_back(lines[i]);
                }
            }
            fuzz::requireFilled(genes->fastaSequence, fuzz::referenceGeneLetters(body));
        }
        break;
    case GeneKind::GenBank:
        for (int number = 1; number <= workspace::genBankFieldCount; ++number) {
            const auto& field = genes->genBankHeader.field(number);
            FUZZ_REQUIRE(field.length() <= workspace::textFieldCapacity);
            FUZZ_REQUIRE(field.length() <= maxFieldValue || isUntouchedField(field));
        }
        {
            // The header ends at the first line that begins with ORIGIN or "//";
            // after ORIGIN the bases are the letters of the lines up to "//".
            std::size_t end = 0;
            while (end < lines.size() && !lines[end].starts_with("ORIGIN") && !lines[end].starts_with("//")) {
                ++end;
            }
            std::vector<std::string> sequenceLines;
            if (end < lines.size() && lines[end].starts_with("ORIGIN")) {
                for (std::size_t k = end + 1; k < lines.size() && !lines[k].starts_with("//"); ++k) {
                    sequenceLines.push_back(lines[k]);
                }
            }
            const std::string after = fuzz::referenceGeneLetters(sequenceLines);
            fuzz::requireFilled(genes->genBankSequence, after);
            FUZZ_REQUIRE(result.truncated == (after.size() > SequenceBuffer::capacity));
        }
        break;
    }

    // Saving and loading keeps the bases; a second round changes nothing more.
    const auto first = saveAndLoad(kind, *genes);
    FUZZ_REQUIRE(first->sequence(kind) == genes->sequence(kind));
    if (kind == GeneKind::Fasta) {
        const std::string_view written = genes->fastaName.beforeFirstBlank();
        if (written.size() + 2 <= genefiles::TextLineReader::maxLineLength) {
            FUZZ_REQUIRE(first->fastaName.view() == written);
        }
    }
    if (kind == GeneKind::GenBank) {
        const auto second = saveAndLoad(kind, *first);
        FUZZ_REQUIRE(second->genBankHeader == first->genBankHeader);
        FUZZ_REQUIRE(second->genBankSequence == first->genBankSequence);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    const std::vector<std::string> lines = fuzz::referenceLines(text, fuzz::wholeLines);
    fuzz::scratchFile().write(text);
    for (const GeneKind kind : {GeneKind::Fasta, GeneKind::RawData, GeneKind::GenBank}) {
        checkReader(kind, text, lines);
    }
    return 0;
}
