/*
 * Builds the values that describe a failed file operation and turns them into sentences for the
 * user. The FileError factories settle the cause, action, path, number and reason; fileMessage
 * then picks the wording from the cause alone. The cannot...Message helpers make such a value and
 * word it at once, so their texts match those of errors that are passed around first. System
 * reasons come from strerror_r, extended when a relative path failed because the current directory
 * is gone.
 */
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
    // Cleared so that the ENOENT tested below can only come from getcwd, which allocates its
    // result with malloc here; hence std::free as the deleter.
    errno = 0;
    const std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
    return current == nullptr && errno == ENOENT;
}

// The reason for `errorNumber`, and for a relative name that is not found
// because the current directory is gone, that cause.
std::string reasonFor(std::string_view path, int errorNumber)
{
    std::string reason = systemErrorText(errorNumber);
    // The directory is looked up last, only for ENOENT on a relative path: "data.txt" can get the
    // addition, "/tmp/data.txt" cannot, since an absolute path does not depend on the current
    // directory.
    if (errorNumber == ENOENT && !path.empty() && path.front() != '/' && currentDirectoryRemoved()) {
        reason += " (the current directory no longer exists)";
    }
    return reason;
}

std::string_view verbOf(FileAction action)
{
    switch (action) {
    case FileAction::read: return "read";
    case FileAction::write: return "write";
    case FileAction::changeTo: return "change to";
    }
    // Reached only by a value outside the enumerators; it gives the function a result on every
    // path.
    return "read";
}

} // namespace

std::string systemErrorText(int errorNumber)
{
    char buffer[256];
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    // This variant returns the text itself and may leave the buffer unused, so the pointer must be
    // used, not the buffer.
    return ::strerror_r(errorNumber, buffer, sizeof buffer); // GNU: the text, in `buffer` or static
#else
    // This variant returns a status and fills the buffer, which holds a usable text only when the
    // status is 0.
    if (::strerror_r(errorNumber, buffer, sizeof buffer) != 0) {
        return "Unknown error " + std::to_string(errorNumber);
    }
    return buffer;
#endif
}

FileError FileError::system(FileAction action, std::string_view path, int errorNumber, std::string_view remark)
{
    // A failure without an errno becomes EIO, so the message does not report success as its
    // reason.
    const int number = errorNumber != 0 ? errorNumber : EIO;
    std::string reason = reasonFor(path, number);
    // The remark follows the system's text in brackets, after the note on the current directory if
    // there is one.
    if (!remark.empty()) {
        reason.append(" (").append(remark).append(")");
    }
    return {Cause::system, action, std::string(path), number, std::move(reason)};
}

FileError FileError::refused(FileAction action, std::string_view path, std::string_view reason)
{
    return {Cause::refused, action, std::string(path), 0, std::string(reason)};
}

FileError FileError::damaged(std::string_view path, std::string_view reason)
{
    // This one reason is matched by its text and reported as a refused read, so the message says
    // "Cannot read <path>: <reason>" and does not call the file damaged.
    if (reason == shrankWhileReadReason) {
        return refused(FileAction::read, path, reason);
    }
    return {Cause::damaged, FileAction::read, std::string(path), 0, std::string(reason)};
}

FileError FileError::stopped(std::string_view path)
{
    return {Cause::stopped, FileAction::read, std::string(path), 0, {}};
}

FileError FileError::missing(std::string_view path, bool directory)
{
    // The reason stays empty because the wording for both missing causes uses only the path.
    return {directory ? Cause::missingDirectory : Cause::missingFile, FileAction::read, std::string(path), 0, {}};
}

std::string fileMessage(const FileError& error)
{
    std::string message;
    switch (error.cause) {
    // Both causes share one form: reading "a.txt" with ENOENT gives "Cannot read a.txt: " and then
    // the system's text.
    case FileError::Cause::system:
    case FileError::Cause::refused:
        message.append("Cannot ").append(verbOf(error.action)).append(" ").append(error.path);
        return message.append(": ").append(error.reason);
    case FileError::Cause::damaged: return message.append(error.path).append(" is damaged: ").append(error.reason);
    case FileError::Cause::stopped: return message.append("Reading ").append(error.path).append(" was stopped.");
    case FileError::Cause::missingFile: return message.append("Cannot find file (").append(error.path).append(").");
    case FileError::Cause::missingDirectory:
        return message.append("Cannot find directory (").append(error.path).append(").");
    }
    return message;
}

std::string cannotMessage(std::string_view verb, std::string_view path, std::string_view reason)
{
    return fileMessage(FileError::refused(verb == "write" ? FileAction::write : FileAction::read, path, reason));
}

std::string cannotReadMessage(std::string_view path, int errorNumber)
{
    return fileMessage(FileError::system(FileAction::read, path, errorNumber));
}

std::string cannotWriteMessage(std::string_view path, int errorNumber)
{
    return fileMessage(FileError::system(FileAction::write, path, errorNumber));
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
        // Other types, directories among them, return the plain sentence, which already says what
        // the suffix below would add; a FIFO gives "Is a FIFO, not a regular file".
        return what;
    }
    return std::string(what) + ", not a regular file";
}

} // namespace io
