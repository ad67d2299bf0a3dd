#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace io {

// Owns one open file descriptor and closes it when it goes (or on reset()).
// Moves hand the descriptor over; -1 means none.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

    // Gives the descriptor up without closing it.
    int release() noexcept
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

    // Closes the descriptor held (if any) and takes `fd`; a failing close is ignored.
    void reset(int fd = -1) noexcept;

    // Closes the descriptor held. Returns 0, or the errno of a failing close
    // (the descriptor is gone either way).
    int close() noexcept;

private:
    int fd_ = -1;
};

// Writes all of `bytes` to `fd` with write(2), again after a signal: false
// when a write fails (errno then says why) or takes nothing.
bool writeAll(int fd, std::string_view bytes);

// The same with pwrite(2) from `at` on, leaving the file offset alone.
bool writeAllAt(int fd, std::string_view bytes, std::uint64_t at);

// Reads `size` bytes from `at` on with pread(2), again after a signal: false
// when a read fails or the file ends before them.
bool readAllAt(int fd, char* into, std::size_t size, std::uint64_t at);

// The same, up to `size` bytes: the number read before the file's end or a
// failed read (errno then says why).
std::size_t readUpToAt(int fd, void* into, std::size_t size, std::uint64_t at);

} // namespace io
