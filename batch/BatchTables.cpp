#include "batch/BatchTables.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/EnzymeTable.h"
#include "analysis/GeneticCodes.h"
#include "analysis/RestrictionMap.h"
#include "analysis/RichScan.h"
#include "analysis/SequenceSearch.h"
#include "analysis/Translation.h"

namespace batch {

namespace {

// One row, built field by field and written at once with its LF.
class Row {
public:
    explicit Row(std::ostream& out) : out_(out) {}
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
    ~Row()
    {
        line_.push_back('\n');
        out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    }

    Row& operator<<(std::string_view field)
    {
        separate();
        line_.append(field);
        return *this;
    }
    Row& operator<<(long long number)
    {
        separate();
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        line_.append(digits, static_cast<std::size_t>(end - digits));
        return *this;
    }

private:
    void separate()
    {
        if (!first_) {
            line_.push_back('\t');
        }
        first_ = false;
    }

    std::ostream& out_;
    std::string line_;
    bool first_ = true;
};

bool bed(const BatchRequest& request)
{
    return request.format == TableFormat::Bed;
}

bool circular(const BatchRequest& request, const genefiles::SequenceRecord& record)
{
    return request.circular || record.circular;
}

// A position read round a circle of `length` bases, counted again from 1 past
// the origin (and below 1 back from the end).
long long onCircle(long long position, long long length)
{
    return length <= 0 ? position : (position - 1) % length + (position >= 1 ? 1 : length + 1);
}

// --- search and flatfile ---

struct Hit {
    int start;
    char strand;
};

void searchRows(const BatchRequest& request, const genefiles::SequenceRecord& record, std::ostream& out)
{
    const std::string& pattern = request.pattern;
    // On a circle every start is read on over the origin once.
    const bool round = circular(request, record) && pattern.size() <= record.bases.size();
    const long long length = static_cast<long long>(record.bases.size());
    std::string roundBases;
    if (round) {
        roundBases = record.bases + record.bases.substr(0, pattern.empty() ? 0 : pattern.size() - 1);
    }
    const std::string_view bases = round ? std::string_view(roundBases) : std::string_view(record.bases);
    if (circular(request, record) && !round) {
        return; // a pattern longer than the circle
    }
    // Every character of a record is a position here, so n and gaps must not
    // pass an IUPAC letter as the gene's blanks do.
    const auto find = [&request](std::string_view text, std::string_view what, std::vector<int>& found) {
        if (request.iupac) {
            analysis::findIupacMatches(text, what, found, analysis::NonBases::PassNoLetter);
        } else {
            analysis::findMatches(text, what, found);
        }
    };
    std::vector<int> forward;
    std::vector<int> reverse;
    if (request.strands != Strands::Reverse) {
        find(bases, pattern, forward);
    }
    // The other strand of a record in u is written in u.
    const bool rna = bases.find('u') != std::string_view::npos;
    const std::string otherStrand = analysis::reverseComplement(pattern, rna);
    if (request.strands != Strands::Forward) {
        find(bases, otherStrand, reverse);
    }
    // In order of position, "+" before "-" at the same start: a palindromic
    // pattern stands on both strands and is reported on each.
    std::vector<Hit> hits;
    hits.reserve(forward.size() + reverse.size());
    std::size_t f = 0;
    std::size_t r = 0;
    while (f < forward.size() || r < reverse.size()) {
        if (r == reverse.size() || (f < forward.size() && forward[f] <= reverse[r])) {
            hits.push_back({forward[f++], '+'});
        } else {
            hits.push_back({reverse[r++], '-'});
        }
    }
    const auto m = static_cast<long long>(pattern.size());
    for (const Hit& hit : hits) {
        if (round && hit.start > length) {
            continue;
        }
        const std::string_view strand(&hit.strand, 1);
        if (bed(request)) {
            Row(out) << record.id << hit.start - 1LL << hit.start - 1LL + m << pattern << 0LL << strand;
            continue;
        }
        const std::string_view matched = bases.substr(static_cast<std::size_t>(hit.start - 1), pattern.size());
        const long long end = round ? onCircle(hit.start - 1LL + m, length) : hit.start - 1LL + m;
        Row(out) << record.id << static_cast<long long>(hit.start) << end << strand << pattern
                 << (hit.strand == '+' ? std::string(matched) : analysis::reverseComplement(matched, rna));
    }
}

constexpr std::array searchColumns = {
    TableColumn{"record", "the record's id: the first word of its FASTA header or its LOCUS name"},
    TableColumn{"start", "the first base of the hit, counted from 1 on the forward strand"},
    TableColumn{"end", "its last base (start and end both count); on a circular record a hit over the origin "
                       "ends at a base counted again from 1, below its start"},
    TableColumn{"strand", "+ for the pattern on the given strand, - for it on the other one"},
    TableColumn{"pattern", "PATTERN as searched"},
    TableColumn{"matched", "the bases of the hit, read on its own strand"},
};

} // namespace

const TableLayout searchTable{searchColumns, "PATTERN", "0", searchRows};

namespace {

// --- rich ---

void richRows(const BatchRequest& request, const genefiles::SequenceRecord& record, std::ostream& out)
{
    const std::string_view bases = record.bases;
    const std::string name = request.richKindName + "_rich";
    for (const analysis::RichRegion& region :
         analysis::findRichRegions(request.richKind, bases, request.minLength, request.minPercentage)) {
        const auto from = static_cast<std::size_t>(region.start - 1);
        const auto length = static_cast<std::size_t>(region.finish - region.start + 1);
        const std::string_view inside = bases.substr(from, length);
        const auto counted = std::count_if(inside.begin(), inside.end(), [&](char c) {
            return analysis::countsLetter(request.richKind, c);
        });
        const int percent = analysis::windowPercentage(static_cast<int>(counted), static_cast<int>(length));
        if (bed(request)) {
            Row(out) << record.id << region.start - 1LL << static_cast<long long>(region.finish) << name
                     << std::min(1000LL, percent * 10LL) << ".";
        } else {
            Row(out) << record.id << static_cast<long long>(region.start) << static_cast<long long>(region.finish)
                     << request.richKindName << static_cast<long long>(length) << static_cast<long long>(percent);
        }
    }
}

constexpr std::array richColumns = {
    TableColumn{"record", "the record's id"},
    TableColumn{"start", "the region's first base, counted from 1"},
    TableColumn{"end", "its last base, the last counted letter of the grown window"},
    TableColumn{"kind", "gc, at, purine or pyrimidine"},
    TableColumn{"length", "end - start + 1"},
    TableColumn{"percent", "the whole percentage of counted letters from start to end"},
};

} // namespace

const TableLayout richTable{richColumns, "KIND_rich, such as gc_rich", "ten times the percent column", richRows};

namespace {

// --- sites ---

std::string_view enzymeName(const analysis::EnzymeEntry& entry)
{
    return entry.label.substr(0, entry.label.find(' '));
}

void sitesRows(const BatchRequest& request, const genefiles::SequenceRecord& record, std::ostream& out)
{
    const analysis::EnzymeTable& table = analysis::enzymeTable();
    const bool round = circular(request, record);
    const long long length = static_cast<long long>(record.bases.size());
    const analysis::CutPositionTable found = analysis::findAllCutPositions(
        record.bases, analysis::NonBases::PassNoLetter,
        round ? workspace::Topology::Circular : workspace::Topology::Linear);
    for (std::size_t e = 0; e < table.size(); ++e) {
        const analysis::EnzymeEntry& entry = table[e];
        for (const int cut : found[e]) {
            long long start = cut - entry.cutOffset;
            long long end = start + entry.siteLength - 1;
            if (round) {
                start = onCircle(start, length);
                end = onCircle(end, length);
            }
            if (bed(request)) {
                Row(out) << record.id << start - 1 << end << enzymeName(entry) << 0LL << "+";
            } else {
                Row(out) << record.id << enzymeName(entry) << entry.site << start << end
                         << static_cast<long long>(cut);
            }
        }
    }
}

constexpr std::array sitesColumns = {
    TableColumn{"record", "the record's id"},
    TableColumn{"enzyme", "the enzyme's name, as the map heads its block"},
    TableColumn{"site", "its recognition sequence, IUPAC letters included"},
    TableColumn{"start", "the first base of the site, counted from 1"},
    TableColumn{"end", "its last base; on a circular record a site over the origin ends below its start"},
    TableColumn{"cut", "the first base after the cut, the position the map writes"},
};

} // namespace

const TableLayout sitesTable{sitesColumns, "the enzyme", "0", sitesRows};

namespace {

// --- translate ---

// NCBI's table numbers of our nine codes, in the order of analysis::geneticCodes().
constexpr std::array<int, 9> ncbiTables = {1, 2, 3, 4, 5, 6, 4, 9, 10};

void translateRows(const BatchRequest& request, const genefiles::SequenceRecord& record, std::ostream& out)
{
    std::string rna = record.bases;
    std::replace(rna.begin(), rna.end(), 't', 'u');
    const analysis::GeneticCode& code = analysis::geneticCodes()[request.geneticCode];
    const analysis::StartCodon& start = analysis::startCodons()[request.startCodon];
    const std::string_view codeName = code.itemText.substr(0, code.itemText.find(' '));
    std::string met;
    const auto row = [&](long long frame, long long first, long long end, std::string_view residues) {
        if (request.startAsMet && residues.front() != 'M') {
            met.assign(residues);
            met.front() = 'M';
            residues = met;
        }
        const auto length = static_cast<long long>(residues.size() - (residues.ends_with('*') ? 1 : 0));
        Row(out) << record.id << frame << first << end << length << start.itemText << codeName
                 << static_cast<long long>(ncbiTables[request.geneticCode]) << residues;
    };
    const bool round = circular(request, record);
    const auto length = static_cast<long long>(rna.size());
    const auto forward = [&](int first, std::string_view residues) {
        const long long end = first - 1LL + 3LL * static_cast<long long>(residues.size());
        row((first - 1) % 3 + 1LL, first, round ? onCircle(end, length) : end, residues);
    };
    if (request.strands != Strands::Reverse) {
        if (round) {
            analysis::forEachCircularProtein(rna, start.codon, code.table, forward,
                                             analysis::UnreadableCodons::ReadAsAmbiguous);
        } else {
            analysis::forEachProtein(rna, start.codon, code.table, forward,
                                     analysis::UnreadableCodons::ReadAsAmbiguous);
        }
    }
    if (request.strands != Strands::Forward) {
        analysis::forEachReverseProtein(
            rna, start.codon, code.table,
            [&](int first, std::string_view residues) {
                const long long end = first + 1LL - 3LL * static_cast<long long>(residues.size());
                row(-((length - first) % 3 + 1LL), first, round ? onCircle(end, length) : end, residues);
            },
            analysis::UnreadableCodons::ReadAsAmbiguous,
            round ? workspace::Topology::Circular : workspace::Topology::Linear);
    }
}

constexpr std::array translateColumns = {
    TableColumn{"record", "the record's id"},
    TableColumn{"frame", "1, 2 or 3: the reading frame, (start - 1) mod 3 + 1; with --strand, -1, -2 or -3 on the "
                         "other strand, (length - start) mod 3 + 1 with a minus"},
    TableColumn{"start", "the first base of the start codon, counted from 1 on the forward strand (on the other "
                         "strand the highest base of the protein's codons)"},
    TableColumn{"end", "the last base of the last codon read (the stop codon, when there is one); on the other "
                       "strand the lowest; on a circular record a protein read over the origin ends at a base "
                       "counted again from 1"},
    TableColumn{"length", "the residues of the protein, a final stop not counted"},
    TableColumn{"start_codon", "the start codon, such as AUG"},
    TableColumn{"code", "the genetic code, SGC0 to SGC9"},
    TableColumn{"table", "NCBI's number of that code's translation table"},
    TableColumn{"protein", "the residues in one-letter codes, a stop codon as a final *; a codon holding n or "
                           "another IUPAC letter gives the residue that all its readings share, else X (a gap: X), "
                           "and the protein goes on"},
};

} // namespace

const TableLayout translateTable{translateColumns, "", "", translateRows};

std::optional<std::size_t> geneticCodeOfNcbiTable(int number)
{
    if (number == 11) { // bacterial, archaeal and plant plastid: table 1's codons, other starts
        return 0;
    }
    for (std::size_t code = 0; code < ncbiTables.size(); ++code) {
        if (ncbiTables[code] == number) {
            return code;
        }
    }
    return std::nullopt;
}

std::string_view acceptedNcbiTables()
{
    return "1, 2, 3, 4, 5, 6, 9, 10 or 11";
}

} // namespace batch
