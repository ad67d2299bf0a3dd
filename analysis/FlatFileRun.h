#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/FlatFileSearch.h"
#include "analysis/OrderedRun.h"

namespace analysis {

// One flat file of a search over several: a file to open by its path, or a
// descriptor that is already open (standard input, a file a dialog opened),
// which the search reads but does not close.
struct FlatFileInput {
    std::string name; // for messages
    std::string path; // empty: read `fd`
    int fd = -1;
};

struct FlatFileRunOptions {
    unsigned workers = 0;                        // 0: the online processors
    bool wholeEntries = false;                   // every letter of each entry (see FlatFileSearchOptions)
    // A regular uncompressed file is searched in parts of at most this size,
    // cut where one entry ends and the next begins: a smaller file in parts
    // of about a quarter of its share of each thread, so that every thread
    // has work, though not under minimumPartSize (nor above partSize). With
    // one thread a file is one part.
    std::uint64_t partSize = 32u << 20;
    std::uint64_t minimumPartSize = 1u << 20;
    // Such a file gets at most one worker for each bytesPerWorker of it (its
    // parts are shared among them): a worker's start (its thread, its
    // memory, its first pages) costs about as much as reading a few MB, and
    // a file of 100 MB ran faster on 8-12 threads than on 15.
    std::uint64_t bytesPerWorker = 8u << 20;
    // Called on the calling thread about every progressEvery, and once at the
    // end with every byte counted; false cancels (also at the end: then no
    // result is to be kept).
    FlatFileProgress progress;
    // Called instead of progress, when given, once every byte is read while
    // results are still being written; false cancels.
    std::function<bool()> writing;
    std::chrono::milliseconds progressEvery{100};
    std::uint64_t totalBytes = 0;                // for progress; 0: the sizes of the regular files
    // When given, holds at the end the letters of the last entry searched (as
    // the one-stream search leaves its work buffer); unused with wholeEntries.
    workspace::SequenceBuffer* work = nullptr;
};

// How a search over several files ended.
struct FlatFileRunReport {
    FlatFileSearchEnd end = FlatFileSearchEnd::completed;
    std::string failure;                  // readFailed: the message naming the file and the reason
    std::uint64_t entriesSearched = 0;
    std::uint64_t matches = 0;
    std::uint64_t bytesConsumed = 0;      // taken from the files (compressed bytes for gzip)
    std::uint64_t parts = 0;              // pieces searched: one per file, more for a file cut into parts
    std::vector<std::uint64_t> entriesCut; // per input, in order: entries cut by the line limit or 14000
    std::vector<CutEntryBases> cutEntryBases; // per input: the bases each of those entries was searched over
    std::vector<std::uint64_t> entriesOf;  // per input: the entries searched in it
    std::size_t inputsSearched = 0;        // the inputs searched to their end, in order
    std::vector<std::string_view> notes;   // per input, in order: the source's note on it (io::ByteSource::note)
    std::vector<std::uint64_t> bytesAfterEndMark; // per input: bytes after the Ctrl-Z that ended its text, unread

    bool ok() const { return end == FlatFileSearchEnd::completed; }
};

// Searches the files in the order given and writes to `out` exactly what
// searching each in turn and joining the results would write. Files are
// searched on several threads at once, and a large uncompressed or BGZF file
// in parts, each cut right before a LOCUS line that follows a "//" line where
// no entry runs on (see FlatFileParts and FlatFileBgzfParts); results are
// written in order as they come, each thread holding a
// bounded amount of them. gzip input is recognised by its magic bytes. A file
// that cannot be opened or read, or that is damaged, ends the search there
// (readFailed): what came before it is written, nothing after it.
FlatFileRunReport runFlatFileSearch(std::span<const FlatFileInput> inputs, std::string_view pattern, std::ostream& out,
                                  const FlatFileRunOptions& options = {});


} // namespace analysis
