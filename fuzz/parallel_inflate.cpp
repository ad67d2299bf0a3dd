// The parallel inflater against the serial (ISA-L) path. The first byte of an
// input chooses the threads (1 to 4) and the distance between two threads'
// starts (16 bytes to 2 KiB, so that a short input is cut into many parts);
// the rest follows a fixed ten-byte gzip header as the member's deflate data,
// CRC32 and ISIZE (and whatever comes after, read on from the member's end
// by the one-thread reader when the member checks out). Whatever the input:
//   - no crash, no hang, nothing read past the input;
//   - the parallel source fails (or not) with the message the serial source
//     gives; with no failure it gives the same bytes; before a failure the
//     bytes of one are the start of the other's (ISA-L hands out what it
//     decoded in stretches, so the two may stop at different points of the
//     good data before the damage).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "SourceReadSupport.h"
#include "io/ByteSource.h"
#include "io/ParallelInflate.h"

using ReadAll = testsupport::SourceRead;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    static fuzz::ScratchFile scratch;
    const unsigned threads = 1 + (data[0] & 3);
    const std::uint64_t partSize = std::uint64_t{16} << ((data[0] >> 2) & 7);
    std::string file("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    file.append(fuzz::asText(data + 1, size - 1));
    scratch.write(file);

    const int fd = scratch.openForReading();
    const ReadAll serial = fuzz::readWholeSource(*io::openByteSource(fd), 4096);

    io::ParallelInflateOptions options;
    options.threads = threads;
    options.partSize = partSize;
    options.partOutputLimit = std::size_t{1} << 20;
    const io::inflate::Fetch fetch = [&file](std::uint64_t offset, unsigned char* into, std::size_t n) -> std::ptrdiff_t {
        if (offset >= file.size()) {
            return 0;
        }
        const std::size_t given = std::min<std::size_t>(n, file.size() - offset);
        std::memcpy(into, file.data() + offset, given);
        return static_cast<std::ptrdiff_t>(given);
    };
    const auto reopen = [fd] {
        FUZZ_REQUIRE(::lseek(fd, 0, SEEK_SET) == 0);
        return io::openByteSource(fd);
    };
    const auto afterMember = [fd](std::uint64_t offset) {
        FUZZ_REQUIRE(::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset));
        return io::gzipSourceAfterMember(fd, nullptr);
    };
    const std::unique_ptr<io::ByteSource> parallel =
        io::parallelInflateSource(fetch, 10, file.size(), options, reopen, nullptr, afterMember);
    const ReadAll both = fuzz::readWholeSource(*parallel, 4096);
    ::close(fd);
    if (both.message != serial.message || (serial.message.empty() && both.bytes != serial.bytes)) {
        std::size_t same = 0;
        while (same < both.bytes.size() && same < serial.bytes.size() && both.bytes[same] == serial.bytes[same]) {
            ++same;
        }
        std::fprintf(stderr, "serial: %zu bytes \"%s\"; parallel: %zu bytes \"%s\"; the same for %zu bytes\n",
                     serial.bytes.size(), serial.message.c_str(), both.bytes.size(), both.message.c_str(), same);
    }
    FUZZ_REQUIRE(both.message == serial.message);
    if (serial.message.empty()) {
        FUZZ_REQUIRE(both.bytes == serial.bytes);
    } else {
        const std::size_t shorter = std::min(both.bytes.size(), serial.bytes.size());
        FUZZ_REQUIRE(std::string_view(both.bytes).substr(0, shorter) == std::string_view(serial.bytes).substr(0, shorter));
    }
    return 0;
}
