#pragma once

#include <cstdint>
#include <string>

#include "io/FileDescriptor.h"
#include "io/FileResult.h"

namespace io {

// An open regular file, read-only; owns its descriptor and closes it when destroyed.
class ReadableFile {
public:
    ReadableFile() = default;
    ReadableFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    // The descriptor (blocking, close-on-exec), or -1 for a default-constructed object.
    int fd() const { return fd_.get(); }

    // The size in bytes when the file was opened (for progress displays).
    std::uint64_t size() const { return size_; }

private:
    FileDescriptor fd_;
    std::uint64_t size_ = 0;
};

// Opens `path` for reading. Only a regular file (or a symbolic link to one) is
// opened: a directory, a FIFO, a device or a socket is refused without being
// opened, so nothing can block. Failures give "Cannot read <path>: <reason>".
FileResult<ReadableFile> openForReading(const std::string& path);

} // namespace io
