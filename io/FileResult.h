#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace io {

// Why a file could not be used, in the one shape every layer gives it: the
// file as the user named it, what was to be done with it and the reason.
// fileMessage turns it into the one text the user is shown.
enum class FileAction : std::uint8_t { read, write, changeTo };

struct FileError {
    enum class Cause : std::uint8_t {
        system,           // the system refused: "Cannot read <path>: <strerror>[ (<remark>)]"
        refused,          // a reason of our own: "Cannot read <path>: Is a FIFO, not a regular file"
        damaged,          // compressed data that cannot be decompressed: "<path> is damaged: <reason>"
        stopped,          // the user stopped the read: "Reading <path> was stopped."
        missingFile,      // "Cannot find file (<path>)."
        missingDirectory, // "Cannot find directory (<path>)."
    };

    Cause cause = Cause::system;
    FileAction action = FileAction::read;
    std::string path;
    int errorNumber = 0; // system: the errno
    std::string reason;  // system: the errno's text and what follows it; refused, damaged: the reason

    // errno `errorNumber` (0, which names no error, counts as EIO). A relative
    // name that is not found because the current directory was removed gets
    // " (the current directory no longer exists)" after the reason; a `remark`
    // follows in brackets.
    static FileError system(FileAction action, std::string_view path, int errorNumber, std::string_view remark = {});
    static FileError refused(FileAction action, std::string_view path, std::string_view reason);
    static FileError damaged(std::string_view path, std::string_view reason);
    static FileError stopped(std::string_view path);
    static FileError missing(std::string_view path, bool directory);
};

// Why a file's data ended before its size said: it was cut short while it was
// read. A byte source fails with it as with damage, but the file itself is
// not damaged, so FileError::damaged gives it as a reason of our own:
// "Cannot read <path>: the file shrank while it was read".
inline constexpr std::string_view shrankWhileReadReason = "the file shrank while it was read";

// The message for the user.
std::string fileMessage(const FileError& error);

// What a file operation gives back: its value, or a message for the user that
// names the file and the reason ("Cannot read /home/ana/g.txt: Permission denied"),
// made from a FileError or, for what is no fault of the file system (a file
// of another layout), given whole.
template <typename T>
class FileResult {
public:
    FileResult(T value) : state_(std::move(value)) {}

    static FileResult failure(const FileError& error) { return failure(fileMessage(error)); }
    static FileResult failure(std::string message) { return FileResult(Failure{std::move(message)}); }

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    // The value; only when ok().
    T& value()
    {
        assert(ok());
        return std::get<T>(state_);
    }
    const T& value() const
    {
        assert(ok());
        return std::get<T>(state_);
    }

    // The message; empty when ok().
    const std::string& error() const
    {
        static const std::string none;
        return ok() ? none : std::get<Failure>(state_).message;
    }

private:
    struct Failure {
        std::string message;
    };
    explicit FileResult(Failure f) : state_(std::move(f)) {}

    std::variant<T, Failure> state_;
};

// Shorthands of fileMessage.
// "Cannot read <path>: <strerror(errorNumber)>": FileError::system of a read.
std::string cannotReadMessage(std::string_view path, int errorNumber);

// "Cannot write <path>: <strerror(errorNumber)>": FileError::system of a write.
std::string cannotWriteMessage(std::string_view path, int errorNumber);

// "Cannot read <path>: <reason>" (`verb` "read", or "write"), for reasons
// that have no errno of their own: FileError::refused.
std::string cannotMessage(std::string_view verb, std::string_view path, std::string_view reason);

// The system's text for `errorNumber` (strerror's, by strerror_r, so that
// threads may build messages at once).
std::string systemErrorText(int errorNumber);

// The reason given for a path that exists but is neither a regular file nor a
// directory, saying what it is: "Is a FIFO, not a regular file" (also a
// character device, a block device, a socket). `mode` is a stat st_mode.
std::string notRegularFileReason(unsigned mode);

} // namespace io
