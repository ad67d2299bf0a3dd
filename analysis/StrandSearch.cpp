/*
 * Searches a sequence for a pattern on one or both strands and writes the hits as lines of a
 * result file. The bases themselves are never reversed: the other strand is covered by a second
 * search of the given strand for the pattern's reverse complement, and the two hit lists are then
 * merged by start. A circular gene is turned into a longer linear text first, so a hit over the
 * origin keeps an end beyond the gene's length. The writers rely on that end, together with the
 * circle length the caller passes, to split such a hit in two.
 */
#include "analysis/StrandSearch.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "analysis/MismatchSearch.h"
#include "analysis/SequenceSearch.h"
#include "util/NucleotideLetters.h"

namespace analysis {

namespace {

void appendNumber(std::string& line, int number)
{
    // An int of 32 bits needs at most 11 characters, sign included, so the conversion cannot run
    // out of room and its error code is not looked at.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    line.append(digits, end);
}

} // namespace

std::string otherStrandPattern(std::string_view pattern)
{
    std::string other = reverseComplement(pattern);
    // A pattern written in RNA letters pairs a with u on the other strand too.
    if (pattern.find('u') != std::string_view::npos && pattern.find('t') == std::string_view::npos) {
        // For aug, a complement of cat becomes cau. A pattern with both u and t, or with neither,
        // keeps the letters reverseComplement gave.
        std::replace(other.begin(), other.end(), 't', 'u');
    }
    return other;
}

namespace {

// These overloads let mergeStrands take both the plain starts of the exact searches, which count
// as 0 mismatches, and the PatternHits of the mismatch search.
int startOf(int position) { return position; }
int startOf(const PatternHit& hit) { return hit.start; }
int mismatchesOf(int) { return 0; }
int mismatchesOf(const PatternHit& hit) { return hit.mismatches; }

// The hits of both strands in order of start, '+' before '-' at one start.
template <typename Found>
std::vector<StrandHit> mergeStrands(const std::vector<Found>& forward, const std::vector<Found>& reverse, int span)
{
    // A plain two-way merge, so each list must already be in ascending order of start. Forward
    // starts 3, 9 and reverse starts 3, 5 give 3+, 3-, 5-, 9+.
    std::vector<StrandHit> hits;
    hits.reserve(forward.size() + reverse.size());
    std::size_t f = 0;
    std::size_t r = 0;
    while (f < forward.size() || r < reverse.size()) {
        // The end of each list is tested before its element is read. The <= is what puts '+' first
        // at an equal start.
        if (r == reverse.size() || (f < forward.size() && startOf(forward[f]) <= startOf(reverse[r]))) {
            hits.push_back({startOf(forward[f]), startOf(forward[f]) + span - 1, '+', mismatchesOf(forward[f])});
            ++f;
        } else {
            hits.push_back({startOf(reverse[r]), startOf(reverse[r]) + span - 1, '-', mismatchesOf(reverse[r])});
            ++r;
        }
    }
    return hits;
}

} // namespace

std::vector<StrandHit> findStrandMatches(std::string_view bases, std::string_view pattern, SearchStrands strands,
                                         bool iupac, workspace::Topology topology, int mismatches)
{
    // The empty pattern goes on to the linear search, because pattern.size() - 1 below would wrap
    // round for it.
    if (topology == workspace::Topology::Circular && !pattern.empty()) {
        if (pattern.size() > bases.size()) {
            return {};
        }
        // The circle read once from each start: the first bases again after the last.
        std::string round(bases);
        // One base fewer than the pattern is enough: with 10 bases and a pattern of 4 the text has
        // 13, and the last start, 10, reads bases 10, 1, 2, 3. One more base would let base 1 be
        // tried twice.
        round.append(bases.substr(0, pattern.size() - 1));
        std::vector<StrandHit> hits =
            findStrandMatches(round, pattern, strands, iupac, workspace::Topology::Linear, mismatches);
        const auto length = static_cast<int>(bases.size());
        std::erase_if(hits, [length](const StrandHit& hit) { return hit.start > length; });
        return hits;
    }
    // The empty pattern's hits are single positions.
    const int span = std::max(1, static_cast<int>(pattern.size()));
    if (mismatches > 0) {
        std::vector<PatternHit> forward;
        std::vector<PatternHit> reverse;
        // A strand that is not asked for leaves its list empty, and the merge then passes the
        // other list through unchanged.
        if (strands != SearchStrands::Reverse) {
            MismatchPattern(pattern, mismatches, iupac).find(bases, forward);
        }
        if (strands != SearchStrands::Forward) {
            MismatchPattern(otherStrandPattern(pattern), mismatches, iupac).find(bases, reverse);
        }
        return mergeStrands(forward, reverse, span);
    }
    const auto find = [&](std::string_view what, std::vector<int>& found) {
        if (iupac) {
            findIupacMatches(bases, what, found);
        } else {
            findMatches(bases, what, found);
        }
    };
    std::vector<int> forward;
    std::vector<int> reverse;
    if (strands != SearchStrands::Reverse) {
        find(pattern, forward);
    }
    if (strands != SearchStrands::Forward) {
        find(otherStrandPattern(pattern), reverse);
    }
    return mergeStrands(forward, reverse, span);
}

namespace {

// A hit's place as the result file writes it: START, or complement(START..END).
void appendLocation(std::string& line, const StrandHit& hit, int circleLength)
{
    if (hit.strand == '+') {
        appendNumber(line, hit.start);
        return;
    }
    // On a circle of 100, a hit from 98 to 103 becomes complement(join(98..100,1..3)). With
    // circleLength 0 the end is written as it stands.
    const bool overOrigin = circleLength > 0 && hit.end > circleLength;
    line.append(overOrigin ? "complement(join(" : "complement(");
    appendNumber(line, hit.start);
    line.append("..");
    if (overOrigin) {
        appendNumber(line, circleLength);
        line.append(",1..");
        appendNumber(line, hit.end - circleLength);
        line.push_back(')');
    } else {
        appendNumber(line, hit.end);
    }
    line.push_back(')');
}

void writeLine(std::ostream& out, std::string& line)
{
    line.append("\r\n");
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

} // namespace

void writeStrandSearchResult(std::ostream& out, std::span<const StrandHit> hits, int circleLength)
{
    std::string line;
    for (const StrandHit& hit : hits) {
        // The buffer still holds the previous line with its CR LF, which writeLine appended to it.
        line.clear();
        appendLocation(line, hit, circleLength);
        writeLine(out, line);
    }
}

void writeMismatchSearchResult(std::ostream& out, std::span<const StrandHit> hits, std::string_view bases,
                               std::string_view pattern, bool iupac, int circleLength)
{
    // The letters compared as the search compared them: the other strand's
    // hits under the other strand's pattern, base by base on the given strand.
    const MismatchPattern forward(pattern, maxMismatches, iupac);
    const MismatchPattern reverse(otherStrandPattern(pattern), maxMismatches, iupac);
    const std::array<char, 256>& complements =
        bases.find('u') != std::string_view::npos ? util::rnaComplements : util::dnaComplements;
    const auto length = static_cast<int>(bases.size());
    std::string line;
    for (const StrandHit& hit : hits) {
        line.clear();
        appendLocation(line, hit, circleLength);
        line.push_back(' ');
        appendNumber(line, hit.mismatches);
        line.append(hit.mismatches == 1 ? " mismatch" : " mismatches");
        const bool plus = hit.strand == '+';
        const MismatchPattern& compared = plus ? forward : reverse;
        const char* separator = ": ";
        for (std::size_t i = 0; i < compared.size(); ++i) {
            int position = hit.start + static_cast<int>(i);
            // The wrap goes by the number of bases, not by circleLength: with 100 bases, a hit at
            // 98 has its fifth letter at 102, which is base 2.
            if (position > length && length > 0) {
                position -= length; // over the origin of a circle
            }
            // Keeps the index below inside the bases; with no bases at all, every position is
            // skipped.
            if (position < 1 || position > length) {
                continue;
            }
            const char base = bases[static_cast<std::size_t>(position - 1)];
            if (compared.passes(i, base)) {
                continue;
            }
            line.append(separator);
            separator = ", ";
            appendNumber(line, position);
            line.push_back(' ');
            line.push_back(plus ? base : complements[static_cast<unsigned char>(base)]);
            line.append(" for ");
            // Letter i of the reverse complement pairs with the pattern's letter counted from its
            // end. For aacg, searched as cgtt, a t found at i = 0 is reported as "a for g": both
            // letters are given as read on the hit's strand.
            line.push_back(plus ? pattern[i] : pattern[pattern.size() - 1 - i]);
        }
        writeLine(out, line);
    }
}

} // namespace analysis
