#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "io/LineKernels.h"
#include "io/LineKernelsAvx2.h"
#include "tests/support/ReferenceModels.h"

namespace {

using testsupport::referenceGeneLetter;

// The bytes that the kernels tell apart (the sequence letters and the IUPAC
// ambiguity letters), and a few they must not confuse with them: the letters
// around them that are no code, and bytes that differ from one in a bit.
constexpr char interestingBytes[] =
    "acgtuACGTUnNbBdDhHkKmMrRsSvVwWyYeEfFiIjJlLoOpPqQxXzZ`{@[ 19/\r\n\x1a\x00\x80\xe1\xc3\x41\x61\x63\x23\x43\xce\xee";
const std::string interesting(interestingBytes, sizeof interestingBytes - 1);

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

std::string noisyText(std::mt19937& random, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += random() % 4 == 0 ? static_cast<char>(random() % 256) : interesting[random() % interesting.size()];
    }
    return text;
}

TEST(LineKernels, LineStopsAndLetterMasksAgreeWithThePlainRules)
{
    std::mt19937 random(3);
    for (int round = 0; round < 2000; ++round) {
        const std::string text = noisyText(random, random() % 100) + std::string(64, 'a');
        const std::size_t length = text.size() - 64;
        const char* stop = io::findLineStop(text.data(), text.data() + length);
        std::size_t expected = 0;
        while (expected < length && !isLineEnd(text[expected]) && text[expected] != '\x1a') {
            ++expected;
        }
        ASSERT_EQ(static_cast<std::size_t>(stop - text.data()), expected);
#if defined(HELIX_SIMD_SSE2)
        const std::size_t maskLength = std::min<std::size_t>(length, 64);
        std::uint64_t letters = 0;
        for (std::size_t i = 0; i < maskLength; ++i) {
            letters |= static_cast<std::uint64_t>(referenceGeneLetter(text[i]) != 0) << i;
        }
        ASSERT_EQ(io::letterMask(text.data(), maskLength), letters) << "round " << round;
#endif
    }
}

// Line ends, and the line starts that begin with one of three bytes, forward
// and backward, as a byte-by-byte walk finds them.
TEST(LineKernels, LineEndsAndMarkedLineStartsAgreeWithThePlainRules)
{
    std::mt19937 random(11);
    constexpr char firsts[3] = {'L', 'O', '/'};
    const auto marked = [&](const std::string& text, std::size_t q) {
        return (text[q - 1] == '\r' || text[q - 1] == '\n') &&
               (text[q] == 'L' || text[q] == 'O' || text[q] == '/');
    };
    for (int round = 0; round < 3000; ++round) {
        std::string text = noisyText(random, 1 + random() % 120);
        for (int i = 0; i < 3; ++i) {
            text[random() % text.size()] = "LO/"[random() % 3];
        }
        const char* begin = text.data();
        const char* end = begin + text.size();
        std::size_t lineEnd = 0;
        while (lineEnd < text.size() && !isLineEnd(text[lineEnd])) {
            ++lineEnd;
        }
        ASSERT_EQ(static_cast<std::size_t>(io::findLineEnd(begin, end) - begin), lineEnd);
        std::size_t first = 1;
        while (first < text.size() && !marked(text, first)) {
            ++first;
        }
        ASSERT_EQ(static_cast<std::size_t>(io::findLineStartOf(begin + 1, end, firsts) - begin), first);
        std::size_t last = text.size();
        while (last > 1 && !marked(text, last - 1)) {
            --last;
        }
        const char* found = io::findLastLineStartOf(begin + 1, end, firsts);
        ASSERT_EQ(found == nullptr ? 0 : static_cast<std::size_t>(found - begin) + 1, last == 1 ? 0 : last) << round;
    }
}

// Lines of sequence-like bytes: letters, digits, NUL, blanks and tabs inside
// and at the ends of lines, bytes above 127, now and then a stop byte.
std::string sequenceLines(std::mt19937& random)
{
    static constexpr char bytes[] = "acgtnACGTN-\0\0 \t\v\f09\x80\xff";
    const char* ends[] = {"\n", "\r\n", "\r"};
    std::string text;
    for (int lines = 1 + static_cast<int>(random() % 12); lines > 0; --lines) {
        for (auto length = random() % 90; length > 0; --length) {
            text += bytes[random() % (sizeof bytes - 1)];
        }
        if (random() % 4 == 0) {
            text.append(1 + random() % 3, " \t"[random() % 2]);
        }
        if (random() % 30 == 0) {
            text += ">;L/\x1a"[random() % 5];
        }
        text += ends[random() % 3];
    }
    return text;
}

// What takeSequenceLineBytes may have taken, by the plain rule: whole lines,
// none holding a stop byte. Returns their kept bytes, or "(not whole lines)"
// when they break the rule.
std::string keptOfLines(std::string_view taken, const io::SequenceLineRule& rule)
{
    const std::string wrong = "(not whole lines)";
    std::string kept;
    std::string line;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const char c = taken[i];
        if (c == rule.stops[0] || c == rule.stops[1] || c == '\x1a') {
            return wrong;
        }
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        if (c == '\r' && i + 1 < taken.size() && taken[i + 1] == '\n') {
            ++i;
        }
        const auto isBlank = [](char b) { return b == ' ' || b == '\t' || b == '\v' || b == '\f'; };
        while (!rule.numbered && !line.empty() && isBlank(line.back())) {
            line.pop_back(); // the blanks that end a line are no positions
        }
        for (const char b : line) {
            const bool blank = isBlank(b);
            if (rule.numbered && (blank || (b >= '0' && b <= '9'))) {
                continue;
            }
            kept += blank ? ' ' : b >= 'A' && b <= 'Z' ? static_cast<char>(b | 0x20) : b;
        }
        line.clear();
    }
    return line.empty() ? kept : wrong;
}

// Both forms of the loop take only whole lines that fit the rule and keep
// their bytes as the rule says: NUL kept, blanks inside a FASTA line kept as
// blanks and those that end it left out, those of numbered lines and the
// digits left out.
TEST(LineKernels, SequenceLinesAreTakenByThePlainRule)
{
    std::mt19937 random(21);
    std::size_t takenInAll[2] = {0, 0};
    for (int round = 0; round < 4000; ++round) {
        const std::string text = sequenceLines(random);
        const io::SequenceLineRule rule = random() % 2 == 0 ? io::SequenceLineRule{false, {'>', ';'}}
                                                            : io::SequenceLineRule{true, {'L', '/'}};
        const std::size_t size = text.size() - random() % std::min<std::size_t>(text.size(), 8);
        const std::size_t room = 1 + random() % 400;
        for (int form = 0; form < 2; ++form) {
            if (form == 1 && !util::avx2Available()) {
                continue;
            }
            std::vector<char> out(room + 64);
            const char* p = text.data();
#if defined(HELIX_SIMD_AVX2_DISPATCH)
            const std::size_t stored =
                form == 0 ? io::takeSequenceLineBytesPortable(p, text.data() + size, out.data(), room, rule)
                          : io::avx2::takeSequenceLineBytes(p, text.data() + size, out.data(), room, rule);
#else
            const std::size_t stored = io::takeSequenceLineBytesPortable(p, text.data() + size, out.data(), room, rule);
#endif
            const std::string_view taken(text.data(), static_cast<std::size_t>(p - text.data()));
            ASSERT_EQ(std::string(out.data(), stored), keptOfLines(taken, rule)) << "round " << round << ", form " << form;
            takenInAll[form] += taken.size();
        }
    }
    EXPECT_GT(takenInAll[0], 100000U); // the loops do take lines, not only stay put
    EXPECT_TRUE(takenInAll[1] > 50000U || !util::avx2Available());
}

#if defined(HELIX_SIMD_AVX2_DISPATCH)
// A numbered sequence line "        1 acgtacgtac ... acgtacgtac" with its line end.
std::string numberedLine(std::mt19937& random)
{
    std::string line = "      " + std::to_string(1000 + random() % 9000) + " ";
    for (int group = 0; group < 6; ++group) {
        for (int i = 0; i < 10; ++i) {
            line += "acgtuACGTUnNrRyYbdhkmsvw"[random() % 24];
        }
        if (group < 5) {
            line += ' ';
        }
    }
    static const char* const ends[] = {"\n", "\r\n", "\r"};
    return line + ends[random() % 3];
}

// What takeNumberedLetterLines must take from `at`: the letters of one line of
// the numbered shape, or nothing.
bool referenceNumberedLine(const char* at, std::ptrdiff_t room, std::string& letters)
{
    if (room < io::avx2::numberedLineRoom || !isLineEnd(at[75]) || (at[0] == '/' && at[1] == '/')) {
        return false;
    }
    std::string taken;
    for (int i = 0; i < 75; ++i) {
        const bool letterPlace = i >= 10 && (i - 10) % 11 != 10;
        const char c = at[i];
        if (letterPlace != (referenceGeneLetter(c) != 0) || isLineEnd(c) || c == '\x1a') {
            return false;
        }
        if (letterPlace) {
            taken += referenceGeneLetter(c);
        }
    }
    letters += taken;
    return true;
}

TEST(LineKernels, Avx2NumberedLinesAreTakenExactly)
{
    if (!util::avx2Available()) {
        GTEST_SKIP() << "this processor has no AVX2";
    }
    std::mt19937 random(9);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int lines = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < lines; ++i) {
            text += numberedLine(random);
        }
        // A few bytes changed anywhere, mostly to bytes that break the shape.
        for (int flips = static_cast<int>(random() % 3); flips > 0; --flips) {
            text[random() % text.size()] = interesting[random() % interesting.size()];
        }
        const std::size_t size = text.size() - random() % 40;
        text.resize(size);
        text += std::string(io::avx2::loadOverrun + 16, 'a'); // readable, not part of the text
        const char* const end = text.data() + size;

        std::string expected;
        const char* at = text.data();
        std::size_t expectedLines = 0;
        const std::size_t maxLines = random() % 8;
        while (expectedLines < maxLines && referenceNumberedLine(at, end - at, expected)) {
            at += 76 + (at[75] == '\r' && at[76] == '\n');
            ++expectedLines;
        }
        std::string out(8 * 60 + 16, '.');
        const char* p = text.data();
        const std::size_t taken = io::avx2::takeNumberedLetterLines(p, end, out.data(), maxLines);
        ASSERT_EQ(taken, expectedLines) << "round " << round;
        ASSERT_EQ(p, at) << "round " << round;
        ASSERT_EQ(out.substr(0, 60 * taken), expected) << "round " << round;
    }
}

// Lines of random text beginning with one of `starts` or with nothing, each
// ended by an LF, a CR LF or a CR, and the loads' overrun of LFs behind them;
// `size` is the length without that overrun.
std::string randomLines(std::mt19937& random, std::size_t& size)
{
    static const std::string starts[] = {"", "OR", "ORIGIN", "ORIGI", "/", "//", " ORIGIN", "O",
                                         "LO", "LOCUS", "LOCUS       ", " LOCUS       "};
    std::string text;
    while (text.size() < 400) {
        std::string line = starts[random() % std::size(starts)];
        line += noisyText(random, random() % 120);
        for (char& c : line) {
            if (isLineEnd(c) || (c == '\x1a' && random() % 8 != 0)) {
                c = 'x';
            }
        }
        static const char* const ends[] = {"\n", "\r\n", "\r"};
        text += line + ends[random() % 3];
    }
    size = text.size();
    text += std::string(io::avx2::loadOverrun + 1, '\n');
    return text;
}

// What a skip over [begin, end) must give: `r` a line start at or after
// `begin`, and no line before it holds a Ctrl-Z or begins with a prefix.
void expectOnlyLinesWithout(const char* begin, const char* end, const char* r,
                            const std::vector<std::string>& prefixes, int round)
{
    ASSERT_GE(r, begin);
    ASSERT_LT(r, end);
    if (r == begin) {
        return;
    }
    // A line start after the first line, with only lines without the prefix before it.
    ASSERT_TRUE(r[-1] == '\n' || (r[-1] == '\r' && r[0] != '\n')) << "round " << round;
    for (const char* at = begin; at < r; ++at) {
        ASSERT_NE(*at, '\x1a') << "round " << round;
        const bool lineStart = at == begin || at[-1] == '\n' || (at[-1] == '\r' && at[0] != '\n');
        for (const std::string& prefix : prefixes) {
            if (lineStart) {
                ASSERT_NE(std::string_view(at, prefix.size()), prefix) << "round " << round;
            }
        }
    }
}

TEST(LineKernels, Avx2SkipPassesOnlyLinesWithoutThePrefix)
{
    if (!util::avx2Available()) {
        GTEST_SKIP() << "this processor has no AVX2";
    }
    std::mt19937 random(4);
    for (int round = 0; round < 3000; ++round) {
        std::size_t size = 0;
        const std::string text = randomLines(random, size);
        const bool longPrefix = random() % 2 == 0;
        const std::string prefix = longPrefix ? "ORIGIN" : "//";
        const char* const begin = text.data();
        const char* const r = io::avx2::skipLinesWithoutPrefix(begin, begin + size, prefix.data(), prefix.size());
        expectOnlyLinesWithout(begin, begin + size, r, {prefix}, round);
    }
}

// The skip of the flat-file entry reader's header lines: up to ORIGIN, "//" or
// the next LOCUS line, whichever comes first.
TEST(LineKernels, Avx2SkipOfThreePrefixesPassesOnlyLinesWithoutAnyOfThem)
{
    if (!util::avx2Available()) {
        GTEST_SKIP() << "this processor has no AVX2";
    }
    std::mt19937 random(5);
    const std::vector<std::string> prefixes = {"ORIGIN", "//", "LOCUS       "};
    const io::avx2::LinePrefix asGiven[3] = {
        {prefixes[0].data(), prefixes[0].size()}, {prefixes[1].data(), prefixes[1].size()},
        {prefixes[2].data(), prefixes[2].size()}};
    std::size_t stoppedBeforeLine = 0;
    for (int round = 0; round < 3000; ++round) {
        std::size_t size = 0;
        const std::string text = randomLines(random, size);
        const char* const begin = text.data();
        const char* const r = io::avx2::skipLinesWithoutPrefixes(begin, begin + size, asGiven);
        expectOnlyLinesWithout(begin, begin + size, r, prefixes, round);
        stoppedBeforeLine += r != begin ? 1 : 0;
    }
    EXPECT_GT(stoppedBeforeLine, 1000U); // the skip does pass lines, not only stay put
}
#endif

} // namespace
