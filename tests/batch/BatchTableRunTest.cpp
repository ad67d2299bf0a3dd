// The tables' engine over windows of records: whatever the size of the
// windows, the read blocks and the number of threads, every table gives the
// same bytes, with hits and regions across window edges on both strands, and
// records far longer than a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/EnzymeTable.h"
#include "analysis/RestrictionMap.h"
#include "analysis/SequenceSearch.h"
#include "batch/BatchCommandLine.h"
#include "batch/BatchSubcommands.h"
#include "batch/BatchTables.h"
#include "genefiles/SequenceRecords.h"
#include "io/ByteSource.h"
#include "io/FileDescriptor.h"
#include "tests/support/TemporaryDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Texts in memory, each read as a file of records.
class MemoryRecords final : public batch::TableRecordSource {
public:
    // The texts are kept by reference, not copied, so the vector handed in must outlive this
    // object. A small block size makes the reader's block edges fall inside headers and sequence
    // lines.
    MemoryRecords(const std::vector<std::string>& texts, std::size_t blockSize) : texts_(texts), blockSize_(blockSize) {}

    genefiles::SequenceRecordReader* nextInput() override
    {
        // The reader was built on *source_, so it goes before line `source_ = ...` replaces that
        // source. The pointer returned below stays owned by this object and is good only until the
        // next call, which destroys the reader; nullptr tells that no text is left.
        reader_.reset();
        if (next_ >= texts_.size()) {
            return nullptr;
        }
        source_ = io::memorySource(texts_[next_++]);
        reader_ = std::make_unique<genefiles::SequenceRecordReader>(*source_, std::nullopt, "plain", blockSize_);
        return reader_.get();
    }
    // Only a failed read makes this false; whether the text held any record is ignored, as a text
    // without records is no error here.
    bool inputDone(genefiles::SequenceRecordReader& reader, bool) override { return !reader.failed(); }

private:
    const std::vector<std::string>& texts_;
    std::size_t blockSize_;
    std::size_t next_ = 0;
    // Declared before the reader, so that it is destroyed after it: members go in reverse order,
    // and the reader holds a reference to the source.
    std::unique_ptr<io::ByteSource> source_;
    std::unique_ptr<genefiles::SequenceRecordReader> reader_;
};

// Parses the words as the tool's command line would be, then sets the thread count directly. The
// "x" that ends each argument list stands where the input file goes; the rows come from the record
// source that the callers hand to writeTableRows.
batch::BatchRequest requestOf(const std::vector<std::string_view>& args, unsigned jobs)
{
    const batch::ParsedCommandLine parsed = batch::parseCommandLine(args);
    // This check does not end the function: a command line that fails to parse is reported with
    // its text, and the request is returned all the same.
    EXPECT_EQ(parsed.action, batch::ParsedCommandLine::Action::Run) << parsed.text;
    batch::BatchRequest request = parsed.request;
    request.jobs = jobs;
    return request;
}

// Runs one table over texts in memory and returns its bytes. `window` goes to the table engine and
// `blockSize`, 1 MiB unless given, to the record reader, so the two kinds of edge can be moved
// apart from each other.
std::string tableRows(const std::vector<std::string_view>& args, const std::vector<std::string>& texts,
                      std::size_t window, unsigned jobs, std::size_t blockSize = std::size_t{1} << 20)
{
    const batch::BatchRequest request = requestOf(args, jobs);
    MemoryRecords records(texts, blockSize);
    std::ostringstream out;
    EXPECT_TRUE(batch::writeTableRows(request, records, out, window));
    return out.str();
}

// Files, each read whole or, with `partBytes`, offered in parts of that size
// read `readBlock` bytes at a time; how each input's reading ended goes to `log`.
class FileRecords final : public batch::TableRecordSource {
public:
    FileRecords(const std::vector<std::string>& paths, std::uint64_t partBytes, std::size_t readBlock, std::string& log)
        : paths_(paths), partBytes_(partBytes), readBlock_(readBlock), log_(log)
    {
    }

    genefiles::SequenceRecordReader* nextInput() override
    {
        // Torn down from the user to the used: the reader reads from the source, and the source
        // reads from the descriptor that file_ holds. Closing the file first would leave the other
        // two on a closed descriptor.
        reader_.reset();
        source_.reset();
        file_.reset();
        if (next_ >= paths_.size()) {
            return nullptr;
        }
        file_.reset(::open(paths_[next_++].c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_TRUE(file_.isOpen());
        source_ = io::descriptorSource(file_.get());
        reader_ = std::make_unique<genefiles::SequenceRecordReader>(*source_, std::nullopt, "plain", readBlock_);
        return reader_.get();
    }
    // Both ways of reading end in ended(): this one after a single reader, inputPartsDone() after
    // parts. Each writes the same log line from the same four facts, which lets the test compare
    // how the reading ended as well as the rows.
    bool inputDone(genefiles::SequenceRecordReader& reader, bool any) override
    {
        return ended(any, reader.stopped(), reader.failed(), reader.bytesAfterEndMark());
    }
    // Offers the current file for reading in parts, or nullopt to have it read by the one reader.
    // It looks at reader_ and file_, so it may be called only after nextInput() has returned a
    // reader. No parts are offered when partBytes_ is 0, when the layout is Text, or when the size
    // cannot be had.
    std::optional<batch::TableFileParts> inputParts() override
    {
        struct stat info {};
        if (partBytes_ == 0 || reader_->layout() == genefiles::RecordLayout::Text || ::fstat(file_.get(), &info) != 0) {
            return std::nullopt;
        }
        batch::TableFileParts parts;
        // The descriptor is lent, not given away: file_ still holds it and closes it at the next
        // nextInput().
        parts.fd = file_.get();
        parts.size = static_cast<std::uint64_t>(info.st_size);
        parts.layout = reader_->layout();
        parts.partBytes = partBytes_;
        parts.readBlock = readBlock_;
        return parts;
    }
    bool inputPartsDone(const batch::TablePartsEnd& end) override
    {
        return ended(end.anyRecord, end.stopped, end.failed != nullptr, end.bytesAfterEndMark);
    }

private:
    bool ended(bool any, bool stopped, bool failed, std::uint64_t afterMark)
    {
        // The line is written before the result is returned, so an input that stopped or failed
        // leaves its trace too. The bools print as 0 or 1, as in "records 1, stopped 0, failed 0,
        // after the mark 80".
        log_ += "records " + std::to_string(any) + ", stopped " + std::to_string(stopped) + ", failed " +
                std::to_string(failed) + ", after the mark " + std::to_string(afterMark) + "\n";
        return !stopped && !failed;
    }

    const std::vector<std::string>& paths_;
    std::uint64_t partBytes_;
    std::size_t readBlock_;
    std::string& log_;
    std::size_t next_ = 0;
    io::FileDescriptor file_;
    std::unique_ptr<io::ByteSource> source_;
    std::unique_ptr<genefiles::SequenceRecordReader> reader_;
};

// The rows of the files, then the log of how each was read.
std::string fileTableRows(const std::vector<std::string_view>& args, const std::vector<std::string>& paths,
                          unsigned jobs, std::uint64_t partBytes, std::size_t readBlock, std::size_t window)
{
    const batch::BatchRequest request = requestOf(args, jobs);
    std::string log;
    FileRecords records(paths, partBytes, readBlock, log);
    std::ostringstream out;
    EXPECT_TRUE(batch::writeTableRows(request, records, out, window));
    // One string holds rows and log, so a single comparison covers both; the "--" line keeps the
    // end of the rows apart from the log's start.
    return out.str() + "--\n" + log;
}

// Records of many lengths and line layouts, with the patterns below planted
// often, n runs, gaps and other IUPAC letters, NUL, capitals, blanks and tabs
// within lines and at their ends.
std::string recordsText(std::mt19937& random, bool genBank, const std::string& lineEnd)
{
    // A length of 0 gives a record without bases, 63 to 65 lie on both sides of a power of two,
    // and 9000 is more than twice the largest of the small windows (4096), so its rows must be
    // joined across several windows.
    const std::vector<std::size_t> lengths = {0, 1, 5, 63, 64, 65, 700, 3000, 9000};
    const std::vector<std::string> planted = {"gaattc", "ggatg", "catcc", "gcggccgc", "atgaaa", "tag", "ggcc"};
    std::string text;
    int record = 0;
    for (const std::size_t length : lengths) {
        std::string bases;
        while (bases.size() < length) {
            // Of the 40 values, 0 to 3 plant a pattern (one draw in ten), 4 adds a run of 1 to 20
            // n, 5 and 6 add characters that are no plain base, and the other 33 add one base. The
            // string drawn from there holds each of a, c, g and t three times, so they are equally
            // likely.
            const auto pick = random() % 40;
            if (pick < 4) {
                bases += planted[random() % planted.size()];
            } else if (pick == 4) {
                bases.append(1 + random() % 20, 'n');
            } else if (pick == 5) {
                bases += "-ry";
            } else if (pick == 6) {
                // The count is needed because the text starts with a NUL, at which a constructor
                // without it would stop and give an empty string. Six takes in the literal's
                // closing NUL as well.
                bases += std::string("\0a \tc", 6); // NUL, and blanks that are positions within a FASTA line
            } else {
                bases += "acgtgcgcatat"[random() % 12];
            }
        }
        // The last piece added may overshoot, by up to 19 characters for an n run, so the surplus
        // is cut off and the LOCUS line's length holds.
        bases.resize(length);
        const std::string id = "r" + std::to_string(record++);
        if (genBank) {
            text += "LOCUS       " + id + " " + std::to_string(length) + " bp\n" + "DEFINITION  x.\nORIGIN\n";
            for (std::size_t at = 0; at < bases.size(); at += 60) {
                std::string line = std::to_string(at + 1);
                // Right-aligns the position in nine columns: "61" gets seven blanks before it. The
                // min keeps the unsigned subtraction from wrapping round should a number be longer
                // than nine digits.
                line.insert(0, 9 - std::min<std::size_t>(line.size(), 9), ' ');
                for (std::size_t group = at; group < std::min(bases.size(), at + 60); group += 10) {
                    line += " " + bases.substr(group, 10);
                }
                text += line + lineEnd;
            }
            text += "//" + lineEnd;
            continue;
        }
        text += ">" + id + " some description" + lineEnd;
        // A width of 1 puts every base on its own line, and 100000 puts even the longest record on
        // a single line.
        const std::size_t width = std::vector<std::size_t>{60, 61, 80, 1, 7, 100000}[random() % 6];
        for (std::size_t at = 0; at < bases.size(); at += width) {
            std::string line = bases.substr(at, width);
            if (random() % 5 == 0) {
                // Capitalises the first character only if it is at or above 'a': g (103) gives 71,
                // not below 'A', so the case bit is cleared and G results. A gap (45) gives 13 and
                // is left alone, as are NUL, blank and tab, which clearing that bit could change.
                line[0] = static_cast<char>(line[0] - 'a' + 'A' < 'A' ? line[0] : line[0] & ~0x20);
            }
            if (random() % 7 == 0) {
                line += " \t";
            }
            text += line + lineEnd;
        }
    }
    return text;
}

// Gives each test the same four texts: FASTA with LF, GenBank with CR LF sequence lines, FASTA
// with CR LF, and FASTA in u.
class BatchTableRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed seed makes every run see the same records. The one generator is passed on from
        // call to call, and a braced list is evaluated left to right, so adding or moving a call
        // changes all the texts after it.
        std::mt19937 random(2024);
        texts_ = {recordsText(random, false, "\n"), recordsText(random, true, "\r\n"), recordsText(random, false, "\r\n")};
        // Records in u, whose other strand is written in u.
        std::string rna = recordsText(random, false, "\n");
        // This runs over the header lines too, but the ids, r0 to r8, hold no t and stay as they
        // are.
        std::replace(rna.begin(), rna.end(), 't', 'u');
        texts_.push_back(rna);
    }
    std::vector<std::string> texts_;
};

TEST_F(BatchTableRun, EveryTableGivesTheSameBytesForEveryWindowAndThreadCount)
{
    const std::vector<std::vector<std::string_view>> runs = {
        {"search", "--format", "tsv", "--strand", "both", "gaattc", "x"},
        {"search", "--format", "bed", "--strand", "both", "ggatg", "x"},
        {"search", "--format", "tsv", "--strand", "reverse", "--iupac", "gcnnngc", "x"},
        {"search", "--format", "bed", "--strand", "both", "--iupac", "n", "x"},
        {"search", "--format", "tsv", "--strand", "both", "--mismatches", "2", "gaattcg", "x"},
        {"search", "--format", "tsv", "--strand", "reverse", "--iupac", "--mismatches", "1", "ggnnngc", "x"},
        {"rich", "--format", "tsv", "gc", "20", "60", "x"},
        {"rich", "--format", "bed", "at", "3", "40", "x"},
        {"sites", "--format", "tsv", "x"},
        {"sites", "--format", "bed", "x"},
        {"translate", "--format", "tsv", "x"},
        {"translate", "--format", "tsv", "--table", "2", "--start", "AUA", "x"},
        {"translate", "--format", "tsv", "--strand", "both", "--start-met", "--start", "GUG", "x"},
        {"translate", "--format", "tsv", "--strand", "reverse", "x"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(std::string(args[0]) + " " + std::string(args[2]) + " " + std::string(args[args.size() - 2]));
        // The reference: one thread and a window far longer than the longest record, so no record
        // is cut. It shows only that the engine agrees with itself; the next test checks search
        // and sites against the analysis functions.
        const std::string expected = tableRows(args, texts_, std::size_t{1} << 30, 1);
        ASSERT_GT(expected.size(), 1000u); // every table finds something here
        // Windows of 1 to 3 are shorter than the searched patterns, apart from the single n, so
        // hits there must be put together from several windows.
        for (const std::size_t window : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                         std::size_t{100}, std::size_t{4096}}) {
            for (const unsigned jobs : {1u, 3u, 8u}) {
                if (window < 3 && jobs == 8) {
                    continue;
                }
                SCOPED_TRACE("windows of " + std::to_string(window) + ", " + std::to_string(jobs) + " threads");
                // The == inside ASSERT_TRUE keeps a mismatch from printing two long tables.
                // Windows of 7 are read in blocks of 61 bytes, so that block edges and window
                // edges are both frequent in the same run.
                ASSERT_TRUE(tableRows(args, texts_, window, jobs, window == 7 ? 61 : std::size_t{1} << 20) == expected);
            }
        }
    }
}

TEST_F(BatchTableRun, SearchAndSitesAreWhatEachWholeRecordGives)
{
    // The rows as the whole records give them: the hits of both strands by
    // position ("+" first), and the sites by enzyme, then by position.
    std::string search;
    std::string sites;
    const analysis::EnzymeTable& table = analysis::enzymeTable();
    for (const std::string& text : texts_) {
        const auto source = io::memorySource(text);
        genefiles::SequenceRecordReader reader(*source, std::nullopt, "plain");
        genefiles::SequenceRecord record;
        while (reader.next(record)) {
            std::vector<int> forward;
            std::vector<int> reverse;
            analysis::findMatches(record.bases, "ggatg", forward);
            // The other strand of a record in u is read in u.
            const bool rna = record.bases.find('u') != std::string::npos;
            analysis::findMatches(record.bases, analysis::reverseComplement("ggatg", rna), reverse);
            std::size_t f = 0;
            std::size_t r = 0;
            // Merges two ascending lists. The reverse list's end is tested first, so neither list
            // is read past its end, and on equal positions `<=` takes the forward hit. Positions
            // count from 1: a hit of the five letters at 10 becomes 9 to 14 in BED.
            while (f < forward.size() || r < reverse.size()) {
                const bool plus = r == reverse.size() || (f < forward.size() && forward[f] <= reverse[r]);
                const int at = plus ? forward[f++] : reverse[r++];
                search += record.id + "\t" + std::to_string(at - 1) + "\t" + std::to_string(at + 4) + "\tggatg\t0\t" +
                          (plus ? "+" : "-") + "\n";
            }
            const analysis::CutPositionTable cuts =
                analysis::findAllCutPositions(record.bases, analysis::NonBases::PassNoLetter);
            for (std::size_t e = 0; e < table.size(); ++e) {
                for (const int cut : cuts[e]) {
                    // Goes back from the cut to the site's first base. A cut at 3 with an offset
                    // of 1 gives start 2, and six letters then give the BED range 1 to 7. cuts[e]
                    // belongs to table[e], so both must be indexed alike.
                    const int start = cut - table[e].cutOffset;
                    sites += record.id + "\t" + std::to_string(start - 1) + "\t" +
                             std::to_string(start + table[e].siteLength - 1) + "\t" +
                             std::string(table[e].label.substr(0, table[e].label.find(' '))) + "\t0\t+\n";
                }
            }
        }
    }
    for (const std::size_t window : {std::size_t{5}, std::size_t{1} << 20}) {
        EXPECT_TRUE(tableRows({"search", "--format", "bed", "--strand", "both", "ggatg", "x"}, texts_, window, 4) ==
                    search);
        EXPECT_TRUE(tableRows({"sites", "--format", "bed", "x"}, texts_, window, 4) == sites);
    }
}

// Texts whose lines are odd at a part's edge: a byte-order mark, a first
// record before any header, CR and CR LF line ends, ";" comments, ">" within
// a sequence line, empty headers and records of no bases; GenBank entries
// without ORIGIN (CONTIG), without "//", lines between entries and LOCUS-like
// lines that begin none; and a Ctrl-Z that ends a text before its end.
std::vector<std::string> oddTexts()
{
    // The seven patterns that recordsText plants, end to end in the same order: 37 bases, so every
    // record carrying them gives rows.
    const std::string bases = "gaattcggatgcatccgcggccgcatgaaatagggcc";
    std::string fasta = "\xEF\xBB\xBF" + bases + " first line, read as the header\r" + bases + "\r\r";
    for (int i = 0; i < 6; ++i) {
        fasta += ">" + std::to_string(i) + " t\r\n" + bases + "\r\n;" + bases + "\r\n" + bases.substr(0, 7) + ">" +
                 bases + "\r\n>\r\n>\n\n>" + bases + "\n" + bases + " \t\n \t\n" + bases + "\r";
    }
    std::string genBank = "RELEASE HEADER\nLOCUS\n";
    for (int i = 0; i < 5; ++i) {
        const std::string id = "e" + std::to_string(i);
        genBank += "LOCUS       " + id + "a 40 bp\r\nCONTIG      join(x)\r\n//\r\nbetween entries\r\nLOCUSX\r\n";
        genBank += "LOCUS       " + id + "b 40 bp\nORIGIN\n        1 " + bases + "\nLOCUSLINE " + bases + "\n";
        genBank += "LOCUS\t" + id + "c\rDEFINITION  x.\rORIGIN\r        1 " + bases + "\r       41 " + bases + "\r//\r";
    }
    // m2 keeps 46 bases before the Ctrl-Z. What follows, the rest of that line and the whole of
    // m3, is 80 bytes and must give no rows, only the count in the log.
    std::string marked = ">m1\n" + bases + "\n>m2\n" + bases + bases.substr(0, 9) + "\x1A" + bases + "\n>m3\n" + bases +
                         "\n";
    return {fasta, genBank, marked};
}

TEST_F(BatchTableRun, FilesReadInPartsGiveTheBytesOfOneReader)
{
    testsupport::TemporaryDirectory directory;
    std::vector<std::string> texts = oddTexts();
    // The odd texts stay in front: oddPaths is cut from the head of the paths by this count, and
    // texts[2] below must be the one with the Ctrl-Z.
    const std::size_t odd = texts.size();
    texts.insert(texts.end(), texts_.begin(), texts_.end());
    std::vector<std::string> paths;
    for (const std::string& text : texts) {
        paths.push_back(directory.file("records" + std::to_string(paths.size())));
        // Binary mode writes line ends, NUL and Ctrl-Z unchanged. The stream is a temporary,
        // closed at the end of this statement, so the file is complete before it is read.
        std::ofstream(paths.back(), std::ios::binary) << text;
    }
    const std::vector<std::string> oddPaths(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(odd));
    const std::vector<std::vector<std::string_view>> runs = {
        {"search", "--format", "tsv", "--strand", "both", "gaattc", "x"},
        {"search", "--format", "tsv", "--strand", "both", "--iupac", "n", "x"},
        {"rich", "--format", "tsv", "gc", "20", "60", "x"},
        {"sites", "--format", "bed", "x"},
        {"translate", "--format", "tsv", "--strand", "both", "x"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(std::string(args[0]) + " " + std::string(args[2]) + " " + std::string(args[args.size() - 2]));
        // A part size of 0 makes inputParts() return nullopt, so these two references come from
        // one reader per file, with one thread.
        const std::string expected = fileTableRows(args, paths, 1, 0, std::size_t{1} << 20, std::size_t{1} << 20);
        const std::string oddExpected = fileTableRows(args, oddPaths, 1, 0, std::size_t{1} << 20, std::size_t{1} << 20);
        ASSERT_GT(oddExpected.size(), 1000u);
        // Makes sure that the reference itself met the mark and counted the bytes after it;
        // otherwise equal logs would prove nothing about it.
        ASSERT_NE(expected.find("after the mark " + std::to_string(texts[2].size() - texts[2].find('\x1A') - 1)),
                  std::string::npos);
        // Parts of a byte or two put an edge at every kind of line boundary
        // of the odd texts; the larger ones cut the others too.
        for (const std::uint64_t partBytes : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{7}, std::uint64_t{300},
                                              std::uint64_t{5000}}) {
            for (const unsigned jobs : {1u, 3u, 8u}) {
                SCOPED_TRACE("parts of " + std::to_string(partBytes) + " bytes, " + std::to_string(jobs) + " threads");
                // Two of the part sizes shift another edge as well: parts of 300 bytes are read 61
                // at a time, so a part takes several reads, and parts of 7 go with windows of 5.
                const std::size_t readBlock = partBytes == 300 ? 61 : 4096;
                const std::size_t window = partBytes == 7 ? 5 : std::size_t{1} << 20;
                const bool tiny = partBytes < 10;
                ASSERT_TRUE(fileTableRows(args, tiny ? oddPaths : paths, jobs, partBytes, readBlock, window) ==
                            (tiny ? oddExpected : expected));
            }
        }
    }
}

} // namespace
