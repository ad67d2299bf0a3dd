#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "analysis/FlatFileParts.h"
#include "io/FileDescriptor.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

struct Opened {
    testsupport::TemporaryDirectory dir{"helix-parts"};
    io::FileDescriptor fd;
    std::uint64_t size = 0;

    explicit Opened(const std::string& bytes) : size(bytes.size())
    {
        testsupport::writeBytes(dir.file("f.gb"), bytes);
        fd = io::FileDescriptor(::open(dir.file("f.gb").c_str(), O_RDONLY | O_CLOEXEC));
    }
};

std::string entry(const std::string& name, const std::string& end = "\n")
{
    return "LOCUS       " + name + end + "ORIGIN" + end + "        1 acgt" + end + "//" + end;
}

std::optional<std::uint64_t> cutIn(const std::string& bytes, std::uint64_t from)
{
    Opened file(bytes);
    const std::atomic<bool> stop{false};
    return analysis::findEntryCut(file.fd.get(), 0, from, file.size, file.size, stop);
}

// A cut stands at a LOCUS line after a "//" that ends an entry, for every line end.
TEST(FlatFileParts, CutsAtTheNextEntryAfterOneThatEnded)
{
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(::testing::PrintToString(end));
        const std::string first = entry("A", end);
        const std::string text = first + entry("B", end) + entry("C", end);
        EXPECT_EQ(cutIn(text, 0), first.size());
        EXPECT_EQ(cutIn(text, 1), first.size());            // from inside the first line
        EXPECT_EQ(cutIn(text, first.size()), 2 * first.size()); // at a LOCUS line, the next one
        EXPECT_EQ(cutIn(text, 2 * first.size() + 1), std::nullopt); // inside the last entry
    }
}

TEST(FlatFileParts, MakesNoCutWhereTheSearchMayStillLookForAnOrigin)
{
    // After an entry without ORIGIN the search skips on to the next ORIGIN,
    // over the "//": the LOCUS after it is no place to cut.
    const std::string noOrigin = "LOCUS       A\n//\n";
    EXPECT_EQ(cutIn(noOrigin + entry("B") + entry("C"), 0), noOrigin.size() + entry("B").size());
    // A LOCUS line in another layout (one blank) opens no entry of the flat-file search.
    const std::string oneBlank = entry("A") + "LOCUS B\nORIGIN\n//\n";
    EXPECT_EQ(cutIn(oneBlank + entry("C"), 0), oneBlank.size());
    // The marker before the first line looked at is found by walking back.
    const std::string text = entry("A") + entry("B");
    EXPECT_EQ(cutIn(text, entry("A").size() - 3), entry("A").size());
}

TEST(FlatFileParts, StopsLookingOnceStopped)
{
    const std::string text = entry("A") + entry("B");
    Opened file(text);
    const std::atomic<bool> stop{true};
    EXPECT_EQ(analysis::findEntryCut(file.fd.get(), 0, 0, file.size, file.size, stop), std::nullopt);
}

std::string readAll(io::ByteSource& source)
{
    std::string bytes;
    char block[7];
    for (std::ptrdiff_t got = 0; (got = source.read(block, sizeof block)) > 0;) {
        bytes.append(block, static_cast<std::size_t>(got));
    }
    return bytes;
}

// The parts, each read through its own source, join into the whole file,
// each starting where an entry does, whatever the window.
TEST(FlatFileParts, PartsJoinIntoTheWholeFile)
{
    std::string text = "release header\n";
    for (int i = 0; i < 40; ++i) {
        text += entry("E" + std::to_string(i));
    }
    Opened file(text);
    const std::atomic<bool> stop{false};
    for (const std::uint64_t step : {std::uint64_t{1}, std::uint64_t{50}, std::uint64_t{333}, file.size}) {
        SCOPED_TRACE(step);
        std::string joined;
        const std::uint64_t windows = (file.size + step - 1) / step;
        for (std::uint64_t w = 0; w < windows; ++w) {
            const analysis::PartPlan plan{file.fd.get(), 0, file.size, step, w, {}};
            const std::optional<std::uint64_t> start = analysis::partStart(plan, stop);
            if (!start) {
                continue;
            }
            EXPECT_EQ(*start, joined.size());
            if (w > 0) {
                EXPECT_EQ(text.substr(*start, 5), "LOCUS");
            }
            const auto source = analysis::partSource(plan, *start, stop);
            joined += readAll(*source);
            EXPECT_EQ(source->bytesConsumed(), joined.size() - *start);
        }
        EXPECT_EQ(joined, text);
    }
}

// A part of a file that is cut short while it is read fails, naming the
// reason, instead of ending early as if its entries ended there.
TEST(FlatFileParts, APartOfAFileThatShrankFails)
{
    std::string text;
    for (int i = 0; i < 400; ++i) {
        text += entry("E" + std::to_string(i));
    }
    Opened file(text);
    const std::atomic<bool> stop{false};
    const analysis::PartPlan plan{file.fd.get(), 0, file.size, 1000, 0, {}};
    const auto source = analysis::partSource(plan, 0, stop);
    std::string block(100, '\0');
    ASSERT_EQ(source->read(block.data(), block.size()), 100);
    ASSERT_EQ(::truncate(file.dir.file("f.gb").c_str(), 500), 0);
    std::ptrdiff_t got = 0;
    while ((got = source->read(block.data(), block.size())) > 0) {
    }
    EXPECT_LT(got, 0);
    EXPECT_EQ(io::sourceFailureMessage("f.gb", *source), "Cannot read f.gb: the file shrank while it was read");
}

// Parts that share what they learn of the windows, looked at in any order
// (as threads come to them), join into the whole file as parts that each look
// for themselves do: over entries that span many windows, every line end; and
// so do parts that search for their cuts in memory lent to them, still
// holding what an earlier search left there, in windows larger than a
// search's first read.
TEST(FlatFileParts, PartsSharingWhatTheyKnowJoinIntoTheWholeFile)
{
    std::mt19937 random(4);
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        std::string text = "release header" + end;
        for (int i = 0; i < 12; ++i) {
            const bool withOrigin = i % 5 != 3;
            text += "LOCUS       L" + std::to_string(i) + end + "FEATURES" + end;
            if (withOrigin) {
                text += "ORIGIN" + end;
            }
            const int lines = i % 3 == 0 ? 400 : 2;
            for (int l = 0; l < lines; ++l) {
                text += "        1 acgtacgtac gtLOacgt/a" + end;
            }
            text += "//" + end;
        }
        Opened file(text);
        const std::atomic<bool> stop{false};
        std::vector<char> lent(analysis::cutSearchBufferSize, 'L');
        for (const std::uint64_t step :
             {std::uint64_t{97}, std::uint64_t{1000}, std::uint64_t{4096}, std::uint64_t{20000}}) {
            SCOPED_TRACE(::testing::PrintToString(end) + " step " + std::to_string(step));
            const std::uint64_t windows = (file.size + step - 1) / step;
            // Alone, each part looking for itself.
            std::vector<std::optional<std::uint64_t>> alone(windows);
            for (std::uint64_t w = 0; w < windows; ++w) {
                alone[w] = analysis::partStart(analysis::PartPlan{file.fd.get(), 0, file.size, step, w, {}}, stop);
            }
            for (int order = 0; order < 3; ++order) {
                std::vector<std::uint64_t> visit(windows);
                std::iota(visit.begin(), visit.end(), 0);
                if (order == 1) {
                    std::reverse(visit.begin(), visit.end());
                } else if (order == 2) {
                    std::shuffle(visit.begin(), visit.end(), random);
                }
                const auto cuts = std::make_shared<analysis::WindowCuts>(windows);
                std::vector<std::string> parts(windows);
                const std::span<char> buffer = order == 2 ? std::span<char>(lent) : std::span<char>();
                for (const std::uint64_t w : visit) {
                    const analysis::PartPlan plan{file.fd.get(), 0, file.size, step, w, cuts};
                    const std::optional<std::uint64_t> start = analysis::partStart(plan, stop, buffer);
                    ASSERT_EQ(start, alone[w]) << "window " << w;
                    if (start) {
                        const auto source = analysis::partSource(plan, *start, stop, buffer);
                        parts[w] = readAll(*source);
                    }
                }
                std::string joined;
                for (const std::string& part : parts) {
                    joined += part;
                }
                EXPECT_TRUE(joined == text) << order;
            }
        }
    }
}

} // namespace
