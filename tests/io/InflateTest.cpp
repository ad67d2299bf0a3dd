/*
 * Tests the deflate decoder and the parallel gzip source against known texts. One shared set of
 * streams, made with gzip, ISA-L and by hand, is decoded whole, then from its block boundaries
 * with the earlier text unknown, and then as gzip members split into parts. The block tests feed a
 * BitReader from memory and collect the output in a SymbolBuffer. The source tests write a file
 * and read it through the byte sources; for damaged files the serial source supplies the expected
 * result. The gzip program has to be installed, while the pigz test is skipped without its tool.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "io/ByteSource.h"
#include "io/Inflate.h"
#include "io/ParallelInflate.h"
#include "tests/support/DeflateWriter.h"
#include "tests/support/Gzip.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/SourceReads.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using io::inflate::BitReader;
using io::inflate::DecodeEnd;
using io::inflate::SymbolBuffer;

// A FASTA text of about `size` bytes: random bases with repeated stretches,
// so that compressors find matches near and far.
std::string fastaText(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bases;
    while (bases.size() < size) {
        // Copies begin once more than 40000 bases exist, so the start, less than 32000 places
        // before the last base, cannot fall below zero and stays inside deflate's 32768-byte
        // window.
        if (bases.size() > 40000 && random() % 4 == 0) {
            const std::size_t from = bases.size() - 1 - random() % 32000;
            bases += bases.substr(from, 20 + random() % 300);
        } else {
            for (int i = 0; i < 200; ++i) {
                bases += "acgt"[random() % 4];
            }
        }
    }
    std::string text;
    for (std::size_t at = 0, record = 0; at < size; at += 60) {
        if (at % 6000 == 0) {
            text += ">record" + std::to_string(record++) + " some description\n";
        }
        text += bases.substr(at, 60) + "\n";
    }
    return text;
}

// The returned function keeps a reference to the bytes, not a copy, so the string must outlive the
// reader that uses it. At or past the end it gives 0, as read() does, and near the end a short
// count: with 10 bytes, offset 8 and n 5 it copies 2.
io::inflate::Fetch memoryFetch(const std::string& bytes)
{
    return [&bytes](std::uint64_t offset, unsigned char* into, std::size_t n) -> std::ptrdiff_t {
        if (offset >= bytes.size()) {
            return 0;
        }
        const std::size_t given = std::min<std::size_t>(n, bytes.size() - offset);
        std::memcpy(into, bytes.data() + offset, given);
        return static_cast<std::ptrdiff_t>(given);
    };
}

// The deflate data of `text` as `gzip LEVEL` writes it (its gzip header and
// trailer taken off).
std::string gzipDeflate(const std::string& text, const std::string& level)
{
    const testsupport::TemporaryDirectory dir;
    const auto plain = dir.path() / "text";
    testsupport::writeBytes(plain, text);
    const std::string command = "gzip -n " + level + " -c < '" + plain.string() + "' > '" + plain.string() + ".gz'";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << command;
        return {};
    }
    const std::string member = testsupport::readBytes(plain.string() + ".gz");
    return member.substr(10, member.size() - 18); // no name: ten header bytes
}

// The deflate data of `text` from ISA-L (igzip) at `level` (0 to 3).
std::string igzipDeflate(const std::string& text, int level)
{
    static const std::array<std::size_t, 4> levelBuffers{ISAL_DEF_LVL0_DEFAULT, ISAL_DEF_LVL1_DEFAULT,
                                                         ISAL_DEF_LVL2_DEFAULT, ISAL_DEF_LVL3_DEFAULT};
    std::vector<std::uint8_t> work(levelBuffers[static_cast<std::size_t>(level)]);
    // The whole text is compressed in one call, so the output needs room for data that does not
    // shrink. The 1024 extra bytes cover short and empty texts, and what is left over is cut off
    // at the end.
    std::string out(text.size() + text.size() / 8 + 1024, '\0');
    isal_zstream stream;
    isal_deflate_init(&stream);
    stream.level = static_cast<std::uint32_t>(level);
    stream.level_buf = work.data();
    stream.level_buf_size = static_cast<std::uint32_t>(work.size());
    stream.end_of_stream = 1;
    stream.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<std::uint32_t>(text.size());
    stream.next_out = reinterpret_cast<std::uint8_t*>(out.data());
    stream.avail_out = static_cast<std::uint32_t>(out.size());
    EXPECT_EQ(isal_deflate(&stream), COMP_OK);
    out.resize(out.size() - stream.avail_out);
    return out;
}

// Stored, fixed and dynamic blocks by hand, with copies from 1 to 32768 back.
struct HandMade {
    std::string text;
    std::string deflate;
};

// The expected text is built beside the tokens, so it depends on no decoder. The 40000 stored
// bytes come first so that a copy from 32768 back has text to reach; the one that opens the
// dynamic block lands in them.
HandMade handMadeBlocks()
{
    std::mt19937 random(7);
    HandMade made;
    testsupport::DeflateWriter writer;
    std::string first(40000, '\0');
    for (char& c : first) {
        c = static_cast<char>(random());
    }
    writer.stored(first, false);
    made.text = first;
    std::vector<testsupport::DeflateToken> tokens;
    auto copy = [&](unsigned length, unsigned distance) {
        tokens.push_back(testsupport::copyToken(length, distance));
        // One byte at a time with the size read anew, so a copy longer than its distance repeats
        // what it has just written: length 100 at distance 7 goes through the last seven bytes 14
        // times and adds two more.
        for (unsigned i = 0; i < length; ++i) {
            made.text += made.text[made.text.size() - distance];
        }
    };
    for (int i = 0; i < 300; ++i) {
        const auto c = static_cast<unsigned char>(random());
        tokens.push_back(testsupport::literalToken(c));
        made.text += static_cast<char>(c);
    }
    copy(258, 32768);
    copy(3, 1);
    copy(100, 7);
    writer.fixed(tokens, false);
    tokens.clear();
    copy(258, 32768); // the first copy of a dynamic block reaches as far back as may be
    for (int i = 0; i < 20000; ++i) {
        const auto c = static_cast<unsigned char>(random() % 16);
        tokens.push_back(testsupport::literalToken(c));
        made.text += static_cast<char>(c);
    }
    copy(30, 32768);
    copy(258, 1);
    writer.dynamic(tokens, false);
    tokens.clear();
    copy(258, 32768);
    writer.fixed(tokens, true);
    made.deflate = writer.bytes();
    return made;
}

struct Stream {
    std::string name;
    std::string text;
    std::string deflate;
};

// Built on the first call and then shared, so references to its entries stay good from test to
// test. Tests pick entries by place: index 2 is gzip -6 and the last is the hand-made stream, so a
// new entry must leave those two where they are.
const std::vector<Stream>& streams()
{
    static const std::vector<Stream> all = [] {
        std::vector<Stream> s;
        const std::string text = fastaText(1500000, 1);
        for (const char* level : {"-1", "-3", "-6", "-9"}) {
            s.push_back({std::string("gzip ") + level, text, gzipDeflate(text, level)});
        }
        for (int level = 0; level <= 3; ++level) {
            s.push_back({"igzip -" + std::to_string(level), text, igzipDeflate(text, level)});
        }
        s.push_back({"short gzip -9", "acgt\n", gzipDeflate("acgt\n", "-9")});
        s.push_back({"empty", "", gzipDeflate("", "-6")});
        const HandMade made = handMadeBlocks();
        s.push_back({"stored, fixed and dynamic blocks", made.text, made.deflate});
        return s;
    }();
    return all;
}

std::string gzipMember(const Stream& stream)
{
    // The length 10 is needed because the header holds zero bytes, at which a plain C string would
    // end.
    std::string member("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    member += stream.deflate;
    const auto* bytes = reinterpret_cast<const unsigned char*>(stream.text.data());
    testsupport::appendLittleEndian(member, crc32_gzip_refl(0, bytes, stream.text.size()), 4);
    testsupport::appendLittleEndian(member, static_cast<std::uint32_t>(stream.text.size()), 4);
    return member;
}

TEST(Inflate, DecodesEveryKindOfStreamFromItsStart)
{
    for (const Stream& stream : streams()) {
        SCOPED_TRACE(stream.name);
        BitReader in(memoryFetch(stream.deflate), 0, stream.deflate.size(), 1000);
        SymbolBuffer<std::uint8_t> out;
        out.startWith(nullptr, 0);
        EXPECT_EQ(io::inflate::decodeBlocks(in, out, {}), DecodeEnd::finished);
        EXPECT_TRUE(std::string(reinterpret_cast<const char*>(out.decoded()), out.decodedSize()) == stream.text);
        // position() counts bits, and rounding up to bytes shows that the decoder ended in the
        // last byte: 17 bits give (17 + 7) / 8 = 3 bytes.
        EXPECT_EQ((in.position() + 7) / 8, stream.deflate.size());
    }
}

// The block boundaries of a stream, with the output before each.
struct Boundary {
    std::uint64_t bit;
    std::size_t before;
    bool dynamic;
};

// Decodes one block per call through the same reader and buffer, noting the place before each. The
// result stopped means that more may follow; the end of the stream or an error ends the loop.
std::vector<Boundary> boundaries(const Stream& stream)
{
    std::vector<Boundary> all;
    BitReader in(memoryFetch(stream.deflate), 0, stream.deflate.size());
    SymbolBuffer<std::uint8_t> out;
    out.startWith(nullptr, 0);
    io::inflate::DecodeLimits one;
    one.oneBlock = true;
    for (;;) {
        const std::uint64_t at = in.position();
        // The lowest bit marks a final block and the next two hold the type, so 4 (binary 100) is
        // a dynamic block that is not final. A final dynamic block gives 5 and counts as not
        // dynamic here, which suits the test of the block finder.
        const bool dynamic = (in.peekAt(at) & 7) == 4;
        all.push_back({at, out.decodedSize(), dynamic});
        if (io::inflate::decodeBlocks(in, out, one) != DecodeEnd::stopped) {
            break;
        }
    }
    return all;
}

TEST(Inflate, StartsAtAnyBlockWithTheTextBeforeUnknown)
{
    for (const Stream& stream : streams()) {
        SCOPED_TRACE(stream.name);
        for (const Boundary& b : boundaries(stream)) {
            BitReader in(memoryFetch(stream.deflate), b.bit / 8, stream.deflate.size());
            in.seek(b.bit);
            // Sixteen bits a symbol leave room for markers beside the byte values: a symbol below
            // windowMarker is a byte, and one from there up names a place in the unknown window
            // before the block.
            SymbolBuffer<std::uint16_t> out;
            out.startWithMarkers();
            const DecodeEnd end = io::inflate::decodeBlocks(in, out, {});
            if (b.before < io::inflate::windowSize) {
                // Near the start a copy may reach before the stream: fine only when none does.
                if (end != DecodeEnd::finished) {
                    continue;
                }
            }
            ASSERT_EQ(end, DecodeEnd::finished);
            std::string resolved;
            for (std::size_t i = 0; i < out.decodedSize(); ++i) {
                const std::uint16_t s = out.decoded()[i];
                if (s < io::inflate::windowMarker) {
                    resolved += static_cast<char>(s);
                } else {
                    // The first marker stands for the oldest byte of the window and the last for
                    // the byte just before the block: windowMarker itself gives back = windowSize,
                    // and windowMarker + windowSize - 1 gives back = 1.
                    const std::size_t back = io::inflate::windowSize - (s - io::inflate::windowMarker);
                    ASSERT_LE(back, b.before);
                    resolved += stream.text[b.before - back];
                }
            }
            ASSERT_TRUE(resolved == stream.text.substr(b.before)) << "from bit " << b.bit;
        }
    }
}

TEST(Inflate, FindsTheFirstDynamicBlockFromAnyBit)
{
    for (const Stream& stream : streams()) {
        SCOPED_TRACE(stream.name);
        const std::vector<Boundary> all = boundaries(stream);
        // 60013 leaves 5 when divided by 8, so in a long stream the starts go through all eight
        // bit offsets in a byte: 0, 5, 2, 7, 4, 1, 6, 3.
        for (std::uint64_t from = 0; from < stream.deflate.size() * 8; from += 60013) {
            std::optional<std::uint64_t> expected;
            for (const Boundary& b : all) {
                if (b.bit >= from && b.dynamic && &b != &all.back()) {
                    expected = b.bit;
                    break;
                }
            }
            BitReader in(memoryFetch(stream.deflate), from / 8, stream.deflate.size());
            SymbolBuffer<std::uint16_t> out;
            const std::optional<std::uint64_t> found =
                io::inflate::findBlockStart(in, from, stream.deflate.size() * 8, out, SIZE_MAX);
            // A dynamic block that is the member's last is not looked for.
            if (expected && found) {
                EXPECT_EQ(*found, *expected) << "from bit " << from;
            } else {
                EXPECT_EQ(found.has_value(), expected.has_value()) << "from bit " << from;
            }
        }
    }
}

TEST(Inflate, RefusesBrokenBlocks)
{
    struct Case {
        const char* name;
        std::string deflate;
        DecodeEnd end;
    };
    testsupport::DeflateWriter copyTooFar;
    copyTooFar.fixed({testsupport::literalToken('a'), testsupport::copyToken(5, 2)}, true);
    testsupport::DeflateWriter badStored;
    badStored.stored("abc", true);
    std::string badStoredBytes = badStored.bytes();
    // Byte 0 holds the block header, bytes 1 and 2 the length 3, and bytes 3 and 4 its complement,
    // 0xFFFC; the flip makes that 0xFFFD.
    badStoredBytes[3] ^= 1; // NLEN no longer the complement
    const std::string good = streams()[2].deflate;
    // Damage and lack of input are told apart: broken is for bits that cannot be right, truncated
    // for data that ends before the final block does. The byte 0x07 is binary 111, the final bit
    // and type 3.
    const std::vector<Case> cases{
        {"a copy from before the start", copyTooFar.bytes(), DecodeEnd::broken},
        {"stored lengths that disagree", badStoredBytes, DecodeEnd::broken},
        {"block type 3", std::string("\x07", 1), DecodeEnd::broken},
        {"cut short", good.substr(0, good.size() / 2), DecodeEnd::truncated},
        {"nothing", std::string(), DecodeEnd::truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitReader in(memoryFetch(c.deflate), 0, c.deflate.size());
        SymbolBuffer<std::uint8_t> out;
        out.startWith(nullptr, 0);
        EXPECT_EQ(io::inflate::decodeBlocks(in, out, {}), c.end);
    }
}

// What a source gives when read to its end.
using ReadAll = testsupport::SourceRead;

ReadAll readAll(io::ByteSource& source)
{
    return testsupport::readWholeSource(source, 70000);
}

// A gzip file read both ways: through the serial source and the parallel one.
struct BothWays {
    ReadAll serial;
    ReadAll parallel;
    io::ParallelInflateReport report;
};

// The serial source reads the file and the parallel one the same bytes from memory. The serial
// read is finished before the parallel source exists, since the callbacks given to that source
// reuse the descriptor and its offset.
BothWays readBothWays(const std::string& file, std::uint64_t partSize, unsigned threads)
{
    const testsupport::TemporaryDirectory dir;
    const auto path = dir.path() / "f.gz";
    testsupport::writeBytes(path, file);
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    BothWays both;
    both.serial = readAll(*io::openByteSource(fd));
    io::ParallelInflateOptions options;
    options.threads = threads;
    options.partSize = partSize;
    // Reading to the end has moved the descriptor's offset, so a source opened on it again needs
    // the seek back to 0. The callback below likewise seeks to the offset it is given.
    const auto serial = [fd] {
        ::lseek(fd, 0, SEEK_SET);
        return io::openByteSource(fd);
    };
    const auto afterMember = [fd](std::uint64_t offset) {
        ::lseek(fd, static_cast<off_t>(offset), SEEK_SET);
        return io::gzipSourceAfterMember(fd, nullptr);
    };
    // The deflate data starts after a ten-byte header, as gzipMember and pigz -n write it. A file
    // with a name or extra fields in its header would need another start.
    const std::size_t start = 10;
    const auto parallel =
        io::parallelInflateSource(memoryFetch(file), start, file.size(), options, serial, &both.report, afterMember);
    both.parallel = readAll(*parallel);
    ::close(fd);
    return both;
}

TEST(ParallelInflate, GivesTheBytesOfEveryStreamOnAnyThreads)
{
    for (const Stream& stream : streams()) {
        for (const std::uint64_t partSize : {std::uint64_t{3000}, std::uint64_t{20000}, std::uint64_t{1} << 20}) {
            for (const unsigned threads : {1u, 3u}) {
                SCOPED_TRACE(stream.name + ", parts of " + std::to_string(partSize) + ", threads " +
                             std::to_string(threads));
                const BothWays both = readBothWays(gzipMember(stream), partSize, threads);
                EXPECT_EQ(both.parallel.message, "");
                EXPECT_TRUE(both.parallel.bytes == stream.text);
                // Equal bytes could also come from the serial callback; this checks that the
                // parallel path gave them.
                EXPECT_FALSE(both.report.serial);
            }
        }
    }
}

TEST(ParallelInflate, PartsStartWithTheTextBeforeThemUnknown)
{
    // gzip -6 (blocks of about 50 KB here) in parts of 60000 bytes: every
    // part finds its first block and is resolved, rather than decoded again
    // from the end of the part before.
    const BothWays gzip = readBothWays(gzipMember(streams()[2]), 60000, 4);
    EXPECT_GE(gzip.report.parts, 5u);
    EXPECT_EQ(gzip.report.partsRedone, 0u);
    EXPECT_TRUE(gzip.parallel.bytes == streams()[2].text);

    // The hand-made blocks in two parts: the second starts at the dynamic
    // block, whose first copy reaches 32768 bytes back into the first part.
    const Stream& made = streams().back();
    // Byte 30000 lies in the stored block of 40000 bytes, so the second part has to pass the rest
    // of it and the fixed block to reach its start.
    const BothWays edge = readBothWays(gzipMember(made), 30000, 2);
    EXPECT_EQ(edge.report.parts, 2u);
    EXPECT_EQ(edge.report.partsRedone, 0u);
    EXPECT_TRUE(edge.parallel.bytes == made.text);
}

TEST(ParallelInflate, ReadsWhatPigzWrites)
{
    // pigz compresses pieces of 128 KiB on several threads into one member,
    // with an empty stored block after each piece.
    if (!testsupport::hasCommand("pigz")) {
        HELIX_SKIP_WITHOUT_TOOL("pigz is not installed");
    }
    const std::string text = fastaText(3u << 20, 5);
    const testsupport::TemporaryDirectory dir;
    const auto plain = dir.path() / "text";
    testsupport::writeBytes(plain, text);
    const std::string command = "pigz -n -6 -p 4 -c < '" + plain.string() + "' > '" + plain.string() + ".gz'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string member = testsupport::readBytes(plain.string() + ".gz");
    for (const std::uint64_t partSize : {std::uint64_t{20000}, std::uint64_t{65536}}) {
        SCOPED_TRACE(partSize);
        const BothWays both = readBothWays(member, partSize, 3);
        EXPECT_EQ(both.parallel.message, "");
        EXPECT_TRUE(both.parallel.bytes == text);
        EXPECT_FALSE(both.report.serial);
        EXPECT_GT(both.report.parts, 2u);
    }
}

TEST(ParallelInflate, DamageIsFoundAsTheSerialPathFindsIt)
{
    const Stream& stream = streams()[2];
    const std::string good = gzipMember(stream);
    struct Case {
        std::string name;
        std::string file;
        bool afterMember = false; // the member checks out: what follows is read from its end on
    };
    std::vector<Case> cases;
    // The three places lie in the deflate data, as the trailer takes the last 8 bytes. A changed
    // bit may stop the decoding or show up as a wrong CRC; comparing with the serial source covers
    // both.
    for (const std::size_t at : {good.size() / 3, good.size() / 2, good.size() - 100}) {
        std::string flipped = good;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
        cases.push_back({"a byte changed at " + std::to_string(at), flipped});
    }
    std::string crc = good;
    // The last eight bytes are the CRC and then ISIZE, lowest byte first: size - 8 is the first
    // byte of the CRC, and size - 2 the third of ISIZE, where the flip changes the length by
    // 65536.
    crc[good.size() - 8] ^= 1;
    cases.push_back({"a wrong CRC", crc});
    std::string isize = good;
    isize[good.size() - 2] ^= 1;
    cases.push_back({"a wrong ISIZE", isize});
    cases.push_back({"cut short", good.substr(0, good.size() * 2 / 3)});
    cases.push_back({"cut in the trailer", good.substr(0, good.size() - 3)});
    cases.push_back({"trailing data", good + "trailing", true});
    // Zero bytes up to the end of the file do not count as something after the member; one other
    // byte behind them does, as the next case shows.
    cases.push_back({"zero bytes after it", good + std::string(100, '\0')});
    cases.push_back({"zero bytes, then data", good + std::string(100, '\0') + "x", true});
    const std::string second = testsupport::gzipMember("acgt\n");
    cases.push_back({"a second member", good + second, true});
    cases.push_back({"a second member cut short", good + second.substr(0, second.size() - 5), true});
    cases.push_back({"the member twice", good + good, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BothWays both = readBothWays(c.file, 20000, 3);
        EXPECT_EQ(both.parallel.message, both.serial.message);
        EXPECT_TRUE(both.parallel.bytes == both.serial.bytes);
        EXPECT_EQ(both.report.afterMember, c.afterMember);
    }
}

TEST(ParallelInflate, OpeningALargeGzipFileOnThreadsGivesItsBytes)
{
    const std::string text = fastaText(16u << 20, 3);
    const Stream stream{"gzip -6", text, gzipDeflate(text, "-6")};
    const testsupport::TemporaryDirectory dir;
    // One member, and the same with a second member after it (read on from
    // the first member's end).
    const std::string second = "acgt\n";
    for (const std::string& more : {std::string(), testsupport::gzipMember(second)}) {
        SCOPED_TRACE(more.empty() ? "one member" : "two members");
        const auto path = dir.path() / "large.gz";
        testsupport::writeBytes(path, gzipMember(stream) + more);
        ASSERT_GT(std::filesystem::file_size(path), std::uintmax_t{4} << 20);
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        bool compressed = false;
        const auto source = io::openByteSource(fd, &compressed, nullptr, 4);
        const ReadAll all = readAll(*source);
        EXPECT_TRUE(compressed);
        EXPECT_EQ(all.message, "");
        EXPECT_TRUE(all.bytes == (more.empty() ? text : text + second));
        // The count is of compressed bytes, not of the text, and takes in the second member. It is
        // compared after the source has been read to its end.
        EXPECT_EQ(source->bytesConsumed(), std::filesystem::file_size(path));
        ::close(fd);
    }
}

} // namespace
