#include "genefiles/SequenceRecords.h"

#include <algorithm>
#include <array>
#include <memory>

#include "genefiles/FastaLines.h"
#include "genefiles/GenBankLines.h"
#include "genefiles/GenBankRecord.h"
#include "io/StopSignal.h"
#include "util/AsciiCase.h"
#include "util/NucleotideLetters.h"

namespace genefiles {

namespace {

constexpr std::size_t longestKeptLine = std::size_t{64} << 10; // of a header line; the rest is not needed
constexpr std::size_t detectionBytes = std::size_t{64} << 10;

using util::lowerAscii;

enum class Keep { SequenceLine, GenBankLine, Letters };

// What a byte of a sequence line gives, in the keep tables below: a position
// (the byte, lower-cased: NUL too), none, or a blank, which is a position
// unless only blanks follow it on its line (FASTA lines).
constexpr std::uint16_t noPosition = 0x100;
constexpr std::uint16_t heldBlank = 0x200;

constexpr std::array<std::uint16_t, 256> makeKeepTable(Keep keep)
{
    std::array<std::uint16_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(static_cast<unsigned char>(byte));
        const auto lower = static_cast<unsigned char>(lowerAscii(c));
        std::uint16_t gives = lower;
        switch (keep) {
        case Keep::SequenceLine: gives = io::isLineBlank(c) ? heldBlank : lower; break;
        case Keep::GenBankLine: gives = io::keptInNumberedLine(c) ? lower : noPosition; break;
        case Keep::Letters:
            gives = util::isBaseLetter(lower) ? lower : noPosition;
            break;
        }
        table[static_cast<std::size_t>(byte)] = gives;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> sequenceLineKeep = makeKeepTable(Keep::SequenceLine);
constexpr std::array<std::uint16_t, 256> genBankLineKeep = makeKeepTable(Keep::GenBankLine);
constexpr std::array<std::uint16_t, 256> letterKeep = makeKeepTable(Keep::Letters);
static_assert(sequenceLineKeep[0] == 0 && genBankLineKeep[0] == 0 && letterKeep[0] == noPosition);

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

// Bytes of whole lines read a vector at a time per call.
constexpr std::size_t takenRoom = std::size_t{256} << 10;
constexpr std::size_t takenSlack = 64;

// How the vector loop reads the sequence lines of each layout: as the keep
// tables above have it, stopping at a line that may end the record.
constexpr io::SequenceLineRule fastaLines{false, {'>', ';'}};
constexpr io::SequenceLineRule genBankLines{true, {'L', '/'}};

} // namespace

void SequenceRecordReader::appendBases(std::string_view piece, std::string& bases)
{
    const std::size_t old = bases.size();
    if (keep_ != sequenceLineKeep.data()) {
        bases.resize(old + piece.size());
        char* out = bases.data() + old;
        for (const char c : piece) {
            const std::uint16_t gives = keep_[static_cast<unsigned char>(c)];
            *out = static_cast<char>(gives);
            out += gives < noPosition ? 1 : 0;
        }
        bases.resize(static_cast<std::size_t>(out - bases.data()));
        return;
    }
    // Blanks wait until a byte after them on their line shows that they do not end it.
    std::size_t end = piece.size();
    while (end > 0 && io::isLineBlank(piece[end - 1])) {
        --end;
    }
    if (end == 0) {
        blanksHeld_ += piece.size();
        return;
    }
    bases.append(blanksHeld_, ' ');
    blanksHeld_ = piece.size() - end;
    const std::size_t from = bases.size();
    bases.resize(from + end);
    char* out = bases.data() + from;
    for (std::size_t i = 0; i < end; ++i) {
        const std::uint16_t gives = keep_[static_cast<unsigned char>(piece[i])];
        out[i] = gives == heldBlank ? ' ' : static_cast<char>(gives);
    }
}

RecordLayout SequenceRecordReader::layout()
{
    if (!markPassed_) {
        // A text saved as UTF-8 by some editors begins with a byte-order mark,
        // which would hide the ">" or "LOCUS" after it.
        markPassed_ = true;
        lines_.skipByteOrderMark();
    }
    if (!layout_) {
        layout_ = detectRecordLayout(lines_.lookAhead(detectionBytes));
    }
    return *layout_;
}

bool SequenceRecordReader::next(SequenceRecord& record)
{
    if (!nextRecord(record.id)) {
        return false;
    }
    record.bases.clear();
    record.circular = circular_;
    moreBases(record.bases, std::string::npos);
    if (!failed() && !stopped() && io::stopRequested()) {
        stopped_ = true;
    }
    return !failed() && !stopped();
}

bool SequenceRecordReader::nextRecord(std::string& id)
{
    if (recordOpen_) {
        std::string passed;
        while (moreBases(passed, takenRoom)) {
            passed.clear();
        }
    }
    bool begun = false;
    circular_ = false;
    blanksHeld_ = 0;
    switch (layout()) {
    case RecordLayout::Fasta: begun = beginFasta(id); break;
    case RecordLayout::GenBank: begun = beginGenBank(id); break;
    case RecordLayout::Text:
        begun = !recordsEnded_;
        recordsEnded_ = true;
        keep_ = letterKeep.data();
        id = textId_;
        break;
    }
    recordOpen_ = begun;
    inSequence_ = false;
    return begun && !failed() && !stopped();
}

bool SequenceRecordReader::beginFasta(std::string& id)
{
    keep_ = sequenceLineKeep.data();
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
        pendingCircular_ = fastaHeaderTopology(header) == workspace::Topology::Circular;
        idPending_ = true;
    }
    if (!idPending_) {
        return false;
    }
    idPending_ = false;
    id = pendingId_;
    circular_ = pendingCircular_;
    return true;
}

bool SequenceRecordReader::beginGenBank(std::string& id)
{
    keep_ = genBankLineKeep.data();
    if (idPending_) { // a LOCUS line ended the entry before, which had no "//"
        idPending_ = false;
        id = pendingId_;
        circular_ = pendingCircular_;
        return true;
    }
    while (!recordsEnded_ && !lines_.atEnd()) {
        const std::string_view line = lines_.readLineStart();
        if (isLocusLine(line, LocusRule::keyword)) {
            std::string whole;
            keepLine(line, whole);
            id = locusName(whole);
            circular_ = locusTopology(whole) == workspace::Topology::Circular;
            return true;
        }
        lines_.skipRestOfLine();
    }
    recordsEnded_ = true;
    return false;
}

bool SequenceRecordReader::moreBases(std::string& bases, std::size_t atLeast)
{
    const RecordLayout kind = layout();
    const io::SequenceLineRule* rule = kind == RecordLayout::Fasta                   ? &fastaLines
                                       : kind == RecordLayout::GenBank && inSequence_ ? &genBankLines
                                                                                      : nullptr;
    while (recordOpen_) {
        if (bases.size() >= atLeast) {
            return true;
        }
        if (lineOpen_) {
            std::string_view piece;
            lineOpen_ = lines_.moreOfLine(piece);
            if (lineOpen_) {
                appendBases(piece, bases);
            } else {
                blanksHeld_ = 0; // they ended the line
            }
            continue;
        }
        if (rule != nullptr) {
            if (!taken_) {
                taken_ = std::make_unique_for_overwrite<char[]>(takenRoom + takenSlack);
            }
            const std::size_t room = std::min(atLeast - bases.size(), takenRoom);
            const std::size_t stored = lines_.takeSequenceLines(taken_.get(), room, *rule);
            if (stored > 0) {
                bases.append(taken_.get(), stored);
                continue;
            }
        }
        recordOpen_ = nextLineOfRecord(bases);
        if (kind == RecordLayout::GenBank && inSequence_ && rule == nullptr) {
            rule = &genBankLines;
        }
    }
    return false;
}

bool SequenceRecordReader::nextLineOfRecord(std::string& bases)
{
    if (lines_.atEnd()) {
        recordsEnded_ = true;
        return false; // the last record ends with the text (a GenBank entry cut short before its "//" too)
    }
    const std::string_view line = lines_.readLineStart();
    switch (*layout_) {
    case RecordLayout::Fasta: {
        const FastaLine kind = classifyFastaLine(line);
        if (kind == FastaLine::header) {
            std::string header;
            keepLine(line, header);
            pendingId_ = fastaId(header);
            pendingCircular_ = fastaHeaderTopology(header) == workspace::Topology::Circular;
            idPending_ = true;
            return false;
        }
        if (kind == FastaLine::comment) {
            lines_.skipRestOfLine();
            return true;
        }
        break;
    }
    case RecordLayout::GenBank:
        if (isLocusLine(line, LocusRule::keyword)) { // an entry without its "//": it ends here
            std::string whole;
            keepLine(line, whole);
            pendingId_ = locusName(whole);
            pendingCircular_ = locusTopology(whole) == workspace::Topology::Circular;
            idPending_ = true;
            return false;
        }
        if (isEntryEnd(line)) {
            lines_.skipRestOfLine();
            return false;
        }
        if (!inSequence_) {
            inSequence_ = isOriginLine(line);
            lines_.skipRestOfLine();
            return true;
        }
        break;
    case RecordLayout::Text:
        // Lines beginning with ">" or ";" are headers and comments, as Add a Gene reads them.
        if (classifyFastaLine(line) != FastaLine::sequence) {
            lines_.skipRestOfLine();
            return true;
        }
        break;
    }
    appendBases(line, bases);
    lineOpen_ = true;
    return true;
}

} // namespace genefiles
