#include "genefiles/SequenceRecords.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "io/StopSignal.h"
#include "util/AsciiCase.h"

namespace genefiles {

namespace {

constexpr std::size_t longestKeptLine = std::size_t{64} << 10; // of a header line; the rest is not needed
constexpr char endOfText = '\x1A';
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

bool isLocusLine(std::string_view line)
{
    return line.starts_with("LOCUS") &&
           (line.size() == 5 || isBlank(line[5]) || line[5] == '\r' || line[5] == '\n');
}

} // namespace

namespace {

// The start of the first line of `text` that is neither blank nor a ";"
// comment, or npos when there is none.
std::size_t firstContentLine(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t first = text.find_first_not_of(" \t", at);
        if (first == std::string_view::npos) {
            return first;
        }
        if (text[first] != '\r' && text[first] != '\n' && text[first] != ';') {
            return at;
        }
        const std::size_t end = text.find_first_of("\r\n", first);
        at = end == std::string_view::npos ? end : end + 1;
    }
    return std::string_view::npos;
}

} // namespace

RecordLayout detectRecordLayout(std::string_view firstBytes)
{
    // A header first, after any blank lines and ";" comments.
    const std::size_t content = firstContentLine(firstBytes);
    if (content != std::string_view::npos &&
        (firstBytes.substr(content).starts_with('>') || firstBytes.substr(content).starts_with('<'))) {
        return RecordLayout::Fasta;
    }
    // A LOCUS line first, or after a release header.
    for (std::size_t at = 0; at < firstBytes.size();) {
        if (isLocusLine(firstBytes.substr(at))) {
            return RecordLayout::GenBank;
        }
        const std::size_t end = firstBytes.find_first_of("\r\n", at);
        at = end == std::string_view::npos ? end : end + 1;
    }
    return RecordLayout::Text;
}

SequenceRecordReader::SequenceRecordReader(ByteSource& source, std::optional<RecordLayout> layout,
                                           std::string textId, std::size_t blockSize)
    : source_(source), layout_(layout), textId_(std::move(textId)), buffer_(std::max<std::size_t>(blockSize, 1)),
      blockSize_(std::max<std::size_t>(blockSize, 1))
{
}

bool SequenceRecordReader::fill()
{
    if (inputEnded_) {
        return false;
    }
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) {
        buffer_.resize(buffer_.size() * 2);
    }
    if (stopRequested()) { // a stop signal ends the reading at the next block
        stopped_ = true;
        inputEnded_ = true;
        return false;
    }
    const std::ptrdiff_t n = source_.read(buffer_.data() + end_, std::min(blockSize_, buffer_.size() - end_));
    if (n <= 0) {
        inputEnded_ = true;
        return false;
    }
    const auto got = static_cast<std::size_t>(n);
    if (const void* stop = std::memchr(buffer_.data() + end_, endOfText, got); stop != nullptr) {
        end_ = static_cast<std::size_t>(static_cast<const char*>(stop) - buffer_.data());
        inputEnded_ = true;
        return end_ > begin_;
    }
    end_ += got;
    return true;
}

bool SequenceRecordReader::ensure(std::size_t count)
{
    while (end_ - begin_ < count) {
        if (!fill()) {
            break;
        }
    }
    if (afterCarriageReturn_ && begin_ < end_) {
        afterCarriageReturn_ = false;
        if (buffer_[begin_] == '\n') {
            ++begin_;
            return ensure(count);
        }
    }
    return end_ - begin_ >= count;
}

bool SequenceRecordReader::startsWith(std::string_view prefix)
{
    ensure(prefix.size());
    return unread().starts_with(prefix);
}

template <typename PieceUse>
void SequenceRecordReader::consumeLine(PieceUse use)
{
    ensure(1);
    while (begin_ < end_ || fill()) {
        const char* from = buffer_.data() + begin_;
        const std::size_t size = end_ - begin_;
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', size));
        const std::size_t lineSize = lf == nullptr ? size : static_cast<std::size_t>(lf - from);
        const char* cr = static_cast<const char*>(std::memchr(from, '\r', lineSize));
        const std::size_t piece = cr == nullptr ? lineSize : static_cast<std::size_t>(cr - from);
        use(std::string_view(from, piece));
        begin_ += piece;
        if (begin_ < end_) {
            afterCarriageReturn_ = buffer_[begin_] == '\r';
            ++begin_;
            return;
        }
    }
}

void SequenceRecordReader::takeLine(std::string* into)
{
    consumeLine([into](std::string_view piece) {
        if (into != nullptr && into->size() < longestKeptLine) {
            into->append(piece.substr(0, longestKeptLine - into->size()));
        }
    });
}

void SequenceRecordReader::appendLine(std::string& bases, const unsigned char* keep)
{
    consumeLine([&bases, keep](std::string_view piece) {
        const std::size_t old = bases.size();
        bases.resize(old + piece.size());
        char* out = bases.data() + old;
        for (const char c : piece) {
            const unsigned char base = keep[static_cast<unsigned char>(c)];
            *out = static_cast<char>(base);
            out += base != 0 ? 1 : 0;
        }
        bases.resize(static_cast<std::size_t>(out - bases.data()));
    });
}

RecordLayout SequenceRecordReader::layout()
{
    if (!layout_) {
        ensure(detectionBytes);
        layout_ = detectRecordLayout(unread());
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
    return read && !failed() && !stopped_;
}

bool SequenceRecordReader::leadingLineIsNoHeader()
{
    // Blanks are looked at up to 64 KiB into the line; a longer run counts as text.
    for (std::size_t looked = 0; looked < detectionBytes; ++looked) {
        if (!ensure(looked + 1)) {
            return true; // blanks up to the end of the text
        }
        const char c = unread()[looked];
        if (c != ' ' && c != '\t') {
            return c == '\r' || c == '\n' || c == ';';
        }
    }
    return false;
}

bool SequenceRecordReader::nextFasta(SequenceRecord& record)
{
    if (!started_) {
        started_ = true;
        // Blank lines and ";" comments before the first header are no record.
        while (ensure(1) && leadingLineIsNoHeader()) {
            takeLine(nullptr);
        }
        if (!ensure(1)) {
            return false;
        }
        // The first line is the header, whatever it holds, as the gene-file layout has it.
        std::string header;
        takeLine(&header);
        pendingId_ = fastaId(header);
        entryOpen_ = true;
    }
    if (!entryOpen_) {
        return false;
    }
    record.id = pendingId_;
    record.bases.clear();
    while (ensure(1)) {
        const char first = unread().front();
        if (first == '>') {
            std::string header;
            takeLine(&header);
            pendingId_ = fastaId(header);
            return true;
        }
        if (first == ';') {
            takeLine(nullptr);
            continue;
        }
        appendLine(record.bases, sequenceLineKeep.data());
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
    while (ensure(1)) {
        // Six bytes: what follows LOCUS decides, even across two reads.
        if (startsWith("LOCUS") && (ensure(6), isLocusLine(unread().substr(0, 6)))) {
            std::string line;
            takeLine(&line);
            const std::string id = locusName(line);
            if (entryOpen_) { // an entry without its "//": it ends here
                record.id = pendingId_;
                pendingId_ = id;
                return true;
            }
            pendingId_ = id;
            entryOpen_ = true;
            inSequence = false;
            continue;
        }
        if (entryOpen_ && startsWith("//")) {
            takeLine(nullptr);
            entryOpen_ = false;
            record.id = pendingId_;
            return true;
        }
        if (entryOpen_ && !inSequence && startsWith("ORIGIN")) {
            takeLine(nullptr);
            inSequence = true;
            continue;
        }
        if (inSequence) {
            appendLine(record.bases, genBankLineKeep.data());
        } else {
            takeLine(nullptr);
        }
    }
    recordsEnded_ = true;
    if (entryOpen_) { // the last entry, cut short before its "//"
        entryOpen_ = false;
        record.id = pendingId_;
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
    record.bases.clear();
    // Lines beginning with ">" or ";" are headers and comments, as Add a Gene reads them.
    while (ensure(1)) {
        if (unread().front() == '>' || unread().front() == ';') {
            takeLine(nullptr);
        } else {
            appendLine(record.bases, letterKeep.data());
        }
    }
    return true;
}

} // namespace genefiles
