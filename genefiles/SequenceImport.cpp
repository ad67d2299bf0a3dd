/*
 * Turns the lines of a sequence text into bases in a fixed-size buffer, and the tally of that
 * reading into sentences to show. importSequenceText opens a file and passes its reader down to
 * importLines, where the first line decides between GenBank and FASTA reading; a text with neither
 * mark takes the FASTA path. The keep functions skip that decision for callers that already know
 * the layout. The paths that read bases feed a LetterFilter, whose result also receives the record
 * counts. importSequenceText blanks the buffer itself; the other entry points leave that to their
 * caller.
 */
#include "genefiles/SequenceImport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "genefiles/FastaLines.h"
#include "genefiles/GenBankLines.h"
#include "genefiles/GenBankRecord.h"
#include "genefiles/SequenceLetters.h"
#include "util/AsciiCase.h"
#include "io/ReadableFile.h"

namespace genefiles {

using workspace::SequenceBuffer;

namespace {

// For every byte: 1 + its letter's index (0 for a) when it is a letter, in
// either case, that is no IUPAC code; else 0.
constexpr std::array<std::uint8_t, 256> makeNoCodeTable()
{
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        const char lower = util::lowerAscii(static_cast<char>(static_cast<unsigned char>(b)));
        // A letter is entered only when geneLetterTable has no image for it, so no byte is both
        // stored and reported as skipped. Digits, blanks and signs keep 0 and go unreported, which
        // lets the position numbers of GenBank lines pass without a note.
        if (lower >= 'a' && lower <= 'z' && geneLetterTable[static_cast<std::size_t>(b)] == '\0') {
            table[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(1 + lower - 'a');
        }
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> noCodeTable = makeNoCodeTable();

// For every kept letter: 1 + its index in ambiguityLetters, else 0.
constexpr std::array<std::uint8_t, 256> makeAmbiguityIndex()
{
    std::array<std::uint8_t, 256> table{};
    for (std::size_t i = 0; i < ambiguityLetters.size(); ++i) {
        // The index is stored plus one so that 0 can mean "not an ambiguity letter". Users
        // subtract the one again: n gives 6 and is counted in keptAmbiguity[5].
        table[static_cast<unsigned char>(ambiguityLetters[i])] = static_cast<std::uint8_t>(1 + i);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> ambiguityIndex = makeAmbiguityIndex();

// X is the 24th letter and e the 5th, neither an IUPAC code; n and a are 0 because they are kept,
// and "-" because it is no letter.
static_assert(noCodeTable['X'] == 24 && noCodeTable['e'] == 5 && noCodeTable['n'] == 0 && noCodeTable['a'] == 0 &&
              noCodeTable['-'] == 0);
static_assert(ambiguityIndex['n'] == 6 && ambiguityIndex['a'] == 0);

// Stores the sequence letters of the texts it is given into a buffer from
// position 1 and counts the other IUPAC letters on the way.
class LetterFilter {
public:
    // Keeps a bare pointer into the buffer, which must outlive the filter. Nothing is blanked
    // here: over a buffer still in use, old bases would remain after the last new letter.
    explicit LetterFilter(SequenceBuffer& buffer) : cells_(buffer.data()) {}

    // False once a letter was found with all 14000 positions filled (the
    // filter is then full and takes nothing more).
    bool take(std::string_view text)
    {
        if (result_.truncated) {
            return false;
        }
        // Staged without branches: every byte's image is stored and the count
        // advances only for a letter. A piece in which the buffer fills up is
        // done again letter by letter, so nothing past the cut is counted.
        constexpr std::size_t piece = 256;
        std::array<char, piece> staged{};
        while (!text.empty()) {
            const std::size_t n = std::min(text.size(), piece);
            std::size_t count = 0;
            std::uint64_t dropped = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const auto byte = static_cast<unsigned char>(text[i]);
                const char image = geneLetterTable[byte];
                // The write comes before the test, so a byte without an image is overwritten by
                // the next one. count never exceeds i, which keeps the write inside the piece.
                staged[count] = image;
                count += image != '\0';
                // Only a flag: nonzero means that some byte of the piece must be reported, so the
                // second pass over the text is spared for ordinary sequence lines.
                dropped |= noCodeTable[byte];
            }
            const auto room = static_cast<std::size_t>(SequenceBuffer::capacity - result_.stored);
            // Checked before anything of the piece is stored or counted, so doing it again cannot
            // count twice. With 13900 stored and 150 letters staged, room is 100 and the slow way
            // stops at the 101st. A piece that fits exactly is no cut.
            if (count > room) {
                return takeUpToTheCut(text.substr(0, n));
            }
            std::memcpy(cells_ + result_.stored, staged.data(), count);
            for (std::size_t i = 0; i < count; ++i) {
                if (const std::uint8_t a = ambiguityIndex[static_cast<unsigned char>(staged[i])]; a != 0) {
                    ++result_.keptAmbiguity[a - 1u];
                }
            }
            if (dropped != 0) {
                for (std::size_t i = 0; i < n; ++i) {
                    countDropped(text[i]);
                }
            }
            result_.stored += static_cast<int>(count);
            text.remove_prefix(n);
        }
        return true;
    }

    // The whole line just read: `head` (its first 80 characters), then the rest.
    bool takeLine(std::string_view head, TextLineReader& lines)
    {
        if (!take(head)) {
            return false;
        }
        std::string_view rest;
        while (lines.moreOfLine(rest)) {
            // A long line arrives in several parts; each must be taken before the next line is
            // asked for, or the bases past the first 80 characters would be lost.
            if (!take(rest)) {
                return false;
            }
        }
        return true;
    }

    // True once the text gave any base (an ambiguity letter too).
    bool sawBases() const { return result_.stored > 0; }

    // Open to change, so that the functions around the filter can add the record counts and the
    // circular mark to the same result.
    SequenceImport& result() { return result_; }

private:
    void countDropped(char c)
    {
        if (const std::uint8_t letter = noCodeTable[static_cast<unsigned char>(c)]; letter != 0) {
            ++result_.skippedLetters;
            ++result_.skippedByLetter[letter - 1u];
        }
    }

    // Called only for a piece with more letters than room, so it meets the cut. With 13999 stored,
    // "aen" stores a at position 14000, counts e as skipped and stops at n. Filling the last
    // position alone does not set truncated; a further letter does.
    bool takeUpToTheCut(std::string_view text)
    {
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (const char image = geneLetterTable[byte]; image != '\0') {
                if (result_.stored == SequenceBuffer::capacity) {
                    result_.truncated = true;
                    return false;
                }
                cells_[result_.stored++] = image;
                if (const std::uint8_t a = ambiguityIndex[static_cast<unsigned char>(image)]; a != 0) {
                    ++result_.keptAmbiguity[a - 1u];
                }
            } else {
                countDropped(c);
            }
        }
        return true;
    }

    char* cells_;
    SequenceImport result_;
};

// Adds to the count already there, since filterFastaLines may have consumed one header itself.
// recordKind is set only when the count is above 0.
void countFastaRecords(TextLineReader& lines, SequenceImport& result)
{
    std::string_view line;
    while (lines.nextLine(line)) {
        result.furtherRecords += isFastaHeader(line);
    }
    if (result.furtherRecords > 0) {
        result.recordKind = RecordKind::Fasta;
    }
}

// The FASTA-aware filter from the current line on. `pending` is a line already
// read but not yet looked at, or null; `headerSeen` whether the record's
// header line has been read.
void filterFastaLines(TextLineReader& lines, LetterFilter& filter, const std::string_view* pending, bool headerSeen)
{
    std::string_view line;
    if (pending != nullptr) {
        line = *pending;
    } else if (!lines.nextLine(line)) {
        return;
    }
    do {
        if (isFastaHeader(line)) {
            // A first ">" line opens the record if no base came before it, so leading blank lines
            // do no harm. After a header or any base, the next one ends the record.
            if (headerSeen || filter.sawBases()) {
                // This header has already been read, so the count below would miss it. In a text
                // of three records the second header gives 1 here and the third makes it 2.
                filter.result().furtherRecords = 1;
                break;
            }
            headerSeen = true;
        } else if (!isFastaComment(line) && !filter.takeLine(line, lines)) {
            break; // full: what follows can only be counted
        }
    } while (lines.nextLine(line));
    countFastaRecords(lines, filter.result());
}

void filterGenBankSequence(TextLineReader& lines, LetterFilter& filter)
{
    std::string_view line;
    bool ended = false;
    while (!ended && lines.nextLine(line)) {
        ended = isEntryEnd(line);
        if (!ended && !filter.takeLine(line, lines)) {
            break;
        }
    }
    // Reached with ended still false when the buffer filled up before the "//" line. The rest of
    // this entry is passed over, so that counting starts after it.
    while (!ended && lines.nextLine(line)) {
        ended = isEntryEnd(line);
    }
    countGenBankRecords(lines, filter.result());
}

} // namespace

// Treats every line as bases, headers and comments included, and stops at the cut without counting
// further records.
SequenceImport keepSequenceLetters(TextLineReader& lines, SequenceBuffer& buffer)
{
    LetterFilter filter(buffer);
    std::string_view line;
    while (lines.nextLine(line) && filter.takeLine(line, lines)) {
    }
    return filter.result();
}

SequenceImport keepSequenceLetters(std::istream& in, SequenceBuffer& buffer)
{
    TextLineReader lines(in);
    return keepSequenceLetters(lines, buffer);
}

SequenceImport keepFastaRecord(TextLineReader& lines, SequenceBuffer& buffer)
{
    LetterFilter filter(buffer);
    // The caller has already read the name line, hence true: a ">" line directly after it ends the
    // record with no bases instead of opening it.
    filterFastaLines(lines, filter, nullptr, true);
    return filter.result();
}

SequenceImport keepGenBankSequence(TextLineReader& lines, SequenceBuffer& buffer)
{
    LetterFilter filter(buffer);
    filterGenBankSequence(lines, filter);
    return filter.result();
}

// Counts LOCUS lines from the reader's position on, so the current entry's own LOCUS line must
// already have been read.
void countGenBankRecords(TextLineReader& lines, SequenceImport& result)
{
    std::string_view line;
    while (lines.nextLine(line)) {
        result.furtherRecords += isLocusLine(line, LocusRule::prefix);
    }
    if (result.furtherRecords > 0) {
        result.recordKind = RecordKind::GenBank;
    }
}

namespace {

SequenceImport importLines(TextLineReader& lines, SequenceBuffer& buffer)
{
    LetterFilter filter(buffer);
    std::string_view first;
    if (!lines.nextLine(first)) {
        return filter.result();
    }
    // A text saved as UTF-8 by some editors begins with a byte-order mark,
    // which would hide the ">" or "LOCUS" after it; it holds no letters.
    if (first.starts_with("\xEF\xBB\xBF")) {
        first.remove_prefix(3);
    }
    if (!isLocusLine(first, LocusRule::prefix)) {
        if (isFastaHeader(first)) {
            // A standard header may say the record's shape.
            std::string header(first);
            std::string_view rest;
            while (lines.moreOfLine(rest)) {
                header.append(rest);
            }
            filter.result().circular = fastaHeaderTopology(header) == workspace::Topology::Circular;
            // Points the view at the copy just made, cut back to its former length, so that it no
            // longer depends on the reader, which has since moved on through the line.
            first = std::string_view(header).substr(0, first.size());
            filterFastaLines(lines, filter, &first, false);
            return filter.result();
        }
        filterFastaLines(lines, filter, &first, false);
        return filter.result();
    }
    filter.result().circular = locusTopology(first) == workspace::Topology::Circular;
    std::string_view line;
    while (lines.nextLine(line)) {
        if (isOriginLine(line)) {
            filterGenBankSequence(lines, filter);
            break;
        }
        // An entry that ends before any ORIGIN line has no bases. Later entries are counted but
        // not read in its place.
        if (isEntryEnd(line)) {
            countGenBankRecords(lines, filter.result());
            break;
        }
    }
    return filter.result();
}

} // namespace

SequenceImport importSequenceLines(TextLineReader& lines, SequenceBuffer& buffer)
{
    SequenceImport result = importLines(lines, buffer);
    result.bytesAfterEndMark = lines.bytesAfterEndMark();
    return result;
}

void watchReading(TextLineReader& lines, const ReadWatcher& watch, std::uint64_t size)
{
    if (watch) {
        // watch is captured by reference and must live as long as the reader uses the callback;
        // size is copied. An empty watcher installs nothing.
        lines.watchProgress([&watch, size](std::uint64_t bytesRead) { return watch(bytesRead, size); });
    }
}

io::FileError readFailure(std::string_view path, const TextLineReader& lines)
{
    // To be called once lines.failed() is true. The order matters: a stopped read and damaged data
    // have their own messages, and only what is left is reported by the system's error number.
    if (lines.stopped()) {
        return io::FileError::stopped(path);
    }
    if (!lines.damage().empty()) {
        return io::sourceError(path, lines.source());
    }
    return io::FileError::system(io::FileAction::read, path, lines.errorNumber());
}

io::FileResult<SequenceImport> importSequenceText(std::string_view fileName, SequenceBuffer& buffer,
                                              const ReadWatcher& watch, std::string* firstLine)
{
    // Cleared before the file is opened, so a failed open also leaves an empty buffer, unlike
    // loadGeneFile, which keeps the old gene.
    buffer.clear();
    const auto last = fileName.find_last_not_of(' ');
    // Drops blanks at the end of the name only: in "a.seq  " the last other character is at 4, so
    // 5 characters are kept. A name of blanks alone gives an empty path.
    const std::string path(fileName.substr(0, last == std::string_view::npos ? 0 : last + 1));
    auto file = io::openForReading(path);
    if (!file) {
        return io::FileResult<SequenceImport>::failure(file.error());
    }
    TextLineReader lines(file.value().fd());
    watchReading(lines, watch, file.value().size());
    // Peeking leaves the line to be read again by the import. If the file could not be opened,
    // *firstLine stays as it was.
    if (firstLine != nullptr) {
        *firstLine = lines.peekLine();
    }
    const SequenceImport result = importSequenceLines(lines, buffer);
    if (lines.failed()) {
        // Bases stored before the failure are removed, so a partly read sequence is never left
        // behind with an error.
        buffer.clear();
        return io::FileResult<SequenceImport>::failure(readFailure(path, lines));
    }
    return result;
}

std::string truncatedSequenceMessage()
{
    const std::string limit = std::to_string(SequenceBuffer::capacity);
    return "The file holds more than " + limit + " bases; the first " + limit + " were kept.";
}

// The notes are independent and several can apply: a text with only skipped letters gets both the
// "no bases" note and the skipped one.
std::vector<std::string> importNotes(const SequenceImport& result)
{
    std::vector<std::string> notes;
    if (result.stored == 0) {
        notes.emplace_back("The file holds no bases.");
    }
    if (result.truncated) {
        notes.push_back(truncatedSequenceMessage());
    }
    std::uint64_t kept = 0;
    std::string keptLetters;
    // Lists the letters in the order of ambiguityLetters, leaving out those with no count; three n
    // alone give "(3 n)".
    for (std::size_t i = 0; i < ambiguityLetters.size(); ++i) {
        if (result.keptAmbiguity[i] > 0) {
            kept += result.keptAmbiguity[i];
            keptLetters.append(keptLetters.empty() ? "" : ", ")
                .append(std::to_string(result.keptAmbiguity[i]))
                .append(" ")
                .push_back(ambiguityLetters[i]);
        }
    }
    if (kept > 0) {
        notes.push_back("The gene keeps " + std::to_string(kept) +
                        (kept == 1 ? " ambiguity letter in its place (" : " ambiguity letters in their places (") +
                        keptLetters + ").");
    }
    if (result.skippedLetters > 0) {
        std::string letters;
        // Index 0 is a, so the list is alphabetical: one e and one x read "(1 e, 1 x)".
        for (std::size_t i = 0; i < result.skippedByLetter.size(); ++i) {
            if (result.skippedByLetter[i] > 0) {
                letters.append(letters.empty() ? "" : ", ")
                    .append(std::to_string(result.skippedByLetter[i]))
                    .append(" ")
                    .push_back(static_cast<char>('a' + i));
            }
        }
        const bool one = result.skippedLetters == 1;
        notes.push_back(std::to_string(result.skippedLetters) +
                        (one ? " letter that is no IUPAC code was skipped (" : " letters that are no IUPAC code were skipped (") +
                        letters + ").");
    }
    // Without the test for None, a count of unknown kind would be named GenBank by the choice
    // below.
    if (result.furtherRecords > 0 && result.recordKind != RecordKind::None) {
        const bool one = result.furtherRecords == 1;
        const char* kind = result.recordKind == RecordKind::Fasta ? " FASTA" : " GenBank";
        notes.push_back(std::to_string(result.furtherRecords) + " more" + kind +
                        (one ? " record in the file was not read." : " records in the file were not read."));
    }
    if (result.bytesAfterEndMark > 0) {
        const bool one = result.bytesAfterEndMark == 1;
        notes.push_back("The text ends at a Ctrl-Z character: the " + std::to_string(result.bytesAfterEndMark) +
                        (one ? " byte after it was not read." : " bytes after it were not read."));
    }
    return notes;
}

// Joins the notes with single blanks; the result is empty when there is nothing to tell.
std::string importMessage(const SequenceImport& result)
{
    std::string message;
    for (const std::string& note : importNotes(result)) {
        message.append(message.empty() ? "" : " ").append(note);
    }
    return message;
}

} // namespace genefiles
