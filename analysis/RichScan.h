#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <string_view>
#include <vector>

#include "analysis/RichScanKind.h"
#include "workspace/SequenceBuffer.h"

namespace analysis {

// A whole number typed into a number prompt.
struct PromptNumber {
    std::int16_t value = 0;  // the number; 0 for text that is not a number, and when out of range
    bool inRange = true;     // false: a whole number that does not fit in -32768..32767
};

// Turns the text confirmed in a number prompt into a number. The text is first
// cut before the first blank among its 2nd, 3rd and 4th characters; then leading
// blanks are skipped, one "+" or "-" is taken, and decimal digits are read to the
// end of the text ("$" before them reads hexadecimal digits, either case). No
// digit, or any other character after the digits, gives 0. Examples: 80 blanks
// -> 0, "12 34" -> 12, "1000 " -> 0, "5 0" -> 5, "-7" -> -7, "$1F" -> 31.
// A number beyond 16 bits gives inRange false, never a wrapped value.
PromptNumber readPromptNumber(std::string_view text);

// Which limit of a rich-region scan a number is meant for.
enum class ScanLimit { MinimumLength, MinimumPercentage };

// The message to show when `number` cannot be used as `limit`, or an empty view
// when it can: both limits must be whole numbers from 1 to 32767 (a percentage
// above 100 is allowed and simply finds nothing).
std::string_view scanLimitProblem(ScanLimit limit, const PromptNumber& number);

// The truncated whole-number percentage of `count` in `length`, computed in
// double precision with the division first: trunc(count / length * 100).
// `length` must be at least 1; 0 is returned otherwise.
int windowPercentage(int count, int length);

// One region found by a scan: 1-based, both ends inclusive. `finish` is the
// last counted letter of the region.
struct RichRegion {
    int start = 0;
    int finish = 0;

    friend bool operator==(const RichRegion&, const RichRegion&) = default;
};

// Every region of `sequence` in which the letters the kind counts (countsLetter) make up at least
// `minPercentage` percent of a window of at least `minLength` bases, in
// ascending order and never overlapping. Windows start at positions 1 to n-1 of
// the sequence of length n; a window that qualifies grows base by base while its
// percentage stays at or above the minimum, and the region runs from its start
// to the last counted letter in it. Positions after the sequence read as
// uncounted blanks. A limit below 1 finds nothing (see scanLimitProblem).
std::vector<RichRegion> findRichRegions(const RichScanKind& kind, const workspace::SequenceBuffer& sequence,
                                        int minLength, int minPercentage);

// The same over bases of any length (at most INT_MAX).
std::vector<RichRegion> findRichRegions(const RichScanKind& kind, std::string_view bases, int minLength,
                                        int minPercentage);

// The scan of findRichRegions round a circle of bases.size() bases: windows
// start at every position and read on over the origin, so a region may run
// over it. The scan starts at position 1 as the linear one does and goes on
// round the circle until it takes up the same walk it took the first time;
// the regions of that one turn are given, each at its start (1 to the
// length) in ascending order: a region over the origin has a finish beyond
// the length (its last counted letter is finish - length), and the regions
// that the walk over the origin found again at the circle's first bases stand
// in place of the linear scan's there. A circle the walk never takes up again
// in two turns (every window rich, or a minimum length beyond the circle)
// gives the linear scan's regions.
std::vector<RichRegion> findCircularRichRegions(const RichScanKind& kind, std::string_view bases, int minLength,
                                                int minPercentage);

// A region of a scan over bases of any length: 1-based, both ends inclusive,
// with the number of counted letters from start to finish.
struct LongRichRegion {
    std::uint64_t start = 0;
    std::uint64_t finish = 0;
    std::uint64_t counted = 0;

    friend bool operator==(const LongRichRegion&, const LongRichRegion&) = default;
};

// The scan of findRichRegions over bases given a stretch at a time, holding
// no more than a window of minLength positions, so a sequence of any length
// is scanned in bounded memory: each region is handed to the visitor as soon
// as it has ended, in the same order and with the same ends as
// findRichRegions gives them over the whole sequence.
class RichRegionStream {
public:
    using Visitor = std::function<void(const LongRichRegion&)>;

    RichRegionStream(const RichScanKind& kind, int minLength, int minPercentage);

    // The next bases of the sequence.
    void add(std::string_view bases, const Visitor& visit);
    // The sequence has ended: the last regions.
    void finish(const Visitor& visit);

private:
    bool counted(char c) const { return countsLetter(kind_, c); }
    void testWindows(bool atEnd, const Visitor& visit);
    void grow(std::uint64_t position, bool hit, const Visitor& visit);
    void endGrowth(const Visitor& visit);
    std::uint64_t windowEnd() const { return start_ + minLength_ - 1; }

    RichScanKind kind_;
    std::uint64_t minLength_;
    int minPercentage_;
    bool off_;                  // a limit below 1: nothing is found
    std::uint64_t seen_ = 0;    // positions given so far
    bool growing_ = false;
    std::uint64_t start_ = 1;   // the window's first position
    std::uint64_t last_ = 0;    // growing: the last position taken into the window
    std::uint64_t length_ = 0;  // growing: the window's length
    std::uint64_t count_ = 0;   // counted letters in the window (sliding: up to its end or the last seen)
    std::uint64_t lastHit_ = 0;
    std::deque<std::uint64_t> hits_; // sliding: the counted positions from start_ to seen_
};

// Writes one region as four CR LF lines: the kind's heading, "start:  " and the
// start, "finish: " and the finish, and a line holding one blank.
void writeRichRegion(const RichScanKind& kind, const RichRegion& region, std::ostream& out);

// The whole result of one scan: every region of findRichRegions, written by
// writeRichRegion. Nothing at all is written when no region is found. Stream
// errors are left in the stream's state for the caller to check. Returns the
// number of regions written.
std::size_t writeRichRegions(const RichScanKind& kind, const workspace::SequenceBuffer& sequence, int minLength,
                             int minPercentage, std::ostream& out);

// The same for a circular gene: the regions of findCircularRichRegions, a
// region over the origin with its finish counted again from 1 (below its start).
std::size_t writeCircularRichRegions(const RichScanKind& kind, const workspace::SequenceBuffer& sequence,
                                     int minLength, int minPercentage, std::ostream& out);

} // namespace analysis
