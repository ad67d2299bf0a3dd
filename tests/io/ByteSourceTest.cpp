/*
 * Checks that byte sources opened over a file descriptor give back the right bytes, or a failure
 * with the right reason, for plain files, gzip, BGZF, pipes and parts of files. The tests build
 * the input in memory from repeatable sample text, put it into a temporary file or a pipe, and
 * drain the source until read gives 0 for the end or a negative value for a failure. Messages,
 * notes and consumed counts are looked at only after that last read, because damage may lie far
 * behind good data. The tests close the descriptors themselves, once they have finished reading.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "io/ByteSource.h"
#include "tests/support/Gzip.h"
#include "tests/support/SourceReads.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using io::ByteSource;

using ReadAll = testsupport::SourceRead;

// Opens a source on fd and drains it in requests of readSize bytes. The source is gone when this
// returns, while fd stays open for the caller to close. A non-null compressed receives what the
// opening found out about the format.
ReadAll readAll(int fd, std::size_t readSize, bool* compressed = nullptr)
{
    const auto source = io::openByteSource(fd, compressed);
    return testsupport::readWholeSource(*source, readSize);
}

// Gives the same text for the same size, since the generator starts from a fixed seed, and a
// shorter sample is the beginning of a longer one. Each line is 72 bytes: 10 of prefix, 60 random
// bases and CR LF. Random bases keep the compressed form large, at about two bits a base, which
// the tests that cut compressed data rely on.
std::string sampleText(std::size_t size)
{
    std::mt19937 random(7);
    std::string text;
    while (text.size() < size) {
        text += "        1 ";
        for (int i = 0; i < 60; ++i) {
            text += "acgt"[random() % 4];
        }
        text += "\r\n";
    }
    // The loop adds whole lines and so may overshoot. For 300000 bytes it makes 4167 lines, 300024
    // bytes, and the last 24 are cut off here, leaving a text that ends inside a line.
    text.resize(size);
    return text;
}

class ByteSourceTest : public ::testing::Test {
protected:
    // Passes the bytes through a real file, as the sources work on descriptors. The file name is
    // the same on each call, so a test can hold only one such input at a time.
    ReadAll readFile(const std::string& bytes, std::size_t readSize, bool* compressed = nullptr)
    {
        const auto path = dir.path() / "input";
        testsupport::writeBytes(path, bytes);
        const int fd = ::open(path.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        ReadAll result = readAll(fd, readSize, compressed);
        ::close(fd);
        return result;
    }

    testsupport::TemporaryDirectory dir;
};

// Reads each form with requests of one byte, of an odd size that fits no block boundary, and of
// more than the whole text, so that output left over between reads and members is carried on
// correctly.
TEST_F(ByteSourceTest, CompressedFormsGiveThePlainBytes)
{
    const std::string text = sampleText(300000);
    // Rows marked as not compressed must come back byte for byte. The lone 0x1f is among them: it
    // is the first of gzip's two magic bytes, and without the second the file counts as plain.
    const struct {
        const char* name;
        std::string file;
        bool compressed;
    } rows[] = {
        {"plain", text, false},
        {"one member", testsupport::gzipMember(text), true},
        {"one member with a file name", testsupport::gzipMember(text, "gbbct1.seq"), true},
        {"five members", testsupport::gzipMembers(text, 5), true},
        {"BGZF blocks and the empty last block", testsupport::bgzf(text), true},
        {"BGZF of small blocks", testsupport::bgzf(text, 1000), true},
        {"zero bytes after the last member", testsupport::gzipMember(text) + std::string(100, '\0'), true},
        {"an empty member before the text", testsupport::gzipMember("") + testsupport::gzipMember(text), true},
        {"empty file", "", false},
        {"one byte 0x1f", "\x1f", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string& expected = row.compressed ? text : row.file;
        for (const std::size_t readSize : {1u, 4093u, 1u << 20}) {
            // Starts as the opposite of the expected answer, so a source that leaves the flag
            // unset fails the check.
            bool compressed = !row.compressed;
            const ReadAll got = readFile(row.file, readSize, &compressed);
            EXPECT_FALSE(got.failed) << got.message;
            EXPECT_EQ(compressed, row.compressed);
            // Compared inside EXPECT_TRUE so that a mismatch prints the length and not hundreds of
            // thousands of bytes.
            EXPECT_TRUE(got.bytes == expected) << got.bytes.size();
            // The count is in bytes of the file, not of the decompressed text, and includes zero
            // padding and empty blocks after the last data.
            EXPECT_EQ(got.consumed, row.file.size());
        }
    }
}

// Damages one valid member in different places and expects the reason that belongs to each. The
// sources are opened from a descriptor and never learn a path, so the f.gz in the messages is not
// the name of the file written here.
TEST_F(ByteSourceTest, DamagedStreamsAreReportedWithTheirReason)
{
    const std::string text = sampleText(200000);
    const std::string member = testsupport::gzipMember(text);
    std::string badChecksum = member;
    // A gzip member ends with a four-byte CRC and then a four-byte length, both little-endian. The
    // sixth byte from the end is thus in the CRC, and the second from the end, changed for
    // badSize, is in the length.
    badChecksum[badChecksum.size() - 6] ^= 0x01;
    std::string badBlock = member;
    badBlock[10] = '\xff'; // the first deflate block's header: a reserved block type
    std::string badMethod = member;
    // The third header byte is the compression method, and 8, deflate, is the only one in use. The
    // magic bytes before it stay whole, so the file is still taken for gzip.
    badMethod[2] = 0x07;
    std::string badSize = member;
    badSize[badSize.size() - 2] ^= 0x01;
    const struct {
        const char* name;
        std::string file;
        std::string message;
    } rows[] = {
        {"cut in the header", member.substr(0, 5), "f.gz is damaged: unexpected end of the compressed data"},
        {"cut in the data", member.substr(0, member.size() / 2),
         "f.gz is damaged: unexpected end of the compressed data"},
        {"cut in the trailer", member.substr(0, member.size() - 3),
         "f.gz is damaged: unexpected end of the compressed data"},
        {"second member cut", member + member.substr(0, 100),
         "f.gz is damaged: unexpected end of the compressed data"},
        {"BGZF without its last blocks", testsupport::bgzf(text, 1000).substr(0, 5000),
         "f.gz is damaged: unexpected end of the compressed data"},
        {"wrong checksum", badChecksum, "f.gz is damaged: checksum error in the compressed data"},
        {"wrong size in the trailer", badSize, "f.gz is damaged: checksum error in the compressed data"},
        {"broken deflate block", badBlock, "f.gz is damaged: invalid compressed data"},
        {"not deflate", badMethod, "f.gz is damaged: invalid gzip header"},
        {"text after the member", member + "LOCUS", "f.gz is damaged: unexpected data after the compressed data"},
        {"text after zero padding", member + std::string(8, '\0') + "x",
         "f.gz is damaged: unexpected data after the compressed data"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Seven bytes at a time brings the failure after many good reads, 1 MiB after few; the
        // message must be the same.
        for (const std::size_t readSize : {7u, 1u << 20}) {
            const ReadAll got = readFile(row.file, readSize);
            EXPECT_TRUE(got.failed);
            EXPECT_EQ(got.message, row.message);
        }
    }
}

// Every field a gzip header may hold, the header's CRC among them, whole or
// one byte per read; reserved flags and a wrong header CRC are damage; BGZF
// without its end-of-file block is read, with a note.
TEST_F(ByteSourceTest, GzipHeadersAsTheFormatHasThem)
{
    const std::string text = sampleText(100000);
    testsupport::GzipHeaderFields all;
    all.hasExtra = true;
    // Two subfields, each an identifier of two letters, a little-endian length and the data: XY
    // with 3 bytes, ZZ with 2. The length is given because the bytes include NULs, and the literal
    // is split because a, b and c would otherwise be read as further digits of the hex escape.
    all.extra = std::string("XY\x03\x00" "abcZZ\x02\x00\x10\x27", 14);
    all.name = "gbbct1.seq";
    all.comment = "sequences of the day";
    all.headerCrc = true;
    testsupport::GzipHeaderFields crcOnly;
    crcOnly.headerCrc = true;
    testsupport::GzipHeaderFields emptyExtra;
    emptyExtra.hasExtra = true;
    testsupport::GzipHeaderFields reserved;
    // Bit 5 is the lowest of the three flag bits that the gzip format reserves.
    reserved.moreFlags = 0x20;
    std::string wrongCrc = testsupport::gzipMember(text, all);
    // The header CRC is the last field of the header, so the header's length finds it inside the
    // member. This holds only while both are built from the same fields.
    wrongCrc[testsupport::gzipHeader(all).size() - 1] ^= 0x40;
    const std::string bgzf = testsupport::bgzf(text, 30000);
    // The BGZF form of an empty text is just the end-of-file block, so its size is what has to
    // come off the end.
    const std::string withoutEnd = bgzf.substr(0, bgzf.size() - testsupport::bgzf("").size());
    const struct {
        const char* name;
        std::string file;
        std::string message; // empty: read whole
        std::string note;
    } rows[] = {
        {"extra field, name, comment and header CRC", testsupport::gzipMember(text, all), "", ""},
        {"header CRC alone", testsupport::gzipMember(text, crcOnly), "", ""},
        {"an empty extra field", testsupport::gzipMember(text, emptyExtra), "", ""},
        {"header CRC in a second member", testsupport::gzipMember(text.substr(0, 5000)) +
                                               testsupport::gzipMember(text.substr(5000), all), "", ""},
        {"BGZF with its end-of-file block", bgzf, "", ""},
        {"BGZF without its end-of-file block", withoutEnd, "",
         "the BGZF end-of-file block is missing: the file may have been cut short"},
        {"a reserved flag", testsupport::gzipMember(text, reserved),
         "f.gz is damaged: reserved flags set in a gzip header", ""},
        {"a wrong header CRC", wrongCrc, "f.gz is damaged: checksum error in a gzip header", ""},
        {"cut in the header CRC", testsupport::gzipHeader(all).substr(0, testsupport::gzipHeader(all).size() - 1),
         "f.gz is damaged: unexpected end of the compressed data", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool bytewise : {false, true}) {
            // Byte by byte through a pipe, so that each read holds one header byte.
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            // The writer needs its own thread: a pipe holds a limited amount, and writing a whole
            // file before reading would block for good.
            std::thread writer([&] {
                std::size_t at = 0;
                while (at < row.file.size()) {
                    // By the gzip layout the fullest header here takes 60 bytes: 10 fixed, 16 for
                    // the extra field with its length, 11 for the name, 21 for the comment and 2
                    // for the CRC. Sending the first 64 bytes singly covers it, and the rest goes
                    // in bulk to keep the test quick.
                    const std::size_t n = bytewise && at < 64 ? 1 : row.file.size() - at;
                    const ssize_t put = ::write(ends[1], row.file.data() + at, n);
                    if (put <= 0) {
                        break;
                    }
                    at += static_cast<std::size_t>(put);
                    if (bytewise && at < 64) {
                        std::this_thread::sleep_for(std::chrono::microseconds(300));
                    }
                }
                ::close(ends[1]);
            });
            const auto source = io::openByteSource(ends[0]);
            std::string bytes;
            std::string block(1 << 16, '\0');
            std::ptrdiff_t got = 0;
            while ((got = source->read(block.data(), block.size())) > 0) {
                bytes.append(block.data(), static_cast<std::size_t>(got));
            }
            // A source stops reading at damage, which may leave the writer blocked on a full pipe.
            // Draining to the end must come before the read end is closed and before the join, or
            // the join could wait forever.
            while (::read(ends[0], block.data(), block.size()) > 0) {
                // the rest after damage, so that the writer ends
            }
            ::close(ends[0]);
            writer.join();
            if (row.message.empty()) {
                EXPECT_EQ(got, 0) << io::sourceFailureMessage("f.gz", *source);
                // For the file without its end block only the bytes received are compared here; a
                // lost tail shows in the size check that follows.
                EXPECT_TRUE(bytes == (row.file == withoutEnd ? text.substr(0, bytes.size()) : text)) << bytes.size();
                EXPECT_EQ(bytes.size(), text.size());
            } else {
                EXPECT_EQ(got, -1);
                EXPECT_EQ(io::sourceFailureMessage("f.gz", *source), row.message);
            }
            EXPECT_EQ(source->note(), row.note);
        }
    }
}

// Covers a source that cannot seek or know its size, then an error from the system itself as
// opposed to damaged data.
TEST_F(ByteSourceTest, PipesAndReadErrors)
{
    const std::string text = sampleText(500000);
    const std::string member = testsupport::gzipMembers(text, 3);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
        // Byte by byte at first: the magic bytes may come one at a time.
        ASSERT_EQ(::write(ends[1], member.data(), 1), 1);
        // Gives the reader time to take the single first byte, so that it has to wait for the
        // second before it can tell gzip from plain.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::size_t at = 1;
        while (at < member.size()) {
            // Pieces of 7000 bytes match neither the member boundaries nor the reader's requests.
            // A pipe may take less than offered, so the position moves by what was written.
            const ssize_t n = ::write(ends[1], member.data() + at, std::min<std::size_t>(member.size() - at, 7000));
            ASSERT_GT(n, 0);
            at += static_cast<std::size_t>(n);
        }
        ::close(ends[1]);
    });
    const ReadAll got = readAll(ends[0], 65536);
    writer.join();
    ::close(ends[0]);
    EXPECT_FALSE(got.failed);
    EXPECT_TRUE(got.bytes == text);

    // A directory can be opened for reading, but read on it fails with EISDIR. That makes a
    // dependable read error whose message carries the system's text and says nothing of damage.
    const int directory = ::open("/", O_RDONLY | O_DIRECTORY);
    const ReadAll failed = readAll(directory, 100);
    ::close(directory);
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(failed.message, "Cannot read f.gz: Is a directory");
}

// A file cut short between two reads is an error naming it, never an end of
// the data: whether read in order, decompressed (cut where a member ends, so
// the data left is whole) or as a range of its bytes. One that grows, or
// stays, is read as it is.
TEST_F(ByteSourceTest, AFileThatShrinksWhileItIsReadIsAnError)
{
    // Each member is more than one read of compressed bytes (256 KiB).
    const std::string noise = sampleText(1500000);
    // The sample holds 1.25 million random bases, which at two bits each cannot shrink much below
    // 312500 bytes, so a member stays above 256 KiB.
    const std::string firstMember = testsupport::gzipMember(noise);
    const std::string members = firstMember + testsupport::gzipMember(noise);
    // BGZF inflated on two threads, more than their batches read ahead (1 MiB).
    const std::string blocks = testsupport::bgzf(sampleText(12000000));
    enum class Kind { Descriptor, Opened, Range, Threads };
    const struct {
        const char* name;
        Kind kind;
        std::string file;
        std::int64_t newSize; // after the first read; -1: 100 bytes more, -2: left alone
        bool fails;
    } rows[] = {
        {"read in order", Kind::Descriptor, noise, 300000, true},
        {"opened, plain", Kind::Opened, noise, 8192, true},
        {"gzip cut after a member", Kind::Opened, members, static_cast<std::int64_t>(firstMember.size()), true},
        {"a range of its bytes", Kind::Range, noise, 100000, true},
        {"BGZF on threads", Kind::Threads, blocks, static_cast<std::int64_t>(blocks.size() / 2), true},
        {"BGZF on threads, left alone", Kind::Threads, blocks, -2, false},
        {"read in order, grown", Kind::Descriptor, noise, -1, false},
        {"gzip, grown by zero bytes", Kind::Opened, members, -1, false},
        {"a range, left alone", Kind::Range, noise, -2, false},
    };
    const auto path = dir.path() / "f.gz";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::writeBytes(path, row.file);
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // Each kind opens the same file by another route. The last argument of the threaded form
        // is the number of threads, and the range ends at 500000, so a cut to 100000 falls inside
        // it.
        const std::unique_ptr<ByteSource> source = row.kind == Kind::Descriptor ? io::descriptorSource(fd)
                                                   : row.kind == Kind::Opened   ? io::openByteSource(fd)
                                                   : row.kind == Kind::Threads  ? io::openByteSource(fd, nullptr, nullptr, 2)
                                                                                : io::fileRangeSource(fd, 10, 500000);
        std::string block(4096, '\0');
        // The file must change only after this read, when the source has already begun on it at
        // its full size.
        ASSERT_EQ(source->read(block.data(), block.size()), 4096);
        if (row.newSize == -1) {
            // The temporary stream closes at the end of the statement, so the added bytes are in
            // the file before reading goes on. Behind a gzip member they count as padding.
            std::ofstream(path, std::ios::binary | std::ios::app) << std::string(100, '\0');
        } else if (row.newSize >= 0) {
            ASSERT_EQ(::truncate(path.c_str(), row.newSize), 0);
        }
        std::ptrdiff_t got = 0;
        while ((got = source->read(block.data(), block.size())) > 0) {
        }
        EXPECT_EQ(got < 0, row.fails);
        EXPECT_EQ(source->failed(), row.fails);
        if (row.fails) {
            EXPECT_EQ(io::sourceFailureMessage("f.gz", *source), "Cannot read f.gz: the file shrank while it was read");
        }
        ::close(fd);
    }
}

// A range is given by its start and end offsets, and the stream buffer lets a source be read
// through std::istream.
TEST_F(ByteSourceTest, FileRangesAndTheStreamBuffer)
{
    const std::string text = sampleText(10000);
    const auto path = dir.path() / "plain";
    testsupport::writeBytes(path, text);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const auto range = io::fileRangeSource(fd, 100, 2100);
    std::string part(5000, '\0');
    std::size_t got = 0;
    // Asking for 333 bytes does not divide the 2000 in the range: six full reads give 1998, the
    // next must stop at 2, and the one after gives 0.
    for (std::ptrdiff_t n; (n = range->read(part.data() + got, 333)) > 0;) {
        got += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(part.substr(0, got), text.substr(100, 2000));
    // Counted from the start of the range, not from the start of the file.
    EXPECT_EQ(range->bytesConsumed(), 2000u);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0); // the offset is left alone
    ::close(fd);

    testsupport::writeBytes(path, testsupport::gzipMember(text));
    const int gz = ::open(path.c_str(), O_RDONLY);
    const auto source = io::openByteSource(gz);
    // A buffer of 100 bytes for 10000 bytes of text has to be refilled many times during the copy.
    io::SourceStreamBuffer buffer(*source, 100);
    std::istream in(&buffer);
    std::ostringstream copy;
    copy << in.rdbuf();
    EXPECT_EQ(copy.str(), text);
    ::close(gz);

    // The text has over 8000 random bases and so needs more than 2000 bytes compressed; 500 bytes
    // end within the deflate data.
    testsupport::writeBytes(path, testsupport::gzipMember(text).substr(0, 500));
    const int cut = ::open(path.c_str(), O_RDONLY);
    const auto cutSource = io::openByteSource(cut);
    io::SourceStreamBuffer cutBuffer(*cutSource, 100);
    std::istream cutIn(&cutBuffer);
    // To a stream iterator a failure looks like an ordinary end of input, so the text just comes
    // out short. Whoever reads through the buffer has to ask the source afterwards whether it
    // failed.
    std::string all((std::istreambuf_iterator<char>(cutIn)), std::istreambuf_iterator<char>());
    EXPECT_LT(all.size(), text.size());
    EXPECT_TRUE(cutSource->failed());
    // The bare reason, without the file name and the words that sourceFailureMessage puts before
    // it.
    EXPECT_EQ(cutSource->damage(), "unexpected end of the compressed data");
    ::close(cut);
}

} // namespace
