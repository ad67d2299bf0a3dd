#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/FlatFileRun.h"
#include "analysis/FlatFileSearch.h"
#include "tests/support/Gzip.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using analysis::FlatFileInput;
using analysis::FlatFileRunOptions;
using analysis::FlatFileSearchEnd;

// What the one-stream search writes for `bytes`.
std::string searchedAlone(const std::string& bytes, std::string_view pattern, bool whole = false,
                          analysis::FlatFileSearchReport* report = nullptr,
                          workspace::SequenceBuffer* work = nullptr)
{
    std::istringstream in(bytes);
    std::ostringstream out;
    analysis::FlatFileSearchOptions options;
    options.wholeEntries = whole;
    options.work = work;
    const auto r = analysis::writeFlatFileSearch(in, pattern, out, options);
    if (report != nullptr) {
        *report = r;
    }
    return out.str();
}

std::string numberedLines(std::mt19937& random, int lines, const std::string& end, bool plantHit)
{
    std::string text;
    for (int i = 0; i < lines; ++i) {
        std::string line = std::to_string(i * 60 + 1);
        line.insert(0, 9 - std::min<std::size_t>(line.size(), 9), ' ');
        for (int g = 0; g < 6; ++g) {
            line += ' ';
            for (int b = 0; b < 10; ++b) {
                line += "acgt"[random() % 4];
            }
        }
        if (plantHit && i % 7 == 3) {
            line.replace(15, 6, "gaattc");
        }
        text += line + end;
    }
    return text;
}

// A flat file with every kind of entry boundary: ordinary entries, entries
// without ORIGIN that run into the next, entries past the 231-line limit,
// junk and doubled "//" lines between entries, LOCUS lines with too few
// blanks, lines of more than 80 characters, and (as asked) no final "//".
std::string mixedFlatFile(std::mt19937& random, int entries, const std::string& end, bool finalEnd = true)
{
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string file = "GBBCT1.SEQ          Genetic Sequence Data Bank" + end + end;
    for (int e = 0; e < entries; ++e) {
        const int kind = pick(10);
        file += "LOCUS       E" + std::to_string(e) + "    " + std::to_string(pick(20000)) + " bp    DNA" + end;
        file += "DEFINITION  entry " + std::to_string(e) + std::string(static_cast<std::size_t>(pick(100)), '.') + end;
        if (kind == 0) {
            file += "COMMENT     no sequence here" + end; // runs into the next entry
        } else if (kind == 1) {
            file += "ORIGIN" + end + numberedLines(random, 240 + pick(30), end, true); // past the limit
        } else if (kind == 2) {
            file += "ORIGIN" + end + std::string(static_cast<std::size_t>(100 + pick(300)), 'a') + "gaattc" + end;
        } else {
            file += "ORIGIN      " + end + numberedLines(random, 1 + pick(40), end, true);
        }
        if (e + 1 < entries || finalEnd) {
            file += "//" + end;
        }
        if (pick(8) == 0) {
            file += (pick(2) == 0 ? "//" : "junk between entries gaattc") + end;
        }
        if (pick(12) == 0) {
            file += "LOCUS      SHORT" + end + "ORIGIN" + end + "gaattc" + end + "//" + end;
        }
    }
    return file;
}

class FlatFileRunTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes)
    {
        const auto path = dir.path() / name;
        testsupport::writeBytes(path, bytes);
        return path.string();
    }

    std::string run(const std::vector<FlatFileInput>& inputs, std::string_view pattern, FlatFileRunOptions options,
                    analysis::FlatFileRunReport* report = nullptr)
    {
        std::ostringstream out;
        const auto r = analysis::runFlatFileSearch(inputs, pattern, out, options);
        if (report != nullptr) {
            *report = r;
        }
        return out.str();
    }

    testsupport::TemporaryDirectory dir;
};

TEST_F(FlatFileRunTest, SeveralFilesGiveTheirResultsJoinedInOrder)
{
    std::mt19937 random(1);
    std::vector<std::string> texts;
    for (int i = 0; i < 6; ++i) {
        texts.push_back(mixedFlatFile(random, 20 + i, i % 2 == 0 ? "\r\n" : "\n", i != 3));
    }
    // The same files plain and in every compressed form.
    const struct {
        const char* name;
        std::string (*form)(const std::string&);
    } forms[] = {
        {"plain", [](const std::string& t) { return t; }},
        {"gzip", [](const std::string& t) { return testsupport::gzipMember(t, "x.seq"); }},
        {"multi-member", [](const std::string& t) { return testsupport::gzipMembers(t, 4); }},
        {"BGZF", [](const std::string& t) { return testsupport::bgzf(t, 3000); }},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        std::vector<FlatFileInput> inputs;
        std::string expected;
        std::vector<std::uint64_t> cut;
        std::vector<analysis::CutEntryBases> cutBases;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string name = form.name + std::to_string(i);
            inputs.push_back({name, write(name, form.form(texts[i])), -1});
            analysis::FlatFileSearchReport alone;
            expected += searchedAlone(texts[i], "gaattc", false, &alone);
            cut.push_back(alone.entriesCut);
            cutBases.push_back(alone.cutEntryBases);
        }
        ASSERT_FALSE(expected.empty());
        for (const unsigned workers : {1u, 3u, 8u}) {
            SCOPED_TRACE(workers);
            FlatFileRunOptions options;
            options.workers = workers;
            options.partSize = 4000;
            analysis::FlatFileRunReport report;
            options.bytesPerWorker = 1; // a worker for each part of these small files
            EXPECT_TRUE(run(inputs, "gaattc", options, &report) == expected);
            EXPECT_TRUE(report.ok());
            EXPECT_EQ(report.entriesCut, cut);
            EXPECT_EQ(report.cutEntryBases, cutBases);
        }
    }
}

// One file cut into parts at every size from a few bytes up, on every kind of
// entry boundary and line end, gives what searching it whole gives.
TEST_F(FlatFileRunTest, PartsOfOneFileGiveWhatTheWholeFileGives)
{
    std::mt19937 random(2);
    for (const std::string end : {"\r\n", "\n", "\r"}) {
        for (int round = 0; round < 3; ++round) {
            std::string text = mixedFlatFile(random, 40, end, round != 1);
            if (round == 2) {
                text.insert(text.size() * 2 / 3, "\x1A"); // the text ends there
            }
            const std::string path = write("one", text);
            for (const bool whole : {false, true}) {
                analysis::FlatFileSearchReport alone;
                workspace::SequenceBuffer lastAlone;
                const std::string expected = searchedAlone(text, "gaattc", whole, &alone, &lastAlone);
                for (const std::uint64_t part : {61ull, 1000ull, 7919ull, 1ull << 20}) {
                    SCOPED_TRACE(std::to_string(round) + " part " + std::to_string(part) + (whole ? " whole" : ""));
                    FlatFileRunOptions options;
                    options.workers = 8;
                    options.partSize = part;
                    options.wholeEntries = whole;
                    options.bytesPerWorker = 1; // a worker for each part of these small files
                    workspace::SequenceBuffer last;
                    options.work = &last; // left holding the last entry searched, as by one stream
                    analysis::FlatFileRunReport report;
                    const std::string found = run({{"one", path, -1}}, "gaattc", options, &report);
                    EXPECT_TRUE(found == expected) << found.size() << " vs " << expected.size();
                    if (!whole) {
                        EXPECT_EQ(last.sequence(), lastAlone.sequence());
                    }
                    EXPECT_EQ(report.entriesSearched, alone.entriesSearched);
                    EXPECT_EQ(report.entriesCut.at(0), alone.entriesCut);
                    EXPECT_EQ(report.cutEntryBases.at(0), alone.cutEntryBases);
                    // Every byte after the Ctrl-Z is counted as unread, whichever part it fell in.
                    EXPECT_EQ(report.bytesAfterEndMark.at(0), round == 2 ? text.size() - text.find('\x1A') - 1 : 0);
                    EXPECT_EQ(alone.bytesAfterEndMark, report.bytesAfterEndMark.at(0));
                    if (part <= 1000 && round != 2) {
                        EXPECT_GT(report.parts, 15u); // cuts were made at most of the 40 entries' ends
                    }
                }
            }
        }
    }
}

// --whole-entries over entries of 100000 bases: parts much smaller than an
// entry run on through it, hits planted across line ends are all found, at
// positions counted over the whole entry, plain and compressed, at every -j.
TEST_F(FlatFileRunTest, WholeEntriesOfAHundredThousandBases)
{
    std::mt19937 random(7);
    const std::string pattern = "gaattcgg";
    std::string file = "release header\n";
    std::string expected;
    for (int e = 0; e < 6; ++e) {
        std::string bases(100000, 'a');
        for (char& c : bases) {
            c = "acg"[random() % 3]; // no t: only the planted copies match
        }
        for (std::size_t at = 56 + static_cast<std::size_t>(e); at + pattern.size() <= bases.size(); at += 6007) {
            bases.replace(at, pattern.size(), pattern); // 56..63 crosses the first line end, and so on
        }
        const std::string locus = "LOCUS       BIG" + std::to_string(e) + "   100000 bp    DNA";
        for (std::size_t j = 0; (j = bases.find(pattern, j)) != std::string::npos; ++j) {
            expected += locus + "\r\n" + std::to_string(j + 1) + "\r\n \r\n";
        }
        file += locus + "\nFEATURES\nORIGIN\n";
        for (std::size_t i = 0; i < bases.size(); i += 60) {
            std::string line = std::to_string(i + 1);
            line.insert(0, 9 - line.size(), ' ');
            for (std::size_t g = i; g < std::min(i + 60, bases.size()); g += 10) {
                line += ' ' + bases.substr(g, 10);
            }
            file += line + "\n";
        }
        file += "//\n";
    }
    ASSERT_EQ(searchedAlone(file, pattern, true), expected);
    const std::string plain = write("big.seq", file);
    const std::string compressed = write("big.seq.gz", testsupport::gzipMember(file));
    for (const std::string& path : {plain, compressed}) {
        for (const unsigned workers : {1u, 8u}) {
            SCOPED_TRACE(path + " -j " + std::to_string(workers));
            FlatFileRunOptions options;
            options.workers = workers;
            options.wholeEntries = true;
            options.partSize = 4000;
            options.bytesPerWorker = 1; // a worker for each part of these small files
            analysis::FlatFileRunReport report;
            EXPECT_TRUE(run({{"big", path, -1}}, pattern, options, &report) == expected);
            EXPECT_EQ(report.entriesSearched, 6u);
            EXPECT_EQ(report.entriesCut.at(0), 0u);
        }
    }
}

// A file smaller than the largest part is cut into parts of about a quarter
// of each thread's share, not under the smallest part size: each -j searches
// it in parts of its own size and gives the same bytes.
TEST_F(FlatFileRunTest, SmallerFilesAreCutIntoMorePartsForMoreThreads)
{
    std::mt19937 random(9);
    const std::string text = mixedFlatFile(random, 60, "\n", true);
    const std::string path = write("one", text);
    const std::string expected = searchedAlone(text, "gaattc", false);
    ASSERT_FALSE(expected.empty());
    std::uint64_t partsBefore = 0;
    for (const unsigned workers : {1u, 2u, 4u, 8u}) {
        SCOPED_TRACE(workers);
        FlatFileRunOptions options;
        options.workers = workers;
        options.minimumPartSize = 200; // the largest part stays 32 MiB
        options.bytesPerWorker = 1; // a worker for each part of these small files
        analysis::FlatFileRunReport report;
        EXPECT_TRUE(run({{"one", path, -1}}, "gaattc", options, &report) == expected);
        EXPECT_TRUE(report.ok());
        EXPECT_GT(report.parts, partsBefore); // more threads, more parts
        EXPECT_LE(report.parts, 4u * workers);
        partsBefore = report.parts;
    }
    FlatFileRunOptions few;
    few.workers = 8;
    few.minimumPartSize = text.size(); // not cut: the file is no larger than the smallest part
    analysis::FlatFileRunReport whole;
    EXPECT_TRUE(run({{"one", path, -1}}, "gaattc", few, &whole) == expected);
    EXPECT_EQ(whole.parts, 1u);
}

TEST_F(FlatFileRunTest, ManyHitsStreamThroughBoundedBuffersInOrder)
{
    // The empty pattern lists every position: far more results than one buffer holds.
    std::mt19937 random(3);
    std::vector<FlatFileInput> inputs;
    std::string expected;
    for (int i = 0; i < 12; ++i) {
        const std::string text = mixedFlatFile(random, 15, "\r\n");
        const std::string name = "f" + std::to_string(i);
        inputs.push_back({name, write(name, i % 3 == 0 ? testsupport::gzipMember(text) : text), -1});
        expected += searchedAlone(text, "");
    }
    FlatFileRunOptions options;
    options.workers = 5;
    options.partSize = 20000;
    options.bytesPerWorker = 1; // a worker for each part of these small files
    // Results held back go to a temporary file, or, where none can be made, wait in memory.
    const char* tmp = std::getenv("TMPDIR");
    const std::string saved = tmp != nullptr ? tmp : "";
    for (const std::string& temporaries : {dir.path().string(), (dir.path() / "missing").string()}) {
        SCOPED_TRACE(temporaries);
        ::setenv("TMPDIR", temporaries.c_str(), 1);
        EXPECT_TRUE(run(inputs, "", options) == expected);
    }
    if (tmp != nullptr) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

// One BGZF file large enough to be inflated on the run's threads gives, at
// every number of threads, what the one-stream search gives: whole, and cut
// short (the same entries before the same message).
TEST_F(FlatFileRunTest, OneBgzfFileOnEveryThread)
{
    std::mt19937 random(7);
    const std::string text = mixedFlatFile(random, 1500, "\n");
    const std::string blocks = testsupport::bgzf(text, 20000);
    ASSERT_GT(blocks.size(), std::size_t{256} << 10);
    const std::string whole = write("whole.gz", blocks);
    const std::string cut = write("cut.gz", blocks.substr(0, blocks.size() * 2 / 3));
    const std::string expected = searchedAlone(text, "gaattc");
    std::string cutAlone;
    for (const unsigned workers : {1u, 4u, 15u}) {
        SCOPED_TRACE(workers);
        FlatFileRunOptions options;
        options.workers = workers;
        analysis::FlatFileRunReport report;
        EXPECT_TRUE(run({{"whole.gz", whole, -1}}, "gaattc", options, &report) == expected);
        EXPECT_TRUE(report.ok()) << report.failure;
        EXPECT_EQ(report.bytesConsumed, blocks.size());
        const std::string found = run({{"cut.gz", cut, -1}}, "gaattc", options, &report);
        EXPECT_EQ(report.failure, "cut.gz is damaged: unexpected end of the compressed data");
        if (workers == 1) {
            cutAlone = found;
            EXPECT_TRUE(expected.starts_with(found));
        }
        EXPECT_TRUE(found == cutAlone);
    }
}

// Where each BGZF block of `file` starts, by the "BC" sizes of its headers.
std::vector<std::size_t> bgzfBlockStarts(const std::string& file)
{
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at + 18 <= file.size();) {
        starts.push_back(at);
        at += (static_cast<unsigned char>(file[at + 16]) | static_cast<unsigned char>(file[at + 17]) << 8) + 1;
    }
    return starts;
}

// `text` in BGZF blocks of at most `blockText` bytes whose extra fields hold
// a subfield of 100 bytes before "BC", then the empty last block.
std::string bgzfWithLongExtraFields(std::string_view text, std::size_t blockText)
{
    std::string all;
    auto add = [&](std::string_view part) {
        const std::string body = testsupport::deflateRaw(part);
        std::string member("\x1f\x8b\x08\x04\0\0\0\0\0\xff", 10);
        testsupport::appendLittleEndian(member, 4 + 100 + 6, 2);
        member += "XY";
        testsupport::appendLittleEndian(member, 100, 2);
        member += std::string(100, 'x');
        member += "BC";
        testsupport::appendLittleEndian(member, 2, 2);
        testsupport::appendLittleEndian(member, static_cast<std::uint32_t>(12 + 110 + body.size() + 8 - 1), 2);
        member += body;
        const auto* bytes = reinterpret_cast<const unsigned char*>(part.data());
        testsupport::appendLittleEndian(member, crc32_gzip_refl(0, bytes, part.size()), 4);
        testsupport::appendLittleEndian(member, static_cast<std::uint32_t>(part.size()), 4);
        all += member;
    };
    for (std::size_t at = 0; at < text.size(); at += blockText) {
        add(text.substr(at, blockText));
    }
    add({});
    return all;
}

// One BGZF file cut into parts of a few blocks each gives what the one-stream
// search of its text gives, however the entries, lines and blocks fall: entries
// over many blocks, parts of one block, LOCUS lines split between blocks, an
// entry starting right at a block's start, every line end, a Ctrl-Z.
TEST_F(FlatFileRunTest, PartsOfOneBgzfFileGiveWhatItsTextGives)
{
    std::mt19937 random(11);
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        std::string text = mixedFlatFile(random, 60, end);
        // Blocks that end right before a LOCUS line: two sets of blocks joined.
        const std::size_t join = text.find(end + "LOCUS", text.size() / 2) + end.size();
        const std::string withEndMark = text.substr(0, join) + "\x1A" + text.substr(join);
        const std::string shorter = text.substr(0, join); // for blocks smaller than a LOCUS line's key
        const struct {
            const char* name;
            std::string plain;
            std::string file;
        } files[] = {
            {"blocks of 3000 bytes", text, testsupport::bgzf(text, 3000)},
            {"headers longer than 64 bytes", text, bgzfWithLongExtraFields(text, 3000)},
            {"blocks of 7 bytes", shorter, testsupport::bgzf(shorter, 7)},
            {"blocks of 65280 bytes", text, testsupport::bgzf(text)},
            {"an entry starting at a block's start", text,
             [&] {
                 const std::string head = testsupport::bgzf(text.substr(0, join), 2000);
                 return head.substr(0, head.size() - testsupport::bgzf("").size()) +
                        testsupport::bgzf(text.substr(join), 2000);
             }()},
            {"a Ctrl-Z ends the text", withEndMark, testsupport::bgzf(withEndMark, 1500)},
        };
        for (const auto& file : files) {
            const std::string path = write("one.gz", file.file);
            const std::string& plain = file.plain;
            for (const bool whole : {false, true}) {
                analysis::FlatFileSearchReport alone;
                workspace::SequenceBuffer lastAlone;
                const std::string expected = searchedAlone(plain, "gaattc", whole, &alone, &lastAlone);
                for (const std::uint64_t part : {600ull, 5000ull, 40000ull}) {
                    SCOPED_TRACE(std::string(file.name) + " " + (end == "\n" ? "LF" : end == "\r" ? "CR" : "CRLF") +
                                 " windows of " + std::to_string(part) + (whole ? " whole" : ""));
                    FlatFileRunOptions options;
                    options.workers = 8;
                    options.partSize = part;
                    options.minimumPartSize = 1;
                    options.bytesPerWorker = 1; // a worker for each part of these small files
                    options.wholeEntries = whole;
                    workspace::SequenceBuffer last;
                    options.work = &last;
                    analysis::FlatFileRunReport report;
                    const std::string found = run({{"one.gz", path, -1}}, "gaattc", options, &report);
                    EXPECT_TRUE(report.ok()) << report.failure;
                    EXPECT_TRUE(found == expected) << found.size() << " vs " << expected.size();
                    if (!whole) {
                        EXPECT_EQ(last.sequence(), alone.entriesSearched > 0 ? lastAlone.sequence() : "");
                    }
                    EXPECT_EQ(report.entriesSearched, alone.entriesSearched);
                    EXPECT_EQ(report.entriesCut.at(0), alone.entriesCut);
                    EXPECT_EQ(report.cutEntryBases.at(0), alone.cutEntryBases);
                    EXPECT_EQ(report.bytesAfterEndMark.at(0), alone.bytesAfterEndMark);
                    EXPECT_EQ(report.bytesConsumed, file.file.size());
                    EXPECT_EQ(report.notes.at(0), "");
                    EXPECT_EQ(report.inputsSearched, 1u);
                    if ((std::string_view(file.name) == "blocks of 3000 bytes" ||
                         std::string_view(file.name) == "headers longer than 64 bytes") &&
                        part < 40000) {
                        EXPECT_GT(report.parts, 10u); // windows of a block or two have cuts of their own
                    }
                }
            }
        }
    }
}

// Whatever is doubtful in a BGZF file searched in parts (a block that does not
// inflate, damage, data after the blocks, a missing end-of-file block, other
// gzip members) ends as the one-stream search of it ends: the same results
// before the same message or note, and nothing of a later file.
TEST_F(FlatFileRunTest, DoubtsInABgzfFileInPartsEndAsOnOneThread)
{
    std::mt19937 random(12);
    const std::string text = mixedFlatFile(random, 200, "\n");
    const std::string blocks = testsupport::bgzf(text, 4000);
    const std::string endBlock = testsupport::bgzf("");
    const std::string withoutEnd = blocks.substr(0, blocks.size() - endBlock.size());
    const std::vector<std::size_t> starts = bgzfBlockStarts(blocks);
    ASSERT_GT(starts.size(), 40u);
    const std::size_t middle = starts[starts.size() / 2];
    const std::size_t middleEnd = starts[starts.size() / 2 + 1];
    const auto changed = [&](std::size_t at, char bits) {
        std::string file = blocks;
        file[at] = static_cast<char>(file[at] ^ bits);
        return file;
    };
    const std::string tail = text.substr(starts.size() / 2 * 4000);
    const struct {
        const char* name;
        std::string file;
    } rows[] = {
        {"no end-of-file block", withoutEnd},
        {"zero bytes after the last block", blocks + std::string(300, '\0')},
        {"text after the last block", blocks + "LOCUS"},
        {"an ordinary member after the blocks",
         withoutEnd.substr(0, middle) + testsupport::gzipMember(tail, "x") + endBlock},
        {"a member with a name among the blocks",
         blocks.substr(0, middle) + testsupport::gzipMember(tail.substr(0, 4000), "x") + blocks.substr(middleEnd)},
        {"a block size one off", changed(middle + 16, 0x01)},
        {"a member like a block, of more than 64 KiB of text, among the blocks",
         [&] {
             const std::string big = testsupport::bgzf(tail.substr(0, 100000), 100000);
             return blocks.substr(0, middle) + big.substr(0, big.size() - endBlock.size()) + blocks.substr(middle);
         }()},
        {"cut inside a block", blocks.substr(0, middle + 100)},
        {"cut inside a block's header", blocks.substr(0, middle + 14)},
        {"a wrong checksum in a middle part", changed(middleEnd - 7, 0x10)},
        {"a wrong size in a trailer", changed(middleEnd - 3, 0x01)},
        {"broken deflate data in a middle part", changed(middle + 18, static_cast<char>(0xff))},
        {"a block size beyond the end of the file", changed(starts[starts.size() - 2] + 17, 0x10)},
    };
    std::mt19937 other(13);
    const std::string after = write("after", mixedFlatFile(other, 5, "\n"));
    for (const auto& row : rows) {
        const std::string path = write("f.gz", row.file);
        analysis::FlatFileRunReport alone;
        FlatFileRunOptions one;
        one.workers = 1;
        const std::vector<FlatFileInput> inputs = {{"f.gz", path, -1}, {"after", after, -1}};
        const std::string expected = run(inputs, "gaattc", one, &alone);
        for (const std::uint64_t part : {600ull, 9000ull}) {
            SCOPED_TRACE(std::string(row.name) + ", windows of " + std::to_string(part));
            FlatFileRunOptions options;
            options.workers = 6;
            options.partSize = part;
            options.minimumPartSize = 1;
            options.bytesPerWorker = 1; // a worker for each part of these small files
            analysis::FlatFileRunReport report;
            const std::string found = run(inputs, "gaattc", options, &report);
            EXPECT_TRUE(found == expected) << found.size() << " vs " << expected.size();
            EXPECT_EQ(report.end, alone.end);
            EXPECT_EQ(report.failure, alone.failure);
            EXPECT_EQ(report.notes, alone.notes);
            if (alone.ok()) {
                EXPECT_EQ(report.entriesSearched, alone.entriesSearched);
            }
            EXPECT_EQ(report.inputsSearched, alone.inputsSearched);
            EXPECT_EQ(report.bytesConsumed, alone.bytesConsumed);
        }
    }
}

TEST_F(FlatFileRunTest, AFileThatCannotBeReadEndsTheSearchThere)
{
    std::mt19937 random(4);
    const std::string first = mixedFlatFile(random, 10, "\r\n");
    const std::string second = mixedFlatFile(random, 10, "\r\n");
    const std::string good = write("good", first);
    const std::string after = write("after", second);
    const std::string member = testsupport::gzipMember(second);
    const struct {
        const char* name;
        FlatFileInput bad;
        std::string message;
    } rows[] = {
        {"missing", {"missing.gb", (dir.path() / "missing.gb").string(), -1},
         "Cannot read missing.gb: No such file or directory"},
        {"directory", {"adir", dir.path().string(), -1}, "Cannot read adir: Is a directory"},
        {"truncated gzip", {"cut.gz", write("cut.gz", member.substr(0, member.size() / 2)), -1},
         "cut.gz is damaged: unexpected end of the compressed data"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const unsigned workers : {1u, 4u}) {
            FlatFileRunOptions options;
            options.workers = workers;
            analysis::FlatFileRunReport report;
            const std::string found =
                run({{"good", good, -1}, row.bad, {"after", after, -1}}, "gaattc", options, &report);
            EXPECT_EQ(report.end, FlatFileSearchEnd::readFailed);
            EXPECT_EQ(report.failure, row.message);
            // What came before the failure, and from a damaged file what could be read.
            EXPECT_TRUE(found.starts_with(searchedAlone(first, "gaattc")));
            EXPECT_FALSE(found.find(searchedAlone(second, "gaattc")) != std::string::npos &&
                         std::string_view(row.name) != "truncated gzip");
        }
    }
}

TEST_F(FlatFileRunTest, ProgressCountsTheFilesBytesAndCanCancel)
{
    std::mt19937 random(5);
    const std::string text = mixedFlatFile(random, 400, "\r\n");
    const std::string member = testsupport::gzipMember(text);
    const std::string path = write("big.gz", member);
    std::uint64_t lastDone = 0;
    std::uint64_t lastTotal = 0;
    FlatFileRunOptions options;
    options.workers = 2;
    options.progressEvery = std::chrono::milliseconds(0);
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_LE(done, total);
        lastDone = done;
        lastTotal = total;
        return true;
    };
    analysis::FlatFileRunReport report;
    EXPECT_TRUE(run({{"big.gz", path, -1}}, "gaattc", options, &report) == searchedAlone(text, "gaattc"));
    EXPECT_EQ(lastTotal, member.size()); // compressed bytes, so the count reaches the whole
    EXPECT_EQ(report.bytesConsumed, member.size());

    options.progress = [](std::uint64_t, std::uint64_t) { return false; };
    run({{"big.gz", path, -1}}, "gaattc", options, &report);
    EXPECT_EQ(report.end, FlatFileSearchEnd::cancelled);
}

// Output that holds its first write until every byte of the pipes is read,
// so that results are still to be written once all is read.
class HeldOutput final : public std::stringbuf {
public:
    explicit HeldOutput(std::vector<int> pipes) : pipes_(std::move(pipes)) {}

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        for (int waited = 0; held_ && waited < 20000 && unread() > 0; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        held_ = false;
        return std::stringbuf::xsputn(s, n);
    }

private:
    int unread() const
    {
        int total = 0;
        for (const int fd : pipes_) {
            int left = 0;
            total += ::ioctl(fd, FIONREAD, &left) == 0 ? left : 1;
        }
        return total;
    }

    std::vector<int> pipes_;
    bool held_ = true;
};

TEST_F(FlatFileRunTest, OnceAllIsReadTheProgressSaysResultsAreBeingWritten)
{
    std::mt19937 random(8);
    std::vector<FlatFileInput> inputs;
    std::vector<int> readEnds;
    std::string expected;
    std::uint64_t total = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string text = mixedFlatFile(random, 12, "\n");
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ASSERT_LT(text.size(), 60000u); // the pipe holds it all
        ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(ends[1]);
        inputs.push_back({"pipe " + std::to_string(i), "", ends[0]});
        readEnds.push_back(ends[0]);
        expected += searchedAlone(text, "gaattc");
        total += text.size();
    }
    FlatFileRunOptions options;
    options.workers = 3;
    options.totalBytes = total;
    options.progressEvery = std::chrono::milliseconds(0);
    int writingCalls = 0;
    std::uint64_t lastDone = 0;
    int wholeCalls = 0;
    options.progress = [&](std::uint64_t done, std::uint64_t) {
        lastDone = done;
        wholeCalls += done == total ? 1 : 0;
        return true;
    };
    options.writing = [&] { return ++writingCalls > 0; };
    HeldOutput held(readEnds);
    std::ostream out(&held);
    const analysis::FlatFileRunReport report = analysis::runFlatFileSearch(inputs, "gaattc", out, options);
    EXPECT_EQ(report.end, FlatFileSearchEnd::completed);
    EXPECT_TRUE(held.str() == expected);
    EXPECT_GT(writingCalls, 0);
    // The whole is said once: at the end, with everything written.
    EXPECT_EQ(lastDone, total);
    EXPECT_EQ(wholeCalls, 1);
    for (const int fd : readEnds) {
        ::close(fd);
    }
}

TEST_F(FlatFileRunTest, StandardInputAndAnOpenDescriptor)
{
    std::mt19937 random(6);
    const std::string text = mixedFlatFile(random, 30, "\n");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string member = testsupport::gzipMember(text);
    ASSERT_EQ(::write(ends[1], member.data(), member.size()), static_cast<ssize_t>(member.size()));
    ::close(ends[1]);
    const std::string path = write("plain", text);
    const int fd = ::open(path.c_str(), O_RDONLY);
    FlatFileRunOptions options;
    options.partSize = 500;
    const std::string found = run({{"standard input", "", ends[0]}, {"plain", "", fd}}, "gaattc", options);
    EXPECT_TRUE(found == searchedAlone(text, "gaattc") + searchedAlone(text, "gaattc"));
    EXPECT_GE(::fcntl(fd, F_GETFD), 0); // left open for its owner
    ::close(fd);
    ::close(ends[0]);
}

} // namespace
