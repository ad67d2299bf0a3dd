/*
 * Prepares plain data for drawing a gene: its name, bases and features, its cut sites, and places
 * for labels. geneSketchOf fills a sketch from a workspace slot but leaves the sites empty. Those
 * come from chooseEnzymes, which turns typed text into table rows, and siteMarks, which turns rows
 * into sorted marks. A row number indexes both the cut table and enzymeTable(), so the two must
 * keep the same order. stackLabels stands apart and works on columns and widths alone.
 */
#include "analysis/GeneDrawing.h"

#include <algorithm>
#include <numeric>

#include "genefiles/GenBankFeatures.h"
#include "util/AsciiCase.h"

namespace analysis {

namespace {

bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes must be compared first: this form of std::equal reads as many characters of `b` as
    // `a` has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return util::lowerAscii(x) == util::lowerAscii(y); });
}

} // namespace

GeneSketch geneSketchOf(const workspace::GeneWorkspace& genes, workspace::GeneKind kind)
{
    auto trimmed = [](std::string_view text) {
        const std::size_t first = text.find_first_not_of(' ');
        return first == std::string_view::npos ? std::string()
                                               : std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
    };
    GeneSketch sketch;
    // A view, not a copy: changing the slot's sequence affects the sketch.
    sketch.bases = genes.sequence(kind).sequence();
    switch (kind) {
    case workspace::GeneKind::Fasta:
        sketch.name = trimmed(genes.fastaName.view());
        if (sketch.name.empty()) {
            sketch.name = "FASTA gene";
        }
        break;
    case workspace::GeneKind::RawData: sketch.name = "Raw Data gene"; break;
    case workspace::GeneKind::GenBank: {
        const std::string locus = trimmed(genes.genBankHeader.field(1).view());
        // Keeps the first word: "AB0001 1200 bp" gives "AB0001". With no blank, find returns npos
        // and substr takes the whole text.
        sketch.name = locus.empty() ? std::string("GenBank gene") : locus.substr(0, locus.find(' '));
        const workspace::GenBankRecord& record = genes.genBankHeader.record;
        sketch.circular = record.topology == workspace::Topology::Circular;
        for (const genefiles::GenBankFeature& f : genefiles::readFeatureTable(record.headerLines)) {
            sketch.features.push_back({f.start, f.end, f.complement, f.label});
        }
        break;
    }
    }
    return sketch;
}

std::string_view enzymeName(const EnzymeEntry& enzyme)
{
    const std::size_t end = enzyme.label.find(" --");
    // A label without " --" is the name as it stands.
    return end == std::string_view::npos ? enzyme.label : enzyme.label.substr(0, end);
}

std::vector<std::size_t> uniqueCutters(const CutPositionTable& cuts)
{
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        // Rows that do not cut at all are left out just like those that cut twice or more.
        if (cuts[i].size() == 1) {
            rows.push_back(i);
        }
    }
    return rows;
}

std::vector<std::size_t> chooseEnzymes(std::string_view typed, const CutPositionTable& cuts,
                                       std::vector<std::string>& unknown)
{
    unknown.clear();
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < typed.size()) {
        // Skips any run of separators, so "EcoRI, BamHI" gives two words and no empty one between
        // them.
        const std::size_t start = typed.find_first_not_of(" ,", at);
        if (start == std::string_view::npos) {
            break;
        }
        // The last word has no separator after it; min turns npos into the end of the text.
        const std::size_t end = std::min(typed.find_first_of(" ,", start), typed.size());
        words.push_back(typed.substr(start, end - start));
        at = end;
    }
    // Text of only blanks and commas counts as nothing typed. "unique" has its meaning only when
    // alone; beside other words it is looked up as an enzyme name.
    if (words.empty() || (words.size() == 1 && sameNameIgnoringCase(words[0], "unique"))) {
        return uniqueCutters(cuts);
    }
    // One flag per row merges repeated names and brings the result into table order, whatever
    // order was typed.
    std::vector<bool> chosen(enzymeCount, false);
    for (const std::string_view word : words) {
        if (sameNameIgnoringCase(word, "all")) {
            for (std::size_t i = 0; i < cuts.size(); ++i) {
                // Adds to the flags and clears none, so an enzyme also typed by name stays chosen
                // even if it does not cut.
                chosen[i] = chosen[i] || !cuts[i].empty();
            }
            continue;
        }
        bool known = false;
        // The loop goes on after a hit, so every row bearing the name is chosen.
        for (std::size_t i = 0; i < enzymeCount; ++i) {
            if (sameNameIgnoringCase(enzymeName(enzymeTable()[i]), word)) {
                chosen[i] = true;
                known = true;
            }
        }
        if (!known) {
            unknown.emplace_back(word);
        }
    }
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < enzymeCount; ++i) {
        if (chosen[i]) {
            rows.push_back(i);
        }
    }
    return rows;
}

std::vector<SiteMark> siteMarks(const CutPositionTable& cuts, std::span<const std::size_t> chosen)
{
    // The row travels with its mark because SiteMark has no field for it and the sort needs it.
    std::vector<std::pair<std::size_t, SiteMark>> marks;
    for (const std::size_t row : chosen) {
        // Tested before the row indexes either table; a row out of range is skipped silently.
        if (row >= cuts.size()) {
            continue;
        }
        for (const int position : cuts[row]) {
            marks.push_back({row, SiteMark{position, std::string(enzymeName(enzymeTable()[row]))}});
        }
    }
    std::stable_sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) {
        // If rows 7 and 2 both cut at 100, the mark of row 2 comes first.
        return a.second.position != b.second.position ? a.second.position < b.second.position : a.first < b.first;
    });
    std::vector<SiteMark> result;
    result.reserve(marks.size());
    for (auto& m : marks) {
        result.push_back(std::move(m.second));
    }
    return result;
}

std::vector<PlacedLabel> stackLabels(std::span<const int> columns, std::span<const int> widths, int limit,
                                     int maxLevels)
{
    // Per level, the first free column after the labels already on it (labels
    // come mostly in column order, so the rightmost end is what matters; a
    // label further left is checked against every span of the level).
    std::vector<std::vector<std::pair<int, int>>> levels;
    std::vector<PlacedLabel> placed;
    placed.reserve(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // A label without a width of its own counts as 0 wide.
        const int width = i < widths.size() ? widths[i] : 0;
        int start = columns[i];
        if (limit > 0 && start + width > limit) {
            // With limit 80, a label 10 wide wanted at 75 starts at 70. One wider than the limit
            // starts at 0 and still runs past it.
            start = std::max(0, limit - width);
        }
        const int end = start + width;  // exclusive; one blank must follow
        int level = -1;
        for (std::size_t l = 0; l < levels.size() && level < 0; ++l) {
            const bool free = std::none_of(levels[l].begin(), levels[l].end(), [&](const auto& span) {
                // The added 1 keeps the blank: beside a label over columns 0 to 4 (end 5), a start
                // at 5 is refused and one at 6 fits.
                return start < span.second + 1 && span.first < end + 1;
            });
            if (free) {
                level = static_cast<int>(l);
            }
        }
        // Reached when no existing level has room; a new one is opened unless the maximum is in
        // use.
        if (level < 0 && (maxLevels == 0 || static_cast<int>(levels.size()) < maxLevels)) {
            levels.emplace_back();
            level = static_cast<int>(levels.size()) - 1;
        }
        if (level >= 0) {
            levels[static_cast<std::size_t>(level)].push_back({start, end});
        }
        // A label without room is added too, with level -1, so the result matches `columns` index
        // by index.
        placed.push_back({start, level});
    }
    return placed;
}

} // namespace analysis
