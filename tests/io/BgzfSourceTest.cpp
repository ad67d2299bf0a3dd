/*
 * Checks that reading a BGZF file on several threads gives exactly what reading it on one thread
 * gives. The tests build gzip data in memory, some of it damaged on purpose, write it to a
 * temporary file and read it through a source opened on a descriptor. The serial result is the
 * reference for bytes, failure, message, note and bytes consumed. BgzfSplit settings lower the
 * size limit and shrink the batches, so that small files take the threaded path too. The
 * descriptor stays open until the source has been read to its end.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "io/BgzfSource.h"
#include "io/ByteSource.h"
#include "tests/support/Gzip.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/SourceReads.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using ReadAll = testsupport::SourceRead;

ReadAll readAll(io::ByteSource& source, std::size_t readSize)
{
    return testsupport::readWholeSource(source, readSize);
}

// Lines of random bases, as a FASTA file's body.
std::string bases(std::size_t size, unsigned seed)
{
    // The seed is fixed and the generator's sequence is set by the standard, so every run tests
    // the same text.
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) {
        for (int i = 0; i < 60; ++i) {
            text += "acgt"[random() % 4];
        }
        text += '\n';
    }
    // Whole lines of 61 characters overshoot the size, so the last one is cut. For 400000
    // characters the loop stops at 6558 lines, 400038 characters, and 38 are dropped.
    text.resize(size);
    return text;
}

// Where each gzip member of `file` starts, read by the "BC" sizes of BGZF.
std::vector<std::size_t> blockStarts(const std::string& file)
{
    std::vector<std::size_t> starts;
    // A BGZF header with "BC" as its first subfield takes 18 bytes. The loop ends when fewer
    // remain, so the size bytes are never read past the end.
    for (std::size_t at = 0; at + 18 <= file.size();) {
        starts.push_back(at);
        // The field holds the block's size minus one, low byte first: 0x1b and 0x00 give 27 + 1 =
        // 28. Without the casts, bytes above 0x7f could turn negative and spoil the sum.
        at += (static_cast<unsigned char>(file[at + 16]) | static_cast<unsigned char>(file[at + 17]) << 8) + 1;
    }
    return starts;
}

// One BGZF block of `text` whose extra field holds another subfield before "BC".
std::string blockWithAnotherSubfield(const std::string& text)
{
    const std::string body = testsupport::deflateRaw(text);
    // The length is passed explicitly because the header contains zero bytes, at which a plain C
    // string would end. The flag byte 0x04 announces an extra field.
    std::string block("\x1f\x8b\x08\x04\0\0\0\0\0\xff", 10);
    // The extra field's length covers both subfields: 4 bytes for the empty "XY" and 6 for "BC"
    // with its two-byte value.
    testsupport::appendLittleEndian(block, 10, 2);
    block += std::string("XY\x00\x00", 4);
    block += "BC";
    testsupport::appendLittleEndian(block, 2, 2);
    // The 22 bytes before the data are the fixed header (10), the extra length (2) and the extra
    // field (10); the trailer adds 8, and the stored value is one less than the total. It has to
    // fit in 16 bits, so the text must be short.
    testsupport::appendLittleEndian(block, static_cast<std::uint32_t>(22 + body.size() + 8 - 1), 2);
    block += body;
    // The trailer's checksum and length describe the text before compression, not the deflate
    // data.
    testsupport::appendLittleEndian(block, crc32_gzip_refl(0, reinterpret_cast<const unsigned char*>(text.data()),
                                                           text.size()), 4);
    testsupport::appendLittleEndian(block, static_cast<std::uint32_t>(text.size()), 4);
    return block;
}

class BgzfSourceTest : public ::testing::Test {
protected:
    // The file read on one thread, as every reader reads it.
    ReadAll readSerially(const std::string& path, std::size_t readSize)
    {
        // The check is non-fatal because ASSERT can only be used in functions that return void.
        const int fd = ::open(path.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        const auto source = io::openByteSource(fd);
        ReadAll result = readAll(*source, readSize);
        ::close(fd);
        return result;
    }

    std::string write(const std::string& name, const std::string& bytes)
    {
        const auto path = dir.path() / name;
        testsupport::writeBytes(path, bytes);
        return path.string();
    }

    testsupport::TemporaryDirectory dir;
};

// Whatever the blocks hold, sound or damaged, and however they are cut into
// batches, the threads give what the one-thread reader gives: the same bytes,
// the same damage after them, the same note and count of bytes consumed.
TEST_F(BgzfSourceTest, ThreadsGiveWhatOneThreadGives)
{
    const std::string text = bases(400000, 1);
    const std::string blocks = testsupport::bgzf(text, 5000);
    const std::string endBlock = testsupport::bgzf("");
    // Packing an empty text yields just the end block, so its length is what has to be cut off the
    // end.
    const std::string withoutEnd = blocks.substr(0, blocks.size() - endBlock.size());
    const std::vector<std::size_t> starts = blockStarts(blocks);
    ASSERT_GT(starts.size(), 60u);
    // Block 40 begins at character 40 * 5000 = 200000 of the text, which is why the rows below
    // resume the text there when they put another member in its place.
    const std::size_t middle = starts[40]; // a block well inside
    const std::size_t middleEnd = starts[41];
    // Each call flips bits in a fresh copy, so the damage of one row does not reach another.
    const auto changed = [&](std::size_t at, char bits) {
        std::string file = blocks;
        file[at] = static_cast<char>(file[at] ^ bits);
        return file;
    };
    std::string otherSubfields;
    // The 400000 characters make 58 blocks, the last holding the remaining 1000.
    for (std::size_t at = 0; at < text.size(); at += 7000) {
        otherSubfields += blockWithAnotherSubfield(text.substr(at, 7000));
    }
    otherSubfields += endBlock;
    // The offsets aim at single fields. From a block's start, 16 and 17 are the size bytes and 18
    // is the first deflate byte. Counted back from a block's end, 8 to 5 hold the checksum and 4
    // to 1 the text length, so 7 and 3 hit one byte of each. In the last row, 0x10 in the high
    // size byte flips the 4096 bit of the last data block's size.
    const struct {
        const char* name;
        std::string file;
        bool sound; // reads to the text, with no damage
    } rows[] = {
        {"blocks as bgzip writes them", testsupport::bgzf(text), true},
        {"blocks of 5000 bytes", blocks, true},
        {"blocks of 1000 bytes", testsupport::bgzf(text, 1000), true},
        {"another subfield before BC", otherSubfields, true},
        {"two files joined, an end block between",
         testsupport::bgzf(text.substr(0, 123457), 3000) + testsupport::bgzf(text.substr(123457), 4000), true},
        {"no end-of-file block", withoutEnd, true},
        {"an ordinary member after the blocks",
         withoutEnd.substr(0, middle) + testsupport::gzipMember(text.substr(40 * 5000), "x") + endBlock, true},
        {"a member with a name among the blocks",
         blocks.substr(0, middle) + testsupport::gzipMember(text.substr(40 * 5000, 5000), "x") +
             blocks.substr(middleEnd), true},
        {"a block size one off (the data still inflate)", changed(middle + 16, 0x01), true},
        {"zero bytes after the last block", blocks + std::string(300, '\0'), true},
        {"text after the last block", blocks + "LOCUS", false},
        {"cut inside a block", blocks.substr(0, middle + 100), false},
        {"cut inside a block's header", blocks.substr(0, middle + 14), false},
        {"a wrong checksum", changed(middleEnd - 7, 0x10), false},
        {"a wrong size in a trailer", changed(middleEnd - 3, 0x01), false},
        {"broken deflate data", changed(middle + 18, static_cast<char>(0xff)), false},
        {"a block size beyond the end of the file", changed(starts[starts.size() - 2] + 17, 0x10), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = write("f.gz", row.file);
        const ReadAll alone = readSerially(path, 1 << 20);
        // The reference is itself checked against the text, so both readers being wrong in the
        // same way would not pass a sound row.
        if (row.sound) {
            EXPECT_FALSE(alone.failed) << alone.message;
            EXPECT_TRUE(alone.bytes == text) << alone.bytes.size();
        } else {
            EXPECT_TRUE(alone.failed);
        }
        for (const unsigned threads : {2u, 3u, 8u}) {
            // A batch size of 1 cuts the work as finely as possible, while 512 KiB is more than
            // the whole text and so puts many blocks together.
            for (const std::size_t batchText : {std::size_t{1}, std::size_t{20000}, std::size_t{512} << 10}) {
                SCOPED_TRACE(testing::Message() << threads << " threads, batches of " << batchText);
                io::BgzfSplit split;
                split.batchText = batchText;
                split.batchesPerThread = batchText == 1 ? 1 : 2;
                // Without this the file might be too small to share, and openParallelBgzf would
                // return null.
                split.smallestFile = 1;
                const int fd = ::open(path.c_str(), O_RDONLY);
                ASSERT_GE(fd, 0);
                const auto source = io::openParallelBgzf(fd, 0, threads, split);
                ASSERT_NE(source, nullptr);
                // Reads of 777 bytes do not line up with the blocks, so a block's text has to be
                // handed out over several reads.
                const ReadAll got = readAll(*source, batchText == 1 ? 777 : 1 << 20);
                ::close(fd);
                // Comparing inside EXPECT_TRUE keeps a failure from printing hundreds of thousands
                // of characters; the two sizes are shown instead.
                EXPECT_TRUE(got.bytes == alone.bytes) << got.bytes.size() << " bytes, not " << alone.bytes.size();
                EXPECT_EQ(got.failed, alone.failed);
                EXPECT_EQ(got.message, alone.message);
                EXPECT_EQ(got.note, alone.note);
                EXPECT_EQ(got.consumed, alone.consumed);
            }
        }
    }
}

// openByteSource takes the threads for a regular BGZF file large enough to
// share, from the descriptor's offset; anything else is read on one thread.
TEST_F(BgzfSourceTest, WhichFilesAreShared)
{
    const std::string text = bases(3000000, 2);
    const std::string blocks = testsupport::bgzf(text);
    ASSERT_GT(blocks.size(), std::size_t{256} << 10);
    const std::string prefix = "not part of the data";
    const std::string path = write("f.gz", prefix + blocks);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Reading starts 20 bytes into the file. The prefix is not gzip data, so a reader that started
    // at offset 0 would not get the text.
    ASSERT_EQ(::lseek(fd, static_cast<off_t>(prefix.size()), SEEK_SET), static_cast<off_t>(prefix.size()));
    bool compressed = false;
    // No split settings are passed here, so the file has to qualify under the usual limits.
    const auto source = io::openByteSource(fd, &compressed, nullptr, 4);
    const ReadAll got = readAll(*source, 100000);
    EXPECT_TRUE(compressed);
    EXPECT_FALSE(got.failed) << got.message;
    EXPECT_TRUE(got.bytes == text);
    // The count starts at the descriptor's offset, so the prefix is not included.
    EXPECT_EQ(got.consumed, blocks.size());
    EXPECT_EQ(got.note, "");
    ::close(fd);

    const struct {
        const char* name;
        std::string file;
        unsigned threads;
    } alone[] = {
        {"one thread", blocks, 1},
        {"an ordinary member", testsupport::gzipMember(text), 4},
        {"a small BGZF file", testsupport::bgzf(text.substr(0, 10000)), 4},
        {"a first member that is no BGZF block",
         testsupport::gzipMember(text.substr(0, 100)) + testsupport::bgzf(text.substr(100)), 4},
    };
    for (const auto& row : alone) {
        SCOPED_TRACE(row.name);
        const std::string p = write("g.gz", row.file);
        const int g = ::open(p.c_str(), O_RDONLY);
        ASSERT_GE(g, 0);
        // A null result means that the file is not to be shared. Each row fails one condition:
        // enough threads, BGZF blocks, enough data, or a BGZF block at the very start.
        EXPECT_EQ(io::openParallelBgzf(g, 0, row.threads), nullptr);
        ::close(g);
    }
}

// bgzip's own files, at its fastest and its smallest.
TEST_F(BgzfSourceTest, FilesOfBgzip)
{
    if (!testsupport::hasCommand("bgzip")) {
        HELIX_SKIP_WITHOUT_TOOL("bgzip (Debian's tabix) is not installed");
    }
    const std::string text = bases(2000000, 3);
    const std::string plain = write("plain", text);
    for (const char* level : {"1", "9"}) {
        SCOPED_TRACE(level);
        const std::string packed = (dir.path() / "plain.gz").string();
        // Writing to standard output with -c keeps the plain file for the second level. The
        // redirection truncates the packed file of the first level.
        const std::string command = "bgzip -c -l " + std::string(level) + " '" + plain + "' > '" + packed + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const int fd = ::open(packed.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        io::BgzfSplit split;
        // Lets the file be shared whatever size bgzip packs it to at either level.
        split.smallestFile = 1;
        const auto source = io::openParallelBgzf(fd, 0, 6, split);
        ASSERT_NE(source, nullptr);
        const ReadAll got = readAll(*source, 1 << 16);
        ::close(fd);
        EXPECT_FALSE(got.failed) << got.message;
        EXPECT_TRUE(got.bytes == text);
        EXPECT_EQ(got.note, "");
    }
}

} // namespace
