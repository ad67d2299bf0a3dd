// A BGZF file inflated on threads against the one-thread reader. The first
// byte of an input chooses the threads (2 to 5) and how many blocks a batch
// holds (one, a few, many); the rest is the file. Whatever the file: no crash,
// no hang, and when its first member is a BGZF block the threads give what
// the one-thread reader gives: the same failure message, the same note, the
// same count of bytes consumed, and the same bytes; before a failure the bytes
// agree but for the last few the failing inflate hands out (ISA-L counts some
// near broken data that it did not write, so what they hold depends on the
// buffers: the one-thread reader itself gives other ones at other read sizes).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "SourceReadSupport.h"
#include "io/BgzfSource.h"
#include "io/ByteSource.h"

using ReadAll = testsupport::SourceRead;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    static fuzz::ScratchFile scratch;
    io::BgzfSplit split;
    split.smallestFile = 1;
    split.batchText = (data[0] & 0x30) == 0 ? 1 : (data[0] & 0x30) == 0x10 ? 3000 : std::size_t{512} << 10;
    split.batchesPerThread = 1 + ((data[0] >> 6) & 1);
    const unsigned threads = 2 + (data[0] & 3);
    scratch.write(fuzz::asText(data + 1, size - 1));

    const int fd = scratch.openForReading();
    const ReadAll serial = fuzz::readWholeSource(*io::openByteSource(fd), 4096);
    FUZZ_REQUIRE(::lseek(fd, 0, SEEK_SET) == 0);
    const std::unique_ptr<io::ByteSource> parallel = io::openParallelBgzf(fd, 0, threads, split);
    if (parallel) {
        const ReadAll both = fuzz::readWholeSource(*parallel, 1000);
        constexpr std::size_t unwritten = 1024;
        const std::size_t shorter = std::min(both.bytes.size(), serial.bytes.size());
        const std::size_t sure = serial.message.empty() ? SIZE_MAX : shorter > unwritten ? shorter - unwritten : 0;
        const bool sameBytes = sure == SIZE_MAX ? both.bytes == serial.bytes
                                                : both.bytes.compare(0, sure, serial.bytes, 0, sure) == 0;
        if (!sameBytes || both.message != serial.message || both.note != serial.note ||
            both.consumed != serial.consumed) {
            std::fprintf(stderr, "one thread: %zu bytes \"%s\" \"%s\" %llu; threads: %zu bytes \"%s\" \"%s\" %llu\n",
                         serial.bytes.size(), serial.message.c_str(), serial.note.c_str(),
                         static_cast<unsigned long long>(serial.consumed), both.bytes.size(), both.message.c_str(),
                         both.note.c_str(), static_cast<unsigned long long>(both.consumed));
        }
        FUZZ_REQUIRE(both.message == serial.message);
        FUZZ_REQUIRE(sameBytes);
        FUZZ_REQUIRE(both.note == serial.note);
        FUZZ_REQUIRE(both.consumed == serial.consumed);
    }
    ::close(fd);
    return 0;
}
