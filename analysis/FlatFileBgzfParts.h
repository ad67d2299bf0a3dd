#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "io/ByteSource.h"

namespace analysis {

// The cutter of one BGZF file into parts that the flat-file search can take
// on at once, as FlatFileParts cuts a plain file. The file's blocks (found
// one after another by their headers' sizes) are seen as windows of `step`
// compressed bytes: a window holds the blocks that start in it. A part starts
// at the first cut in its window's text (the first part at the start) and
// runs up to the first cut in the text of a later window, or to the end; a
// window without a cut gives no part of its own. Each part inflates its own
// blocks, and those of the windows after it that it reads on into.
//
// A cut is the start of a LOCUS line right after a "//" line whose last
// marker line before it (LOCUS, ORIGIN or "//") is an ORIGIN line, all of
// them after the first line end in the window's text: so the window's text
// alone tells where its cut is, and the part before and the part that starts
// there always agree on it.
//
// From the first block that does not inflate cleanly, and from the end of the
// blocks, the part that reaches it reads on with the one-thread reader
// (io::bgzfReaderFrom) to the end of the file: the messages, the note of a
// missing end-of-file block and the bytes are the one-thread reader's, and
// the parts after that one are to be dropped (readsToEnd).
class BgzfParts;

// The parts of the regular file `fd` from `begin` on (its first member a
// BGZF block) in windows of `step` compressed bytes; null when no BGZF block
// starts at `begin`.
std::shared_ptr<BgzfParts> bgzfParts(int fd, std::uint64_t begin, std::uint64_t step);

// The number of windows of the file.
std::uint64_t bgzfPartWindows(const BgzfParts& parts);

// The text of one part.
class BgzfPartSource : public io::ByteSource {
public:
    // Whether this part took the one-thread reader on to the end of the
    // file: the parts after it are the text it read, or after it.
    virtual bool readsToEnd() const = 0;
};

// What a worker keeps from one part to the next: the buffers a part reads
// and inflates its blocks into (about 400 KiB, taken at the first part), so
// that the parts after the first touch no fresh memory.
class BgzfPartBuffers {
public:
    BgzfPartBuffers();
    ~BgzfPartBuffers();
    BgzfPartBuffers(const BgzfPartBuffers&) = delete;
    BgzfPartBuffers& operator=(const BgzfPartBuffers&) = delete;

    struct Held;
    Held& held();

private:
    std::unique_ptr<Held> held_;
};

// The part that starts in `window`, or null when no part starts there.
// `stop` (which must outlive the source) ends the look for the cut; the
// source reads into `buffers`, which must outlive it and serve no other.
std::unique_ptr<BgzfPartSource> bgzfPartSource(const std::shared_ptr<BgzfParts>& parts, std::uint64_t window,
                                               const std::atomic<bool>& stop, BgzfPartBuffers& buffers);

} // namespace analysis
