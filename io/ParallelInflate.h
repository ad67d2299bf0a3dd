#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "io/ByteSource.h"
#include "io/Inflate.h"

namespace io {

struct ParallelInflateOptions {
    unsigned threads = 2;                           // the threads that inflate (the reader's own comes on top)
    std::uint64_t partSize = std::uint64_t{256} << 10; // compressed bytes between two threads' starts
    // The most a part may inflate to; a part that would inflate further (data
    // that compresses very well) is left to the serial path, so that memory
    // stays bounded.
    std::size_t partOutputLimit = std::size_t{4} << 20;
};

// What a parallel inflate did, for the tests and the benchmarks.
struct ParallelInflateReport {
    std::uint64_t parts = 0;        // parts handed out
    std::uint64_t partsRedone = 0;  // parts decoded again from the end of the one before
    bool serial = false;            // the rest was read through the serial source
    bool afterMember = false;       // what follows the member was read by the after-member source
};

// Reads one gzip member, whose deflate data begins at byte `deflateStart` of
// `size` compressed bytes read through `fetch`, inflated on several threads:
// each starts at a guessed offset, finds a block boundary by decoding trial
// blocks and decodes on with the text before it unknown (kept as markers),
// and the markers are resolved in order once the part before is known. The
// result is checked against the member's CRC32 and ISIZE, and nothing but zero
// bytes may follow it. Whenever anything is in doubt (no boundary found, data
// this decoder does not take, a checksum that does not match, more data after
// the member), the rest comes from `serial()`, a source that reads the whole
// input from its start as the one-thread path does, past the bytes already
// handed out: so the bytes and any damage found are the serial path's.
// `fetch` and `serial` are called from the reading thread and the workers;
// `report`, when given, must outlive the source. When the member checks out
// but other bytes than zeros follow it (a second member, say), the rest comes
// from `afterMember(offset)`, the one-thread reader from the member's end as
// it goes on after a member, so that the member is not read twice; without
// it, or when it gives null, from `serial()` as above.
using AfterMemberSource = std::function<std::unique_ptr<ByteSource>(std::uint64_t offset)>;
std::unique_ptr<ByteSource> parallelInflateSource(inflate::Fetch fetch, std::uint64_t deflateStart, std::uint64_t size,
                                                  const ParallelInflateOptions& options,
                                                  std::function<std::unique_ptr<ByteSource>()> serial,
                                                  ParallelInflateReport* report = nullptr,
                                                  AfterMemberSource afterMember = {});

// The one-thread gzip reader of `fd` from its file offset on, as it goes on
// right after an ordinary member: another member, zero padding, or the end
// (and data that does not belong there, found as such). `cancel` as for
// openByteSource.
std::unique_ptr<ByteSource> gzipSourceAfterMember(int fd, const std::atomic<bool>* cancel);

} // namespace io
