#include "io/ReadableFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io {

namespace {

FileResult<ReadableFile> refuse(const std::string& path, const struct stat& st)
{
    if (S_ISDIR(st.st_mode)) {
        return FileResult<ReadableFile>::failure(FileError::system(FileAction::read, path, EISDIR));
    }
    return FileResult<ReadableFile>::failure(FileError::refused(FileAction::read, path, notRegularFileReason(st.st_mode)));
}

} // namespace

FileResult<ReadableFile> openForReading(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return FileResult<ReadableFile>::failure(FileError::system(FileAction::read, path, errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return refuse(path, st);
    }
    // O_NONBLOCK: should the name be swapped for a FIFO after the stat, the open
    // still returns at once, and the fstat below refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return FileResult<ReadableFile>::failure(FileError::system(FileAction::read, path, errno));
    }
    const bool statOk = ::fstat(fd, &st) == 0;
    const int statError = errno;
    ReadableFile file(fd, statOk ? static_cast<std::uint64_t>(st.st_size) : 0); // closes fd on every way out
    if (!statOk) {
        return FileResult<ReadableFile>::failure(FileError::system(FileAction::read, path, statError));
    }
    if (!S_ISREG(st.st_mode)) {
        return refuse(path, st);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return FileResult<ReadableFile>(std::move(file));
}

} // namespace io
