#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "io/ByteSource.h"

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

// The one-thread gzip reader of `fd` from its file offset on, as it goes on
// right after a BGZF block (`lastWasEndBlock`: the empty end-of-file block):
// another member, zero padding or the end. For openParallelBgzf.
std::unique_ptr<ByteSource> gzipSourceAfterBgzfBlock(int fd, bool lastWasEndBlock);

} // namespace io
