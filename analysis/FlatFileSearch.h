#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/ByteSource.h"
#include "workspace/SequenceBuffer.h"

namespace analysis {

// How a flat-file search ended.
enum class FlatFileSearchEnd {
    completed,    // the whole file was searched
    cancelled,    // the progress callback asked to stop
    readFailed,   // the source reported an error; errorNumber tells which
    outputFailed, // the match visitor refused more (the output could not be written)
};

// Of the entries cut short (by the line limit or the 14000 letters): for each
// number of bases such an entry was searched over, how many were; a figure
// lies within 0..14000, so the map stays small.
using CutEntryBases = std::map<std::uint64_t, std::uint64_t>;

struct FlatFileSearchReport {
    FlatFileSearchEnd end = FlatFileSearchEnd::completed;
    int errorNumber = 0;                // errno of a read failure (EIO for a stream), else 0
    std::string_view damage;            // why compressed input could not be decompressed, else empty
    std::uint64_t bytesRead = 0;        // bytes taken from the source (decompressed)
    std::uint64_t bytesConsumed = 0;    // bytes taken from the file itself (compressed, for gzip)
    std::uint64_t entriesSearched = 0;  // entries whose letters were searched
    std::uint64_t entriesCut = 0;       // of these, entries with letters past the line limit or 14000
    CutEntryBases cutEntryBases;        // of the entries cut, the bases each was searched over
    std::uint64_t matches = 0;          // occurrences found in all of them
    std::string_view sourceNote;        // the source's note on the input (io::ByteSource::note), else empty
    bool endMarkFound = false;          // a Ctrl-Z ended the text
    std::uint64_t bytesAfterEndMark = 0; // the bytes after that Ctrl-Z, left unread (counted once the search completed)

    bool ok() const { return end == FlatFileSearchEnd::completed; }
};

// Called with (bytes taken from the file so far, compressed ones for gzip input;
// total bytes or 0 when unknown) about every progressInterval bytes read;
// returning false stops the search (cancelled).
using FlatFileProgress = std::function<bool(std::uint64_t bytesDone, std::uint64_t totalBytes)>;

// A position in an entry, from 1: with whole entries an entry may hold more
// letters than an int counts.
using FlatFilePosition = std::uint64_t;

// Called for each searched entry that holds the pattern, with the entry's
// LOCUS line (its first 80 characters, without line end) and the 1-based
// positions of the occurrences, ascending: once per entry, or, with whole
// entries, once for each chunk of the entry that holds some. Both views are
// valid only during the call. Returning false stops the search (outputFailed).
using FlatFileMatchVisitor = std::function<bool(std::string_view locusLine, std::span<const FlatFilePosition> positions)>;

// The buffers of a search, kept by a caller that runs many searches one after
// another on one thread (the flat-file engine's workers, a part after a part)
// and lent to each: every search then reuses the same memory instead of
// allocating and touching fresh pages, which on many threads at once costs
// more than the search itself. What they hold between searches is of no use.
struct FlatFileSearchBuffers {
    std::unique_ptr<char[]> block; // the line reader's (io::BlockLineReader::storageSize)
    std::size_t blockBytes = 0;
    std::vector<int> chunkPositions;
    std::vector<FlatFilePosition> positions;
    workspace::SequenceBuffer work; // the entry's bases, when the caller gives none
};

struct FlatFileSearchOptions {
    FlatFileProgress progress;                       // none: no reports, no cancel
    std::uint64_t progressInterval = 4u << 20;       // bytes between progress calls
    std::uint64_t totalBytes = 0;                    // 0: the size of a regular file behind a descriptor, else unknown
    std::size_t blockSize = 1u << 20;                // bytes per read from the source (at least 1)
    workspace::SequenceBuffer* work = nullptr;       // the entry's bases are collected here; none: a buffer of the search's own
    bool wholeEntries = false;                       // every letter of each entry, with no line limit (work unused)
    FlatFileSearchBuffers* buffers = nullptr;        // borrowed for the search; none: buffers of its own
};

// Searches a multi-entry GenBank flat file for `pattern` (as given by
// searchPattern), reading it once from the start in blocks, with constant memory
// whatever its size. Lines end at CR, CR LF or LF alone; only their first 80
// characters count; the text ends at the end of the data or at the first Ctrl-Z.
// An entry starts at a line beginning "LOCUS" and seven blanks; its letters are
// those of the lines after the next line beginning "ORIGIN", up to a line
// beginning "//" and at most the first 231 of them, lower-cased, at most 14000
// (with wholeEntries: all of them). The letters a c g t u and the IUPAC
// ambiguity letters b d h k m n r s v w y are kept, so that positions are the
// entry's own; an ambiguity letter matches no base of the pattern. Other bytes
// (digits, blanks, letters that are no IUPAC code) are dropped. A sequence line gives
// the letters of the whole line, however long. An entry whose "//" (or the
// next LOCUS line) comes before any ORIGIN line has no letters and is searched
// over none; the next entry is searched under its own LOCUS line. The letters
// of a last entry cut off before its "//" are still searched. Lines outside entries are skipped; nothing in the file
// is an error.
// The descriptor is read with read(2), decompressed when it holds gzip data,
// and stays open; the stream is read with read() and must be in binary mode.
FlatFileSearchReport scanFlatFile(int fd, std::string_view pattern, const FlatFileMatchVisitor& visit,
                                  const FlatFileSearchOptions& options = {});
FlatFileSearchReport scanFlatFile(std::istream& in, std::string_view pattern, const FlatFileMatchVisitor& visit,
                                  const FlatFileSearchOptions& options = {});
FlatFileSearchReport scanFlatFile(io::ByteSource& source, std::string_view pattern,
                                  const FlatFileMatchVisitor& visit, const FlatFileSearchOptions& options = {});

// Why a search that ended readFailed could not read `name`: "<name> is damaged:
// <reason>" for broken compressed data, else "Cannot read <name>: <strerror>".
std::string flatFileReadMessage(std::string_view name, const FlatFileSearchReport& report);

// What the user is told when a Ctrl-Z ended the text of a file with data after
// it: "The text ends at a Ctrl-Z character: the 1234 bytes after it were not
// read."; empty for none.
std::string endMarkMessage(std::uint64_t bytesAfterEndMark);

// "NAME holds no GenBank entry.", NAME the file's last part: said when a
// search found no entry at all, so that an empty result of a file of another
// kind does not pass for one that holds no match.
std::string noEntriesMessage(std::string_view path);

// What the user is told after a search in which entries were cut short by the
// line limit or the 14000 letters, with the bases each was really searched
// over: "1 entry was searched over its first 9240 bases only.", "3 entries
// were searched over their first 13860 bases only.", "4 entries were searched
// over their first 14000 (1), 13860 (2) or 9240 (1) bases only." Up to four
// figures are named each; of more, the three largest, and the rest as one
// range, "120 to 8000 (5)". Empty when no entry was cut.
std::string entriesCutMessage(const CutEntryBases& cut);

// The flat-file result lines of one entry: for each position, the LOCUS line,
// the position in decimal and a line of one blank, each ending in CR LF.
void writeFlatFileMatches(std::ostream& out, std::string_view locusLine, std::span<const FlatFilePosition> positions);

// The same lines appended to `text`.
void appendFlatFileMatches(std::string& text, std::string_view locusLine, std::span<const FlatFilePosition> positions);

// scanFlatFile writing the result lines to `out`; stops with outputFailed as
// soon as `out` fails. Nothing is written when nothing is found.
FlatFileSearchReport writeFlatFileSearch(int fd, std::string_view pattern, std::ostream& out,
                                         const FlatFileSearchOptions& options = {});
FlatFileSearchReport writeFlatFileSearch(std::istream& in, std::string_view pattern, std::ostream& out,
                                         const FlatFileSearchOptions& options = {});

} // namespace analysis
