#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "io/ByteSource.h"

namespace testsupport {

// What a byte source gave when read to its end in reads of `readSize` bytes:
// the bytes, whether a read failed and its message (the file named "f.gz"),
// the source's note and how many bytes of its input it took. A read stops
// once more than `limit` bytes have come (`overLimit`), so that a fuzz input
// that inflates without end cannot take all memory.
struct SourceRead {
    std::string bytes;
    bool failed = false;
    bool overLimit = false;
    std::string message;
    std::string note;
    std::uint64_t consumed = 0;
};

inline SourceRead readWholeSource(io::ByteSource& source, std::size_t readSize,
                                  std::size_t limit = std::numeric_limits<std::size_t>::max())
{
    SourceRead result;
    std::string block(readSize, '\0');
    for (;;) {
        const std::ptrdiff_t got = source.read(block.data(), block.size());
        if (got < 0) {
            result.failed = true;
            result.message = io::sourceFailureMessage("f.gz", source);
            break;
        }
        if (got == 0) {
            break;
        }
        result.bytes.append(block.data(), static_cast<std::size_t>(got));
        if (result.bytes.size() > limit) {
            result.overLimit = true;
            break;
        }
    }
    result.note = std::string(source.note());
    result.consumed = source.bytesConsumed();
    return result;
}

} // namespace testsupport
