#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "io/ByteSource.h"
#include "util/ThreadSafety.h"

namespace io {

// How a BGZF file is cut for its threads: each takes the whole blocks of about
// `chunkBytes` compressed bytes (no more text than `batchText`) at a time, and
// at most `batchesPerThread` such batches per thread wait to be read. Smaller
// values are for tests, which so reach many batch edges with small files.
struct BgzfSplit {
    std::size_t chunkBytes = 256u << 10;   // at least 64 KiB, the largest BGZF block
    std::size_t batchText = 512u << 10;
    unsigned batchesPerThread = 2;
    std::uint64_t smallestFile = 256u << 10; // smaller files are read on one thread
};

// Reads the regular file `fd` from `begin` on (where its first member starts)
// as openByteSource would, inflating its BGZF blocks on `threads` threads: the
// bytes, their order, any damage and the note of a missing end-of-file block
// are those of the one-thread reader (right before damage, as closely as that
// reader's own bytes there, which ISA-L leaves to depend on the buffers). Each block is found by the size its "BC"
// subfield gives and inflated on its own; from the first block that is not
// such a block, or does not inflate to exactly its trailer's size and CRC (and
// from the end of the file), the one-thread reader goes on there, so that it
// says what is wrong as it always does. Null when `fd` is no regular file, is
// smaller than `split.smallestFile`, or its first member is no BGZF block: the
// caller reads it on one thread. The file offset is left alone until the
// one-thread reader takes over.
std::unique_ptr<ByteSource> openParallelBgzf(int fd, std::uint64_t begin, unsigned threads,
                                             const BgzfSplit& split = {});

// Where one BGZF block of a file lies, as the size in its header's "BC"
// subfield tells: its header, deflate data and trailer.
struct BgzfBlockPlace {
    std::uint64_t offset = 0; // in the file
    std::uint32_t size = 0;
};

// The chain of BGZF blocks of a regular file from `begin` on, each found
// right after the one before by its header alone (the fixed bytes with only
// FEXTRA set, a "BC" size that holds its header and trailer, and no further
// than the file's size when it was opened). It is walked only as far as it is
// asked, a few headers at a time, and may be asked on several threads at
// once. It ends at the first place that holds no such block header: the end
// of the file, anything else there, a block cut short. Whether a block's data
// are sound is for its reader to find (inflateBgzfBlock).
class BgzfBlockChain {
public:
    // Null when `fd` is no regular file or no such block starts at `begin`.
    static std::shared_ptr<BgzfBlockChain> open(int fd, std::uint64_t begin);

    BgzfBlockChain(int fd, std::uint64_t begin, std::uint64_t size);

    int fd() const { return fd_; }
    std::uint64_t begin() const { return begin_; }
    std::uint64_t sizeAtStart() const { return size_; }

    // Block `index` (from 0), or none when the chain ends before it.
    std::optional<BgzfBlockPlace> block(std::size_t index);
    // The index of the first block that starts at `offset` or later (the
    // number of blocks when none does).
    std::size_t firstFrom(std::uint64_t offset);
    // Where the chain ends: the offset right after its last block. Only once
    // block() or firstFrom() found that end.
    std::uint64_t end();

private:
    // Walks on from the last block known, until `enough` says stop or the chain ends.
    template <typename Enough>
    void walk(const Enough& enough);

    const int fd_;
    const std::uint64_t begin_;
    const std::uint64_t size_;
    util::Mutex mutex_;
    util::Condition walked_;
    std::vector<BgzfBlockPlace> blocks_ HELIX_GUARDED_BY(mutex_);
    std::uint64_t next_ HELIX_GUARDED_BY(mutex_) = 0;    // where the next header is looked for
    bool ended_ HELIX_GUARDED_BY(mutex_) = false;
    bool walking_ HELIX_GUARDED_BY(mutex_) = false;       // a thread reads headers, without the mutex
};

// The inflater of whole BGZF blocks, one at a time, for one thread.
class BgzfBlockInflater {
public:
    BgzfBlockInflater();
    ~BgzfBlockInflater();
    BgzfBlockInflater(const BgzfBlockInflater&) = delete;
    BgzfBlockInflater& operator=(const BgzfBlockInflater&) = delete;

    // Inflates the block `block` (its `size` bytes as read from the file)
    // with ISA-L's one-shot inflater into `into`, which has room for `room`
    // bytes: its text's length when the header is a BGZF block's of exactly
    // that size with no more than 64 KiB of text, the text fits, and the
    // deflate data end exactly at the trailer and match its CRC32 and ISIZE;
    // none for anything else.
    std::optional<std::uint32_t> inflate(const unsigned char* block, std::size_t size, char* into, std::size_t room);

    // The text of a block as its trailer gives it (the last 4 of its `size` bytes).
    static std::uint32_t textSize(const unsigned char* block, std::size_t size)
    {
        const unsigned char* t = block + size - 4;
        return t[0] | static_cast<std::uint32_t>(t[1]) << 8 | static_cast<std::uint32_t>(t[2]) << 16 |
               static_cast<std::uint32_t>(t[3]) << 24;
    }

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The one-thread reader of `fd` (opened at `sizeAtStart` bytes) from `offset`
// on, read with pread(2) so that several may read one descriptor at once, as
// it goes on right after a BGZF block (`lastWasEndBlock`: the empty
// end-of-file block): the messages and notes are openParallelBgzf's, and a
// file found shorter than it was at its end is "the file shrank".
std::unique_ptr<ByteSource> bgzfReaderFrom(int fd, std::uint64_t offset, bool lastWasEndBlock,
                                           std::uint64_t sizeAtStart);

// The one-thread gzip reader of `fd` from `offset` on, read with pread(2), as
// it goes on right after a BGZF block. For bgzfReaderFrom.
std::unique_ptr<ByteSource> gzipSourceAfterBgzfBlockAt(int fd, std::uint64_t offset, bool lastWasEndBlock);

// The one-thread gzip reader of `fd` from its file offset on, as it goes on
// right after a BGZF block (`lastWasEndBlock`: the empty end-of-file block):
// another member, zero padding or the end. For openParallelBgzf.
std::unique_ptr<ByteSource> gzipSourceAfterBgzfBlock(int fd, bool lastWasEndBlock);

} // namespace io
