#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "io/FileResult.h"
#include "genefiles/TextLineReader.h"
#include "workspace/SequenceBuffer.h"

namespace genefiles {

// The kind of text whose further records a read left out.
enum class RecordKind : std::uint8_t { None, Fasta, GenBank };

// What a filter run stored, and what of the text it did not take.
struct SequenceImport {
    int stored = 0;                   // letters stored at positions 1..stored
    bool truncated = false;           // true when a letter beyond position 14000 was found
    std::uint64_t skippedLetters = 0; // letters that are no IUPAC code (e, x, ...) among the bases, up to the cut
    std::array<std::uint64_t, 26> skippedByLetter{}; // of them, by letter: index 0 for a, 25 for z
    std::array<std::uint32_t, 11> keptAmbiguity{};   // ambiguity letters stored, by ambiguityLetters
    std::uint64_t furtherRecords = 0; // records after the first one, not read
    RecordKind recordKind = RecordKind::None; // what those records are
    std::uint64_t bytesAfterEndMark = 0; // bytes after a Ctrl-Z that ended the text, not read
    bool circular = false;            // a GenBank record whose LOCUS line says "circular", or a FASTA
                                      // record whose header says "[topology=circular]"

    friend bool operator==(const SequenceImport&, const SequenceImport&) = default;
};

// The sequence-letter filter: reads every remaining line of `lines`, whole
// however long, and stores the letters a, c, g, t and u and the IUPAC
// ambiguity letters (either case, lower-cased; t and u kept as they are) from
// position 1 of `buffer`, in order, without gaps, so every letter stands at
// its record's position. Everything else is dropped; the ambiguity letters
// kept and the letters dropped (no IUPAC code at all) are counted by letter. Positions not reached keep what they held (callers blank the
// buffer first). After position 14000 is filled, reading stops at the next
// letter found, with `truncated` set. A read error just ends the text; the
// caller checks lines.failed().
SequenceImport keepSequenceLetters(TextLineReader& lines, workspace::SequenceBuffer& buffer);

// Called during a long read of a file with the bytes read so far and the
// file's size; returning false stops the read.
using ReadWatcher = std::function<bool(std::uint64_t bytesRead, std::uint64_t fileSize)>;

// Makes `lines` report to `watch` (if any) as it reads `file`'s `size` bytes.
void watchReading(TextLineReader& lines, const ReadWatcher& watch, std::uint64_t size);

// Why a read of `path` failed: stopped by the user ("Reading <path> was
// stopped."), damaged compressed data ("<path> is damaged: <reason>"), or the
// system's reason.
io::FileError readFailure(std::string_view path, const TextLineReader& lines);

// The same over a stream positioned at the first line of the sequence.
SequenceImport keepSequenceLetters(std::istream& in, workspace::SequenceBuffer& buffer);

// The body of a FASTA record whose header line has been read: the filter over
// its lines, where a line beginning with ";" is a comment and one beginning
// with ">" starts the next record, which ends the reading. The header lines
// after it are counted as further records.
SequenceImport keepFastaRecord(TextLineReader& lines, workspace::SequenceBuffer& buffer);

// The bases of a GenBank record, from the line after its ORIGIN line up to its
// first "//" line (which holds none); the LOCUS lines after it are counted as
// further records.
SequenceImport keepGenBankSequence(TextLineReader& lines, workspace::SequenceBuffer& buffer);

// Counts the LOCUS lines left in `lines` as further GenBank records of `result`.
void countGenBankRecords(TextLineReader& lines, SequenceImport& result);

// The bases of a text handed in as a sequence, from its first line (a UTF-8
// byte-order mark before it is passed over):
// - first line beginning with "LOCUS": a GenBank record, its bases after its
//   ORIGIN line up to "//" (none without ORIGIN);
// - otherwise lines beginning with ">" or ";" are FASTA headers and comments
//   and hold no bases, and a text of several FASTA records gives its first:
//   a header line after the first header or after bases ends it;
// - any other line goes through the filter.
SequenceImport importSequenceLines(TextLineReader& lines, workspace::SequenceBuffer& buffer);

// The whole-file import: blanks all 14000 positions of `buffer`, then reads
// the named file into it as importSequenceLines does. Trailing blanks of
// `fileName` are not part of the name. Only a regular file is opened (a FIFO
// or a device is refused unopened). A file that cannot be opened or read gives
// "Cannot read <name>: <reason>" and leaves `buffer` all blanks; so does a
// read that `watch` stops ("Reading <name> was stopped.").
// With `firstLine`, the text's first line (its first 80 characters) is left there.
io::FileResult<SequenceImport> importSequenceText(std::string_view fileName, workspace::SequenceBuffer& buffer,
                                              const ReadWatcher& watch = {}, std::string* firstLine = nullptr);

// What a read into a slot left out, one sentence each, none when there is
// nothing to say: no bases at all, more than 14000 bases (the first 14000
// kept), ambiguity letters kept (by letter), letters that are no IUPAC code
// skipped (by letter), further records not read.
std::vector<std::string> importNotes(const SequenceImport& result);

// The notes as one message for the screen, "" when there are none.
std::string importMessage(const SequenceImport& result);

// The note about a text of more than 14000 bases:
// "The file holds more than 14000 bases; the first 14000 were kept."
std::string truncatedSequenceMessage();

} // namespace genefiles
