/*
 * Gathers a stream's characters in one fixed block and hands them to write(2) when the block fills
 * or the stream is flushed. Both ways lead through flushAll, which empties the block and then
 * writes what it held. The first failure stays in errorNumber_ and stops later writes. Destruction
 * flushes nothing, so the owner must flush before that.
 */
#include "io/DescriptorOutput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "io/StopSignal.h"

namespace io {

DescriptorOutput::DescriptorOutput(int fd, std::optional<std::size_t> failAfterBytes, bool stopsOnSignal)
    : fd_(fd), failAfterBytes_(failAfterBytes), stopsOnSignal_(stopsOnSignal)
{
    setp(block_.data(), block_.data() + block_.size());
}

bool DescriptorOutput::flushAll()
{
    const char* data = pbase();
    const auto pending = static_cast<std::size_t>(pptr() - pbase());
    // Emptied before the write, with data and pending taken first because setp moves pptr back; a
    // failed write therefore drops its bytes.
    setp(block_.data(), block_.data() + block_.size());
    return errorNumber_ == 0 && writeAll(data, pending);
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type ch)
{
    if (!flushAll()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

int DescriptorOutput::sync()
{
    return flushAll() ? 0 : -1;
}

bool DescriptorOutput::writeAll(const char* data, std::size_t size)
{
    while (size > 0) {
        // A stop signal ends the output between blocks; the owner unwinds from there.
        if (stopsOnSignal_ && stopRequested()) {
            errorNumber_ = EINTR;
            return false;
        }
        std::size_t chunk = size;
        if (failAfterBytes_) {
            if (written_ >= *failAfterBytes_) {
                errorNumber_ = ENOSPC;
                return false;
            }
            // With a limit of 100 and 90 bytes written, a 64-byte request is cut to 10; the next
            // round finds the limit reached and fails.
            chunk = std::min(chunk, *failAfterBytes_ - written_);
        }
        const ssize_t n = ::write(fd_, data, chunk);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            errorNumber_ = errno;
            return false;
        }
        written_ += static_cast<std::size_t>(n);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace io
