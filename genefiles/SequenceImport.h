#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>

#include "io/FileResult.h"
#include "genefiles/TextLineReader.h"
#include "workspace/SequenceBuffer.h"

namespace genefiles {

// How many sequence letters a filter run stored, and whether the text held
// more than a SequenceBuffer takes (the surplus is never stored).
struct SequenceImport {
    int stored = 0;          // letters stored at positions 1..stored
    bool truncated = false;  // true when a letter beyond position 14000 was found

    friend bool operator==(const SequenceImport&, const SequenceImport&) = default;
};

// The sequence-letter filter: reads every remaining line of `lines` and stores
// the letters a, c, g, t and u (either case, lower-cased; t and u kept as they
// are) from position 1 of `buffer`, in order, without gaps. Everything else is
// dropped. Positions not reached keep what they held (callers blank the buffer
// first). After position 14000 is filled, reading stops at the next letter
// found, with `truncated` set. A read error just ends the text; the caller
// checks lines.failed().
SequenceImport keepSequenceLetters(TextLineReader& lines, workspace::SequenceBuffer& buffer);

// Called during a long read of a file with the bytes read so far and the
// file's size; returning false stops the read.
using ReadWatcher = std::function<bool(std::uint64_t bytesRead, std::uint64_t fileSize)>;

// Makes `lines` report to `watch` (if any) as it reads `file`'s `size` bytes.
void watchReading(TextLineReader& lines, const ReadWatcher& watch, std::uint64_t size);

// "Reading <path> was stopped.": what a stopped read gives instead of its result.
std::string stoppedReadingMessage(std::string_view path);

// The same over a stream positioned at the first line of the sequence.
SequenceImport keepSequenceLetters(std::istream& in, workspace::SequenceBuffer& buffer);

// The whole-file import: blanks all 14000 positions of `buffer`, then filters
// every line of the named file into it. Trailing blanks of `fileName` are not
// part of the name. Only a regular file is opened (a FIFO or a device is
// refused unopened). A file that cannot be opened or read gives
// "Cannot read <name>: <reason>" and leaves `buffer` all blanks; so does a
// read that `watch` stops ("Reading <name> was stopped.").
FileResult<SequenceImport> importSequenceText(std::string_view fileName, workspace::SequenceBuffer& buffer,
                                              const ReadWatcher& watch = {});

// The warning shown when a file read into a slot held more bases than the slot
// takes: "The file holds more than 14000 bases; the first 14000 were kept."
std::string truncatedSequenceMessage();

} // namespace genefiles
