#include "analysis/StrandSearch.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "analysis/SequenceSearch.h"

namespace analysis {

namespace {

void appendNumber(std::string& line, int number)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    line.append(digits, end);
}

} // namespace

std::vector<StrandHit> findStrandMatches(std::string_view bases, std::string_view pattern, SearchStrands strands,
                                         bool iupac, workspace::Topology topology)
{
    if (topology == workspace::Topology::Circular && !pattern.empty()) {
        if (pattern.size() > bases.size()) {
            return {};
        }
        // The circle read once from each start: the first bases again after the last.
        std::string round(bases);
        round.append(bases.substr(0, pattern.size() - 1));
        std::vector<StrandHit> hits = findStrandMatches(round, pattern, strands, iupac);
        const auto length = static_cast<int>(bases.size());
        std::erase_if(hits, [length](const StrandHit& hit) { return hit.start > length; });
        return hits;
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
        std::string other = reverseComplement(pattern);
        // A pattern written in RNA letters pairs a with u on the other strand too.
        if (pattern.find('u') != std::string_view::npos && pattern.find('t') == std::string_view::npos) {
            std::replace(other.begin(), other.end(), 't', 'u');
        }
        find(other, reverse);
    }
    // The empty pattern's hits are single positions.
    const int span = std::max(1, static_cast<int>(pattern.size()));
    std::vector<StrandHit> hits;
    hits.reserve(forward.size() + reverse.size());
    std::size_t f = 0;
    std::size_t r = 0;
    while (f < forward.size() || r < reverse.size()) {
        if (r == reverse.size() || (f < forward.size() && forward[f] <= reverse[r])) {
            hits.push_back({forward[f], forward[f] + span - 1, '+'});
            ++f;
        } else {
            hits.push_back({reverse[r], reverse[r] + span - 1, '-'});
            ++r;
        }
    }
    return hits;
}

void writeStrandSearchResult(std::ostream& out, std::span<const StrandHit> hits, int circleLength)
{
    std::string line;
    for (const StrandHit& hit : hits) {
        line.clear();
        if (hit.strand == '+') {
            appendNumber(line, hit.start);
        } else {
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
        line.append("\r\n");
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
}

} // namespace analysis
