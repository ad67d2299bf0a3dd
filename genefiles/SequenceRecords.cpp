#include "genefiles/SequenceRecords.h"

#include <algorithm>
#include <array>
#include <memory>

#include "genefiles/FastaLines.h"
#include "genefiles/GenBankLines.h"
#include "genefiles/GenBankRecord.h"
#include "io/StopSignal.h"
#include "util/AsciiCase.h"

namespace genefiles {

namespace {

constexpr std::size_t longestKeptLine = std::size_t{64} << 10; // of a header line; the rest is not needed
constexpr std::size_t detectionBytes = std::size_t{64} << 10;

using util::lowerAscii;

enum class Keep { SequenceLine, GenBankLine, Letters };

// For every byte the base it gives, lower-cased, or 0 when it gives none.
constexpr std::array<unsigned char, 256> makeKeepTable(Keep keep)
{
    std::array<unsigned char, 256> table{};
    for (int byte = 1; byte < 256; ++byte) {
        const char c = static_cast<char>(static_cast<unsigned char>(byte));
        const char lower = lowerAscii(c);
        bool kept = true;
        switch (keep) {
        case Keep::SequenceLine: kept = c != ' ' && c != '\t' && c != '\v' && c != '\f'; break;
        case Keep::GenBankLine:
            kept = c != ' ' && c != '\t' && c != '\v' && c != '\f' && !(c >= '0' && c <= '9');
            break;
        case Keep::Letters:
            kept = lower == 'a' || lower == 'c' || lower == 'g' || lower == 't' || lower == 'u';
            break;
        }
        table[static_cast<std::size_t>(byte)] = kept ? static_cast<unsigned char>(lower) : 0;
    }
    return table;
}

constexpr std::array<unsigned char, 256> sequenceLineKeep = makeKeepTable(Keep::SequenceLine);
constexpr std::array<unsigned char, 256> genBankLineKeep = makeKeepTable(Keep::GenBankLine);
constexpr std::array<unsigned char, 256> letterKeep = makeKeepTable(Keep::Letters);

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The first word of `text` after `skip` leading characters and any blanks.
std::string firstWord(std::string_view text)
{
    std::size_t from = 0;
    while (from < text.size() && isBlank(text[from])) {
        ++from;
    }
    std::size_t to = from;
    while (to < text.size() && !isBlank(text[to])) {
        ++to;
    }
    return std::string(text.substr(from, to - from));
}

// ">id description", or the gene-file layout's "<id>".
std::string fastaId(std::string_view header)
{
    if (header.starts_with('<')) {
        header.remove_prefix(1);
        if (header.ends_with('>')) {
            header.remove_suffix(1);
        }
    } else if (header.starts_with('>')) {
        header.remove_prefix(1);
    }
    std::string id = firstWord(header);
    return id.empty() ? std::string(".") : id;
}

// "LOCUS       NAME  1234 bp ...": the word after LOCUS.
std::string locusName(std::string_view line)
{
    std::string id = firstWord(line.substr(std::min<std::size_t>(line.size(), 5)));
    return id.empty() ? std::string(".") : id;
}

} // namespace

namespace {

// Whether the line begun by `start` (from readLineStart()) holds more than
// blanks, its first other character into `first`; the line is used up.
bool firstNonBlank(std::string_view start, io::BlockLineReader& lines, char& first)
{
    bool found = false;
    std::string_view piece = start;
    do {
        const std::size_t at = piece.find_first_not_of(" \t");
        if (at != std::string_view::npos) {
            first = piece[at];
            found = true;
            break;
        }
    } while (lines.moreOfLine(piece));
    lines.skipRestOfLine();
    return found;
}

// A line before the first FASTA header that is none: blanks only, or a ";"
// comment (after blanks). Blanks are looked at in the first 64 KiB of the
// line; a longer run counts as text.
bool isNoHeaderLine(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return line.size() < detectionBytes;
    }
    return line[first] == ';';
}

} // namespace

RecordLayout detectRecordLayout(std::string_view firstBytes)
{
    const std::unique_ptr<io::ByteSource> source = io::memorySource(firstBytes);
    io::BlockLineReader lines(*source, std::max<std::size_t>(firstBytes.size(), 1));
    // A header first, after any blank lines and ";" comments; else a LOCUS
    // line first, or after a release header.
    bool headerSought = true;
    while (!lines.atEnd()) {
        const std::string_view line = lines.readLineStart();
        const bool locus = isLocusLine(line, LocusRule::keyword);
        if (headerSought) {
            const bool header = isFastaHeader(line) || isBracketedFastaHeader(line);
            char first = 0;
            if (firstNonBlank(line, lines, first) && first != ';') {
                if (header) {
                    return RecordLayout::Fasta;
                }
                headerSought = false;
            }
        } else {
            lines.skipRestOfLine();
        }
        if (locus) {
            return RecordLayout::GenBank;
        }
    }
    return RecordLayout::Text;
}

SequenceRecordReader::SequenceRecordReader(io::ByteSource& source, std::optional<RecordLayout> layout,
                                           std::string textId, std::size_t blockSize)
    : source_(source),
      // A stop signal ends the reading at the next block. The first bytes are
      // looked at in whole blocks: room for them beside a smaller block.
      lines_(source, blockSize, [](std::uint64_t) { return !io::stopRequested(); }, 1,
             blockSize < detectionBytes ? detectionBytes + blockSize : 0),
      layout_(layout),
      textId_(std::move(textId))
{
}

void SequenceRecordReader::keepLine(std::string_view start, std::string& into)
{
    into.assign(start);
    std::string_view piece;
    while (lines_.moreOfLine(piece)) {
        if (into.size() < longestKeptLine) {
            into.append(piece.substr(0, longestKeptLine - into.size()));
        }
    }
}

namespace {

void appendBases(std::string_view piece, std::string& bases, const unsigned char* keep)
{
    const std::size_t old = bases.size();
    bases.resize(old + piece.size());
    char* out = bases.data() + old;
    for (const char c : piece) {
        const unsigned char base = keep[static_cast<unsigned char>(c)];
        *out = static_cast<char>(base);
        out += base != 0 ? 1 : 0;
    }
    bases.resize(static_cast<std::size_t>(out - bases.data()));
}

} // namespace

void SequenceRecordReader::appendLine(std::string_view start, std::string& bases, const unsigned char* keep)
{
    appendBases(start, bases, keep);
    std::string_view piece;
    while (lines_.moreOfLine(piece)) {
        appendBases(piece, bases, keep);
    }
}

RecordLayout SequenceRecordReader::layout()
{
    if (!layout_) {
        layout_ = detectRecordLayout(lines_.lookAhead(detectionBytes));
    }
    return *layout_;
}

bool SequenceRecordReader::next(SequenceRecord& record)
{
    bool read = false;
    switch (layout()) {
    case RecordLayout::Fasta: read = nextFasta(record); break;
    case RecordLayout::GenBank: read = nextGenBank(record); break;
    case RecordLayout::Text: read = nextText(record); break;
    }
    if (read && !failed() && !stopped() && io::stopRequested()) {
        stopped_ = true;
    }
    return read && !failed() && !stopped();
}

bool SequenceRecordReader::nextFasta(SequenceRecord& record)
{
    if (!started_) {
        started_ = true;
        // Blank lines and ";" comments before the first header are no record;
        // the first other line is the header, whatever it holds, as the
        // gene-file layout has it.
        std::string header;
        do {
            if (lines_.atEnd()) {
                return false;
            }
            keepLine(lines_.readLineStart(), header);
        } while (isNoHeaderLine(header));
        pendingId_ = fastaId(header);
        entryOpen_ = true;
    }
    if (!entryOpen_) {
        return false;
    }
    record.id = pendingId_;
    record.circular = false;
    record.bases.clear();
    while (!lines_.atEnd()) {
        const std::string_view line = lines_.readLineStart();
        const char first = line.empty() ? '\0' : line.front();
        if (first == '>') {
            std::string header;
            keepLine(line, header);
            pendingId_ = fastaId(header);
            return true;
        }
        if (first == ';') {
            lines_.skipRestOfLine();
            continue;
        }
        appendLine(line, record.bases, sequenceLineKeep.data());
    }
    entryOpen_ = false;
    return true;
}

bool SequenceRecordReader::nextGenBank(SequenceRecord& record)
{
    if (recordsEnded_) {
        return false;
    }
    record.bases.clear();
    bool inSequence = false;
    while (!lines_.atEnd()) {
        const std::string_view line = lines_.readLineStart();
        if (isLocusLine(line, LocusRule::keyword)) {
            std::string whole;
            keepLine(line, whole);
            const std::string id = locusName(whole);
            const bool circular = locusTopology(whole) == workspace::Topology::Circular;
            if (entryOpen_) { // an entry without its "//": it ends here
                record.id = pendingId_;
                record.circular = pendingCircular_;
                pendingId_ = id;
                pendingCircular_ = circular;
                return true;
            }
            pendingId_ = id;
            pendingCircular_ = circular;
            entryOpen_ = true;
            inSequence = false;
            continue;
        }
        if (entryOpen_ && isEntryEnd(line)) {
            lines_.skipRestOfLine();
            entryOpen_ = false;
            record.id = pendingId_;
            record.circular = pendingCircular_;
            return true;
        }
        if (entryOpen_ && !inSequence && isOriginLine(line)) {
            lines_.skipRestOfLine();
            inSequence = true;
            continue;
        }
        if (inSequence) {
            appendLine(line, record.bases, genBankLineKeep.data());
        } else {
            lines_.skipRestOfLine();
        }
    }
    recordsEnded_ = true;
    if (entryOpen_) { // the last entry, cut short before its "//"
        entryOpen_ = false;
        record.id = pendingId_;
        record.circular = pendingCircular_;
        return true;
    }
    return false;
}

bool SequenceRecordReader::nextText(SequenceRecord& record)
{
    if (recordsEnded_) {
        return false;
    }
    recordsEnded_ = true;
    record.id = textId_;
    record.circular = false;
    record.bases.clear();
    // Lines beginning with ">" or ";" are headers and comments, as Add a Gene reads them.
    while (!lines_.atEnd()) {
        const std::string_view line = lines_.readLineStart();
        if (classifyFastaLine(line) != FastaLine::sequence) {
            lines_.skipRestOfLine();
        } else {
            appendLine(line, record.bases, letterKeep.data());
        }
    }
    return true;
}

} // namespace genefiles
