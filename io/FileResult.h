#pragma once

#include <cassert>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace io {

// What a file operation gives back: its value, or a message for the user that
// names the file and the reason ("Cannot read /home/ana/g.txt: Permission denied").
template <typename T>
class FileResult {
public:
    FileResult(T value) : state_(std::move(value)) {}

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

// "Cannot read <path>: <strerror(errorNumber)>". A relative name that is not
// found because the current directory was removed gets " (the current
// directory no longer exists)" after the reason; so in cannotWriteMessage.
std::string cannotReadMessage(std::string_view path, int errorNumber);

// "Cannot write <path>: <strerror(errorNumber)>".
std::string cannotWriteMessage(std::string_view path, int errorNumber);

// "Cannot <verb> <path>: <reason>", for reasons that have no errno of their own.
std::string cannotMessage(std::string_view verb, std::string_view path, std::string_view reason);

// The reason given for a path that exists but is neither a regular file nor a
// directory, saying what it is: "Is a FIFO, not a regular file" (also a
// character device, a block device, a socket). `mode` is a stat st_mode.
std::string notRegularFileReason(unsigned mode);

} // namespace io
