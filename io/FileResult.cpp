#include "io/FileResult.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace io {

namespace {

// Whether the process's current directory has been removed from under it.
bool currentDirectoryRemoved()
{
    errno = 0;
    const std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
    return current == nullptr && errno == ENOENT;
}

// The text strerror gives for `errorNumber`, by strerror_r, so that the
// threads of the flat-file search may build messages at once.
std::string errorText(int errorNumber)
{
    char buffer[256];
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return ::strerror_r(errorNumber, buffer, sizeof buffer); // GNU: the text, in `buffer` or static
#else
    if (::strerror_r(errorNumber, buffer, sizeof buffer) != 0) {
        return "Unknown error " + std::to_string(errorNumber);
    }
    return buffer;
#endif
}

// The reason for `errorNumber`, and for a relative name that is not found
// because the current directory is gone, that cause.
std::string reasonFor(std::string_view path, int errorNumber)
{
    std::string reason = errorText(errorNumber);
    if (errorNumber == ENOENT && !path.empty() && path.front() != '/' && currentDirectoryRemoved()) {
        reason += " (the current directory no longer exists)";
    }
    return reason;
}

} // namespace

std::string cannotMessage(std::string_view verb, std::string_view path, std::string_view reason)
{
    std::string message = "Cannot ";
    message.append(verb).append(" ").append(path).append(": ").append(reason);
    return message;
}

std::string cannotReadMessage(std::string_view path, int errorNumber)
{
    return cannotMessage("read", path, reasonFor(path, errorNumber));
}

std::string cannotWriteMessage(std::string_view path, int errorNumber)
{
    return cannotMessage("write", path, reasonFor(path, errorNumber));
}

std::string notRegularFileReason(unsigned mode)
{
    const auto m = static_cast<mode_t>(mode);
    const char* what = "Is not a regular file";
    if (S_ISFIFO(m)) {
        what = "Is a FIFO";
    } else if (S_ISCHR(m)) {
        what = "Is a character device";
    } else if (S_ISBLK(m)) {
        what = "Is a block device";
    } else if (S_ISSOCK(m)) {
        what = "Is a socket";
    } else {
        return what;
    }
    return std::string(what) + ", not a regular file";
}

} // namespace io
