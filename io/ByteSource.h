#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

#include "io/FileResult.h"

namespace io {

// Where an input's bytes come from: a plain file or pipe, a part of a file, or
// a gzip stream decompressed on the way. Readers take their blocks from here
// and never learn which it is.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Reads up to `size` bytes into `into`: the number read, 0 at the end of the
    // data, or -1 when the input failed (failed() then says how).
    virtual std::ptrdiff_t read(char* into, std::size_t size) = 0;

    // Bytes taken from the file itself so far: compressed bytes for gzip input,
    // so that a progress display against the file's size reaches 100 %.
    virtual std::uint64_t bytesConsumed() const = 0;

    bool failed() const { return errorNumber_ != 0 || !damage_.empty(); }
    // The errno of a failed read, or 0.
    int errorNumber() const { return errorNumber_; }
    // Why compressed data could not be decompressed ("unexpected end of the
    // compressed data"), or empty.
    std::string_view damage() const { return damage_; }
    // Something the user should know of an input read to its end that is not
    // damage ("the BGZF end-of-file block is missing: ..."), or empty.
    std::string_view note() const { return note_; }

protected:
    void failWith(int errorNumber) { errorNumber_ = errorNumber; }
    void failWith(std::string_view damage) { damage_ = damage; }
    void noteThat(std::string_view note) { note_ = note; }
    // Takes as its own what `reader`, read on this source's behalf, says: its
    // failure, unless this source failed first, and its note.
    void adoptFailureAndNote(const ByteSource& reader)
    {
        if (reader.failed() && !failed()) {
            if (!reader.damage().empty()) {
                failWith(reader.damage());
            } else {
                failWith(reader.errorNumber());
            }
        }
        if (!reader.note().empty()) {
            noteThat(reader.note());
        }
    }

private:
    int errorNumber_ = 0;
    std::string_view damage_;
    std::string_view note_;
};

// Why a source failed, `name` being its file: damaged compressed data ("<name>
// is damaged: <reason>"), else the system's reason ("Cannot read <name>:
// <strerror>", EIO when it gave none); sourceFailureMessage is its message.
FileError sourceError(std::string_view name, const ByteSource& source);
std::string sourceFailureMessage(std::string_view name, const ByteSource& source);

// Reads a descriptor (a file, a pipe, a device) with read(2); the caller keeps
// the descriptor and closes it.
std::unique_ptr<ByteSource> descriptorSource(int fd);

// Reads a stream, which must be in binary mode and outlive the source; a
// stream that goes bad, or fails before its end of file, fails the source
// with EIO.
std::unique_ptr<ByteSource> streamSource(std::istream& in);

// Reads `bytes`, which must outlive the source.
std::unique_ptr<ByteSource> memorySource(std::string_view bytes);

// Reads bytes [begin, end) of a regular file with pread(2), leaving the file
// offset alone, so that several sources can read one descriptor at once.
std::unique_ptr<ByteSource> fileRangeSource(int fd, std::uint64_t begin, std::uint64_t end);

// True when `bytes` begin as a gzip member does (1f 8b).
bool looksCompressed(std::string_view bytes);

// Reads a descriptor, decompressing it when its first bytes are gzip's magic
// bytes (whatever its name): one member, several members one after another,
// or BGZF blocks. Anything else is passed through as it is. A member starts
// once its whole header is read (extra field, name, comment and header CRC as
// its flags say). Trailing zero bytes after the last member are ignored; any
// other trailing data, a truncated member, a header with reserved flags set,
// broken deflate data or a wrong checksum (of the header or the data) fail the
// source with a reason. BGZF input that ends without its empty end-of-file
// block is read and gets a note(). The caller keeps the descriptor and closes it. `compressed`, when
// given, tells which kind was found (reading the first bytes to know it).
// Every read that a signal interrupts goes on, unless it was a stop signal
// (the source then fails with EINTR). With `cancel`, reads never block for
// long: a pipe that holds no data yet is watched, and once `cancel` is set
// (or a stop signal came) the source fails with ECANCELED (EINTR). With
// `threads` above 1, a regular file of BGZF blocks is inflated on that many
// threads (see openParallelBgzf), and one of one ordinary gzip member of a
// few MB or more as well (see parallelInflateSource): the same bytes, damage
// and notes.
std::unique_ptr<ByteSource> openByteSource(int fd, bool* compressed = nullptr,
                                           const std::atomic<bool>* cancel = nullptr, unsigned threads = 1);

// A stream buffer over a source, for readers that take an std::istream. A
// failed source ends the stream as its end would: ask the source whether it
// failed and why.
class SourceStreamBuffer : public std::streambuf {
public:
    explicit SourceStreamBuffer(ByteSource& source, std::size_t bufferSize = 64 * 1024);

protected:
    int_type underflow() override;

private:
    ByteSource& source_;
    std::unique_ptr<char[]> buffer_;
    std::size_t size_;
};

} // namespace io
