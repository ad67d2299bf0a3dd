#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <streambuf>

namespace io {

// An output buffer over an open file descriptor, for a std::ostream. It writes
// in blocks of 64 KiB, retries interrupted writes and keeps the errno of the
// first write that failed; after that nothing more is written and the stream
// goes bad. Once a stop signal has been recorded (StopSignal.h) every write
// fails with EINTR. The descriptor stays open: its owner closes it.
class DescriptorOutput final : public std::streambuf {
public:
    // `failAfterBytes`, when given, makes every write past that many bytes fail
    // with ENOSPC (the bytes before it are written): how tests get a full disk.
    // `stopsOnSignal` false: the output goes on after a stop signal (a rescue
    // written because the program was stopped).
    explicit DescriptorOutput(int fd, std::optional<std::size_t> failAfterBytes = std::nullopt,
                              bool stopsOnSignal = true);

    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;

    // Writes out what is buffered. Returns false once any write has failed
    // (the buffered bytes are then dropped).
    bool flushAll();

    // The errno of the first failed write, or 0 while every write succeeded.
    int errorNumber() const { return errorNumber_; }

protected:
    int_type overflow(int_type ch) override;
    int sync() override;

private:
    bool writeAll(const char* data, std::size_t size);

    int fd_;
    std::optional<std::size_t> failAfterBytes_;
    bool stopsOnSignal_ = true;
    int errorNumber_ = 0;
    std::size_t written_ = 0;
    // Left unfilled: a short result touches only the pages it is written into.
    std::array<char, 64 * 1024> block_;
};

} // namespace io
