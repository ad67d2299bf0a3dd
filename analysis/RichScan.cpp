#include "analysis/RichScan.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>
#include <ostream>
#include <string>

namespace analysis {

namespace {

constexpr std::string_view lineEnd = "\r\n";

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

void writeNumberLine(std::ostream& out, std::string_view prefix, int number)
{
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    out << prefix;
    out.write(digits, result.ptr - digits);
    out << lineEnd;
}

} // namespace

PromptNumber readPromptNumber(std::string_view text)
{
    // The cut looks at the 4th, then the 3rd, then the 2nd character, each time
    // of what is left, so the text ends before the first of them that is blank.
    for (std::size_t keep : {std::size_t{3}, std::size_t{2}, std::size_t{1}}) {
        if (text.size() > keep && text[keep] == ' ') {
            text = text.substr(0, keep);
        }
    }

    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == text.size()) {
        return {};
    }

    // The magnitude saturates just above the 16-bit range, so no length of digits can overflow.
    constexpr long long ceiling = 32769;
    long long magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0 || digit >= base) {
            return {};
        }
        magnitude = std::min(ceiling, magnitude * base + digit);
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()) {
        return {0, false};
    }
    return {static_cast<std::int16_t>(value), true};
}

std::string_view scanLimitProblem(ScanLimit limit, const PromptNumber& number)
{
    const bool length = limit == ScanLimit::MinimumLength;
    if (!number.inRange) {
        return length ? "The minimum length must lie between 1 and 32767."
                      : "The minimum percentage must lie between 1 and 32767.";
    }
    if (number.value < 1) {
        return length ? "The minimum length must be a whole number of at least 1."
                      : "The minimum percentage must be a whole number of at least 1.";
    }
    return {};
}

int windowPercentage(int count, int length)
{
    if (length < 1) {
        return 0;
    }
    const double quotient = static_cast<double>(count) / static_cast<double>(length);
    return static_cast<int>(quotient * 100.0);
}

std::vector<RichRegion> findRichRegions(const RichScanKind& kind, const workspace::SequenceBuffer& sequence,
                                        int minLength, int minPercentage)
{
    return findRichRegions(kind, sequence.sequence(), minLength, minPercentage);
}

std::vector<RichRegion> findRichRegions(const RichScanKind& kind, std::string_view bases, int minLength,
                                        int minPercentage)
{
    std::vector<RichRegion> regions;
    if (minLength < 1 || minPercentage < 1) {
        return regions;
    }
    const int n = static_cast<int>(bases.size());
    const auto counted = [&](int position) {
        const char c = bases[static_cast<std::size_t>(position - 1)];
        return countsLetter(kind, c);
    };

    // countUpTo[p]: counted letters in 1..p; lastUpTo[p]: the last counted position <= p, or 0.
    // They give every first window in constant time, whatever the minimum length.
    std::vector<int> countUpTo(static_cast<std::size_t>(n) + 1, 0);
    std::vector<int> lastUpTo(static_cast<std::size_t>(n) + 1, 0);
    for (int p = 1; p <= n; ++p) {
        const bool hit = counted(p);
        countUpTo[static_cast<std::size_t>(p)] = countUpTo[static_cast<std::size_t>(p - 1)] + (hit ? 1 : 0);
        lastUpTo[static_cast<std::size_t>(p)] = hit ? p : lastUpTo[static_cast<std::size_t>(p - 1)];
    }

    int lastHit = 0;
    int j = 1;
    while (j < n) {
        // The window j .. j+minLength-1; only its part up to n can hold counted letters.
        const int windowEnd = minLength > n - j ? n : j + minLength - 1;
        int count = countUpTo[static_cast<std::size_t>(windowEnd)] - countUpTo[static_cast<std::size_t>(j - 1)];
        if (lastUpTo[static_cast<std::size_t>(windowEnd)] >= j) {
            lastHit = lastUpTo[static_cast<std::size_t>(windowEnd)];
        }
        int windowLength = minLength;
        int percentage = windowPercentage(count, windowLength);
        if (percentage < minPercentage) {
            ++j;
            continue;
        }
        // Growth past the last base counts nothing and never moves lastHit, so it stops there.
        int k = windowEnd;
        while (percentage >= minPercentage && k < n) {
            ++k;
            ++windowLength;
            if (counted(k)) {
                ++count;
                lastHit = k;
            }
            percentage = windowPercentage(count, windowLength);
        }
        regions.push_back({j, lastHit});
        j = lastHit + 1;
    }
    return regions;
}

namespace {

// windowPercentage for counts of any size.
int percentageOf(std::uint64_t count, std::uint64_t length)
{
    const double quotient = static_cast<double>(count) / static_cast<double>(length);
    return static_cast<int>(quotient * 100.0);
}

} // namespace

RichRegionStream::RichRegionStream(const RichScanKind& kind, int minLength, int minPercentage)
    : kind_(kind), minLength_(minLength < 1 ? 1 : static_cast<std::uint64_t>(minLength)),
      minPercentage_(minPercentage), off_(minLength < 1 || minPercentage < 1)
{
}

void RichRegionStream::add(std::string_view bases, const Visitor& visit)
{
    if (off_) {
        return;
    }
    for (const char c : bases) {
        const std::uint64_t position = ++seen_;
        const bool hit = counted(c);
        if (growing_) {
            grow(position, hit, visit);
            continue;
        }
        if (hit) {
            hits_.push_back(position);
            count_ += position <= windowEnd() ? 1 : 0;
        }
        testWindows(false, visit);
    }
}

void RichRegionStream::finish(const Visitor& visit)
{
    if (off_) {
        return;
    }
    if (growing_) {
        endGrowth(visit); // the window grew up to the last base
    }
    testWindows(true, visit);
}

// Tests the windows whose bases are all given (at the end: every window left
// that starts before the last base), sliding on past those that fall short.
void RichRegionStream::testWindows(bool atEnd, const Visitor& visit)
{
    while (!growing_) {
        const std::uint64_t end = windowEnd();
        const bool testable = atEnd ? start_ < seen_ : seen_ >= end && seen_ >= start_ + 1;
        if (!testable) {
            return;
        }
        if (percentageOf(count_, minLength_) < minPercentage_) {
            if (!hits_.empty() && hits_.front() == start_) {
                hits_.pop_front();
                --count_;
            }
            ++start_;
            if (!hits_.empty() && hits_.back() == windowEnd()) {
                ++count_; // the new last base of the window, given already
            }
            continue;
        }
        // The window grows from its end, through any base given beyond it.
        lastHit_ = hits_.back() <= end ? hits_.back() : hits_[hits_.size() - 2];
        length_ = minLength_;
        last_ = std::min(end, seen_);
        growing_ = true;
        while (growing_ && last_ < seen_) {
            const std::uint64_t next = last_ + 1;
            grow(next, !hits_.empty() && hits_.back() == next, visit);
        }
        if (growing_ && atEnd) {
            endGrowth(visit);
        }
    }
}

void RichRegionStream::grow(std::uint64_t position, bool hit, const Visitor& visit)
{
    last_ = position;
    ++length_;
    if (hit) {
        ++count_;
        lastHit_ = position;
    }
    if (percentageOf(count_, length_) < minPercentage_) {
        endGrowth(visit);
    }
}

void RichRegionStream::endGrowth(const Visitor& visit)
{
    visit({start_, lastHit_, count_});
    growing_ = false;
    // The bases after the last counted one up to where the growth stopped hold
    // no counted letter: every window that lies within them falls short.
    start_ = lastHit_ + 1;
    if (last_ + 1 >= start_ + minLength_) {
        start_ = last_ + 2 - minLength_;
    }
    while (!hits_.empty() && hits_.front() <= last_) {
        hits_.pop_front();
    }
    count_ = 0;
    for (const std::uint64_t hit : hits_) {
        count_ += hit <= windowEnd() ? 1 : 0;
    }
}

std::vector<RichRegion> findCircularRichRegions(const RichScanKind& kind, std::string_view bases, int minLength,
                                                int minPercentage)
{
    const auto length = static_cast<int>(bases.size());
    if (length < 2 || minLength > length || minLength < 1 || minPercentage < 1 ||
        length > std::numeric_limits<int>::max() / 2) {
        return findRichRegions(kind, bases, minLength, minPercentage);
    }
    const auto n = static_cast<std::size_t>(length);
    const auto counted = [&](long long position) { // 1-based, read round the circle
        return countsLetter(kind, bases[static_cast<std::size_t>((position - 1) % length)]);
    };
    // countUpTo[p]: the counted letters in 1..p of two turns, for each first window at once.
    std::vector<int> countUpTo(2 * n + 1, 0);
    for (std::size_t p = 1; p <= 2 * n; ++p) {
        countUpTo[p] = countUpTo[p - 1] + (counted(static_cast<long long>(p)) ? 1 : 0);
    }
    // The walk of the linear scan from position 1, round and round the circle,
    // until a window start comes again: from its first visit on the walk
    // repeats itself. A window or a region is at most one turn long.
    std::vector<int> visitedAt(n + 1, -1); // a start's step, or -1
    std::vector<RichRegion> walk;          // starts and finishes counted on past the origin
    std::vector<std::size_t> regionsBefore; // for each step, the regions found before it
    long long j = 1;
    while (true) {
        const auto at = static_cast<std::size_t>((j - 1) % length + 1);
        if (visitedAt[at] >= 0) {
            break;
        }
        visitedAt[at] = static_cast<int>(regionsBefore.size());
        regionsBefore.push_back(walk.size());
        const auto from = static_cast<std::size_t>(at);
        const std::size_t windowEnd = from + static_cast<std::size_t>(minLength) - 1;
        int count = countUpTo[windowEnd] - countUpTo[from - 1];
        int windowLength = minLength;
        int percentage = windowPercentage(count, windowLength);
        if (percentage < minPercentage) {
            ++j;
            continue;
        }
        long long k = static_cast<long long>(windowEnd);
        long long lastHit = 0;
        for (long long p = static_cast<long long>(windowEnd); p >= static_cast<long long>(from); --p) {
            if (counted(p)) {
                lastHit = p;
                break;
            }
        }
        while (percentage >= minPercentage && windowLength < length) {
            ++k;
            ++windowLength;
            if (counted(k)) {
                ++count;
                lastHit = k;
            }
            percentage = windowPercentage(count, windowLength);
        }
        walk.push_back({static_cast<int>(from), static_cast<int>(lastHit)});
        j = lastHit + 1;
    }
    const auto repeatFrom = static_cast<std::size_t>((j - 1) % length + 1);
    const std::size_t firstOfTurn = regionsBefore[static_cast<std::size_t>(visitedAt[repeatFrom])];
    // The regions of one turn from where the walk repeats, each at its start.
    std::vector<RichRegion> circle(walk.begin() + static_cast<std::ptrdiff_t>(firstOfTurn), walk.end());
    std::sort(circle.begin(), circle.end(),
              [](const RichRegion& a, const RichRegion& b) { return a.start < b.start; });
    return circle;
}

void writeRichRegion(const RichScanKind& kind, const RichRegion& region, std::ostream& out)
{
    out << kind.heading << lineEnd;
    writeNumberLine(out, "start:  ", region.start);
    writeNumberLine(out, "finish: ", region.finish);
    out << ' ' << lineEnd;
}

std::size_t writeCircularRichRegions(const RichScanKind& kind, const workspace::SequenceBuffer& sequence,
                                     int minLength, int minPercentage, std::ostream& out)
{
    const int length = sequence.length();
    const std::vector<RichRegion> regions =
        findCircularRichRegions(kind, sequence.sequence(), minLength, minPercentage);
    for (RichRegion region : regions) {
        if (region.finish > length) {
            region.finish -= length;
        }
        writeRichRegion(kind, region, out);
    }
    return regions.size();
}

std::size_t writeRichRegions(const RichScanKind& kind, const workspace::SequenceBuffer& sequence, int minLength,
                             int minPercentage, std::ostream& out)
{
    const std::vector<RichRegion> regions = findRichRegions(kind, sequence, minLength, minPercentage);
    for (const RichRegion& region : regions) {
        writeRichRegion(kind, region, out);
    }
    return regions.size();
}

} // namespace analysis
