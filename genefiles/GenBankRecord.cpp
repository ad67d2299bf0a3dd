/*
 * Recognises, reads and rewrites the header lines of a GenBank record. One group of functions
 * works on the whole header: it checks the lines against a fixed layout, fills the numbered header
 * fields by keyword, or sorts the keyword blocks into NCBI's order. The other works on the LOCUS
 * line alone, reading or changing its topology word and its length. They share no state, only the
 * small keyword helpers, which tell a line's role by the column its text starts in.
 */
#include "genefiles/GenBankRecord.h"

#include <algorithm>
#include <array>
#include <bitset>

#include "genefiles/GenBankLines.h"
#include "util/AsciiCase.h"

namespace genefiles {

using workspace::GenBankHeader;
using workspace::Topology;

namespace {

constexpr std::string_view twelveBlanks = "            ";

// An empty line is no keyword line, so it counts with the block above it.
bool isTopKeywordLine(std::string_view line)
{
    return !line.empty() && line.front() != ' ';
}

// "  ORGANISM", "  AUTHORS" and the like: a keyword in column 3.
bool isSubKeywordLine(std::string_view line)
{
    return line.size() > 2 && line[0] == ' ' && line[1] == ' ' && line[2] != ' ';
}

// The first word of a keyword line from `from`, "BASE COUNT" as one.
std::string_view keywordOf(std::string_view line, std::size_t from = 0)
{
    // This keyword holds a blank itself; cut at the first blank it would come back as BASE and
    // match nothing in the tables below.
    if (from == 0 && line.starts_with("BASE COUNT")) {
        return line.substr(0, 10);
    }
    const std::size_t end = line.find(' ', from);
    return line.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
}

// NCBI's place of each keyword, -1 for one it does not place.
int ncbiRank(std::string_view keyword)
{
    constexpr std::array<std::string_view, 16> order = {
        "LOCUS",    "DEFINITION", "ACCESSION", "VERSION", "DBLINK",     "KEYWORDS", "SEGMENT", "SOURCE",
        "REFERENCE", "COMMENT",   "PRIMARY",   "FEATURES", "BASE COUNT", "CONTIG",  "WGS",     "ORIGIN"};
    const auto at = std::find(order.begin(), order.end(), keyword);
    if (keyword == "NID" || keyword == "PROJECT") {
        return 4; // beside DBLINK, which took their place
    }
    return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

} // namespace

// Matches the lines against the steps in order, each step taking one line and then as many
// 12-blank lines as it allows. A third such line after ORGANISM therefore fails, as REFERENCE is
// expected there. With cutShort the header may stop before any step, so even an empty one passes;
// otherwise all the steps must be present.
bool isOwnGenBankLayout(const std::vector<std::string>& header, bool cutShort)
{
    struct Step {
        std::string_view prefix;
        int continuations; // at most this many lines of 12 blanks may follow
    };
    constexpr std::array<Step, 13> steps{{
        {"LOCUS       ", 0},
        {"DEFINITION  ", 0},
        {"ACCESSION   ", 0},
        {"KEYWORDS    ", 0},
        {"SOURCE      ", 0},
        {"  ORGANISM  ", 2},
        {"REFERENCE   ", 0},
        {"  AUTHORS   ", 0},
        {"  TITLE     ", 2},
        {"  JOURNAL   ", 0},
        {"  STANDARD  ", 0},
        {"COMMENT     ", 1},
        {"BASE COUNT", 0},
    }};
    std::size_t i = 0;
    for (const Step& step : steps) {
        if (i == header.size() && cutShort) {
            return true;
        }
        // The end is tested first, so header[i] is never read past the last line.
        if (i == header.size() || !header[i].starts_with(step.prefix)) {
            return false;
        }
        ++i;
        for (int c = 0; c < step.continuations && i < header.size() && header[i].starts_with(twelveBlanks); ++c) {
            ++i;
        }
    }
    // Lines left over after BASE COUNT mean another layout.
    return i == header.size();
}

// Goes through the lines once, remembering the current block and which field a continuation line
// would fill. Fields whose keyword does not occur are left as the caller passed them.
void readHeaderByKeyword(const std::vector<std::string>& header, GenBankHeader& fields)
{
    // Indexed by field number, which starts at 1, hence one bit more than there are fields.
    std::bitset<workspace::genBankFieldCount + 1> taken;
    // The first value for a field wins and later ones are refused. Callers use the result to open
    // continuation lines only for a value that was really taken, so a second COMMENT cannot fill
    // field 17.
    const auto take = [&](int field, std::string_view value) {
        if (taken[static_cast<std::size_t>(field)]) {
            return false;
        }
        taken[static_cast<std::size_t>(field)] = true;
        fields.field(field).assign(value);
        return true;
    };
    std::string_view block;        // the keyword of the block the line belongs to
    bool firstReference = false;   // the block is the first REFERENCE
    int nextField = 0;             // the field the next continuation line fills
    int continuationsLeft = 0;
    for (const std::string& text : header) {
        const std::string_view line = text;
        if (isTopKeywordLine(line)) {
            continuationsLeft = 0;
            block = keywordOf(line);
            // Has to be worked out before the loop below takes field 9. At a second REFERENCE that
            // field is already taken, so its authors, title and journal are passed over.
            firstReference = block == "REFERENCE" && !taken[9];
            if (block == "BASE COUNT") {
                take(18, baseCountValue(line));
                continue;
            }
            constexpr std::array<std::pair<std::string_view, int>, 7> topFields{{
                {"LOCUS", 1}, {"DEFINITION", 2}, {"ACCESSION", 3}, {"KEYWORDS", 4},
                {"SOURCE", 5}, {"REFERENCE", 9}, {"COMMENT", 16},
            }};
            for (const auto& [keyword, field] : topFields) {
                if (block == keyword && take(field, headerValue(line)) && field == 16) {
                    nextField = 17;
                    continuationsLeft = 1;
                }
            }
            continue;
        }
        if (isSubKeywordLine(line)) {
            continuationsLeft = 0;
            const std::string_view sub = keywordOf(line, 2);
            if (block == "SOURCE" && sub == "ORGANISM" && take(6, headerValue(line))) {
                nextField = 7;
                continuationsLeft = 2;
            } else if (firstReference) {
                if (sub == "AUTHORS") {
                    take(10, headerValue(line));
                } else if (sub == "TITLE" && take(11, headerValue(line))) {
                    nextField = 12;
                    continuationsLeft = 2;
                } else if (sub == "JOURNAL") {
                    take(14, headerValue(line));
                } else if (sub == "STANDARD") {
                    take(15, headerValue(line));
                }
            }
            continue;
        }
        // A title on four lines fills fields 11, 12 and 13, and its fourth line is dropped. Both
        // kinds of keyword line reset the count, so a continuation never runs into the next block.
        if (continuationsLeft > 0) {
            take(nextField++, headerValue(line));
            --continuationsLeft;
        }
    }
}

// The name is skipped so that a sequence called circular does not decide its own topology. After
// it, whole words are compared without regard to case, and the first match wins.
Topology locusTopology(std::string_view locusLine)
{
    // Past the name, the first word after column 12.
    std::size_t at = locusLine.find_first_not_of(' ', std::min<std::size_t>(locusLine.size(), 12));
    at = at == std::string_view::npos ? locusLine.size() : std::min(locusLine.find(' ', at), locusLine.size());
    while (at < locusLine.size()) {
        const std::size_t start = locusLine.find_first_not_of(' ', at);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(locusLine.find(' ', start), locusLine.size());
        std::string word(locusLine.substr(start, end - start));
        for (char& c : word) {
            c = util::lowerAscii(c);
        }
        if (word == "circular") {
            return Topology::Circular;
        }
        if (word == "linear") {
            return Topology::Linear;
        }
        at = end;
    }
    return Topology::Unknown;
}

// The line comes back unchanged when no topology is wanted, when it already says the wanted one,
// or when linear is wanted and it says nothing.
std::string locusLineWithTopology(std::string_view locusLine, Topology topology)
{
    std::string line(locusLine);
    const Topology said = locusTopology(locusLine);
    if (topology == Topology::Unknown || said == topology || (said == Topology::Unknown && topology == Topology::Linear)) {
        return line;
    }
    const std::string_view wanted = topology == Topology::Circular ? "circular" : "linear";
    if (said != Topology::Unknown) {
        std::string lowered(line);
        for (char& c : lowered) {
            c = util::lowerAscii(c);
        }
        const std::string_view old = said == Topology::Circular ? "circular" : "linear";
        // The word itself, after the name (column 13 on).
        std::size_t at = lowered.find(old, std::min<std::size_t>(line.size(), 12));
        while (at != std::string::npos &&
               !((at == 0 || lowered[at - 1] == ' ') &&
                 (at + old.size() == lowered.size() || lowered[at + old.size()] == ' '))) {
            at = lowered.find(old, at + 1);
        }
        if (at == std::string::npos) {
            return line;
        }
        // "linear  " and "circular" both take 8 columns when there is room.
        std::size_t end = at + old.size();
        while (end < line.size() && end < at + 8 && line[end] == ' ') {
            ++end;
        }
        std::string word(wanted);
        if (end - at >= 8) {
            word.resize(end - at, ' ');
        }
        line.replace(at, end - at, word);
        return line;
    }
    // Only circular gets this far, since linear on a line without a topology word has already
    // returned. Trailing blanks go first, so that the word follows the text after one blank.
    const std::size_t last = line.find_last_not_of(' ');
    line.resize(last == std::string::npos ? 0 : last + 1);
    // locusTopology() skips the first word after column 12, so without a name the added word would
    // be taken for one and not be found again. A bare LOCUS becomes LOCUS, seven blanks, "unnamed
    // circular".
    if (line.size() <= 12) {
        // The word after the keyword is the name: a line without one gets one.
        line.resize(12, ' ');
        line.append("unnamed");
    }
    line.append(" ").append(wanted);
    // Column 79 is the last that headerValue() reads. The addition takes 9 characters, so a
    // trimmed line of 70 still fits, while one of 71 is returned as it came, without the word.
    if (line.size() > 79) {
        return std::string(locusLine);
    }
    return line;
}

// Every line comes out exactly once, as a view into the strings of header, which must therefore
// outlive the result and stay unchanged.
std::vector<std::string_view> headerInNcbiOrder(const std::vector<std::string>& header)
{
    struct Block {
        int rank;
        std::size_t first;
        std::size_t end;
    };
    std::vector<Block> blocks;
    int rank = 0;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (blocks.empty() || isTopKeywordLine(header[i])) {
            const int placed = isTopKeywordLine(header[i]) ? ncbiRank(keywordOf(header[i])) : -1;
            // A keyword without a place takes the rank of the block before it and so travels with
            // it. LOCUS, ACCESSION, DEFINITION, XYZ get ranks 0, 2, 1, 1 and come out as LOCUS,
            // DEFINITION, XYZ, ACCESSION. Lines before the first keyword get rank 0.
            rank = placed >= 0 ? placed : rank;
            blocks.push_back({rank, i, i + 1});
        } else {
            blocks.back().end = i + 1;
        }
    }
    // The sort must be stable: several REFERENCE blocks share one rank and have to keep their
    // order, as do unplaced blocks behind the one they follow.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.rank < b.rank; });
    std::vector<std::string_view> lines;
    lines.reserve(header.size());
    for (const Block& block : blocks) {
        for (std::size_t i = block.first; i < block.end; ++i) {
            lines.emplace_back(header[i]);
        }
    }
    return lines;
}

std::string locusLineWithLength(std::string_view locus, std::size_t length)
{
    std::size_t unit = locus.find(" bp");
    if (unit == std::string_view::npos) {
        unit = locus.find(" aa");
    }
    std::size_t start = unit;
    // Walks back over the digits that end right before the unit, not going left of column 13. If
    // there are none, start stays equal to unit and the line is returned unchanged below.
    while (start != std::string_view::npos && start > 12 && locus[start - 1] >= '0' && locus[start - 1] <= '9') {
        --start;
    }
    if (unit == std::string_view::npos || start == unit) {
        return std::string(locus);
    }
    const std::string number = std::to_string(length);
    if (locus.substr(start, unit - start) == number) {
        return std::string(locus);
    }
    // Right-aligned where the old number ended, taking blanks to its left
    // when it is longer; one blank always stays before it.
    std::size_t blanksBefore = start;
    while (blanksBefore > 13 && locus[blanksBefore - 1] == ' ' && locus[blanksBefore - 2] == ' ') {
        --blanksBefore;
    }
    const std::size_t room = unit - blanksBefore;
    std::string line(locus.substr(0, blanksBefore));
    if (number.size() < room) {
        line.append(room - number.size(), ' ');
    }
    line += number;
    line += locus.substr(unit);
    return line;
}

} // namespace genefiles
