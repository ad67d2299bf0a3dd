/*
 * Lays out a gene as rows of text, a line of up to 60 bases at a time. sequenceViewRows walks the
 * bases once and, for each line, has the site rows built above the bases and the feature rows
 * beneath them. Each of these takes its columns from baseColumn, which keeps ticks, names and bars
 * in step with the letters. Names and bars that would collide are spread over levels by
 * stackLabels, and each level becomes a row of its own. The sites must come in ascending position,
 * because one iterator moves through them and never goes back.
 */
#include "analysis/SequenceView.h"

#include <algorithm>

#include "util/NucleotideLetters.h"

namespace analysis {

namespace {

// Writes `text` into `row` from `column`, growing the row with blanks as needed.
void putText(std::string& row, int column, std::string_view text)
{
    // A negative column counts as 0. Cells already written are overwritten, so callers keep texts
    // apart by giving them different levels.
    const auto at = static_cast<std::size_t>(std::max(column, 0));
    if (row.size() < at + text.size()) {
        row.resize(at + text.size(), ' ');
    }
    row.replace(at, text.size(), text);
}

void trimEnd(std::string& row)
{
    // A row with nothing but blanks becomes empty.
    const std::size_t last = row.find_last_not_of(' ');
    row.resize(last == std::string::npos ? 0 : last + 1);
}

// The rows of site names and ticks over the line of bases from `first` (1-based) to `last`.
void addSiteRows(std::vector<ViewRow>& rows, std::span<const SiteMark> marks, int first)
{
    if (marks.empty()) {
        return;
    }
    std::vector<int> columns;
    std::vector<int> widths;
    std::string ticks;
    for (const SiteMark& mark : marks) {
        // The caller passes only marks lying on this line, so the offset stays within 0 to 59. Two
        // marks at one position share a single tick, but each keeps its own name.
        const int column = baseColumn(mark.position - first);
        columns.push_back(column);
        widths.push_back(static_cast<int>(mark.name.size()));
        putText(ticks, column, "|");
    }
    const std::vector<PlacedLabel> placed = stackLabels(columns, widths, 0, 0);
    int levels = 0;
    for (const PlacedLabel& p : placed) {
        levels = std::max(levels, p.level + 1);
    }
    // placed[i] belongs to marks[i], so the marks must be walked in the order in which their
    // columns were handed to stackLabels.
    std::vector<std::string> names(static_cast<std::size_t>(levels));
    for (std::size_t i = 0; i < marks.size(); ++i) {
        putText(names[static_cast<std::size_t>(placed[i].level)], placed[i].column, marks[i].name);
    }
    // The highest level on top, so that level 0 stands right over its ticks.
    for (int level = levels - 1; level >= 0; --level) {
        rows.push_back({ViewRowKind::SiteNames, first, std::move(names[static_cast<std::size_t>(level)])});
    }
    rows.push_back({ViewRowKind::SiteTicks, first, std::move(ticks)});
}

void addFeatureRows(std::vector<ViewRow>& rows, std::span<const FeatureSpan> features, int first, int last)
{
    std::vector<const FeatureSpan*> here;
    for (const FeatureSpan& f : features) {
        // Keeps a feature that touches this line at all; one whose start lies after its end is not
        // drawn.
        if (f.start <= last && f.end >= first && f.start <= f.end) {
            here.push_back(&f);
        }
    }
    if (here.empty()) {
        return;
    }
    std::vector<int> columns;
    std::vector<int> widths;
    std::vector<std::string> pieces;
    for (const FeatureSpan* f : here) {
        const int from = std::max(f->start, first);
        const int to = std::min(f->end, last);
        const int startColumn = baseColumn(from - first);
        const int endColumn = baseColumn(to - first);
        // The bar also covers the blanks between groups: bases 8 to 12 of the first line stand at
        // columns 13 to 18, which gives six cells for five bases.
        std::string bar(static_cast<std::size_t>(endColumn - startColumn + 1), '=');
        // The arrowhead goes only on the line that holds the feature's real end. Where the feature
        // is cut by the line break the bar keeps its plain '=', showing that it continues.
        if (f->reverse && f->start >= first) {
            bar.front() = '<';
        }
        if (!f->reverse && f->end <= last) {
            bar.back() = '>';
        }
        // The label inside a bar long enough to hold it with room on both sides,
        // so that it never runs past the row; else after the bar.
        const std::string label = " " + f->label + " ";
        // The label already carries its two blanks, so the 6 leaves at least three bar cells on
        // either side. A four-letter label needs a bar of 12 and then starts at cell 3.
        if (bar.size() >= label.size() + 6) {
            bar.replace((bar.size() - label.size()) / 2, label.size(), label);
            pieces.push_back(bar);
        } else {
            pieces.push_back(bar + " " + f->label);
        }
        columns.push_back(startColumn);
        // The width covers the bar together with a label written after it, so stacking keeps the
        // next piece clear of both.
        widths.push_back(static_cast<int>(pieces.back().size()));
    }
    const std::vector<PlacedLabel> placed = stackLabels(columns, widths, 0, 0);
    int levels = 0;
    for (const PlacedLabel& p : placed) {
        levels = std::max(levels, p.level + 1);
    }
    std::vector<std::string> texts(static_cast<std::size_t>(levels));
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        putText(texts[static_cast<std::size_t>(placed[i].level)], placed[i].column, pieces[i]);
    }
    // Level 0 comes first here, right beneath the bases, the reverse of the order used for site
    // names.
    for (std::string& text : texts) {
        trimEnd(text);
        rows.push_back({ViewRowKind::Feature, first, std::move(text)});
    }
}

} // namespace

char complementBase(char base)
{
    return util::dnaComplements[static_cast<unsigned char>(base)]; // s, w, n and anything else: itself
}

std::vector<ViewRow> sequenceViewRows(const GeneSketch& gene, bool complement)
{
    std::vector<ViewRow> rows;
    const int length = static_cast<int>(gene.bases.size());
    // An estimate only; further levels of names or bars make the vector grow.
    rows.reserve(static_cast<std::size_t>(length / basesPerLine + 1) * 5);
    if (gene.circular && length > 0) {
        rows.push_back({ViewRowKind::Origin, 1, std::string(static_cast<std::size_t>(baseColumn(0)), ' ') +
                                                    "v origin (circular gene)"});
    }
    auto mark = gene.sites.begin();
    for (int first = 1; first <= length; first += basesPerLine) {
        const int last = std::min(first + basesPerLine - 1, length);
        // Passes over marks before position 1. On later lines it finds nothing to skip, since the
        // previous line took every mark up to its last base.
        while (mark != gene.sites.end() && mark->position < first) {
            ++mark;
        }
        auto markEnd = mark;
        while (markEnd != gene.sites.end() && markEnd->position <= last) {
            ++markEnd;
        }
        addSiteRows(rows, std::span<const SiteMark>(mark, markEnd), first);
        mark = markEnd;

        std::string basesRow = std::to_string(first);
        // Right-aligns the number in its five cells; the min keeps the unsigned subtraction from
        // wrapping if the number were ever longer.
        basesRow.insert(0, static_cast<std::size_t>(positionWidth) - std::min<std::size_t>(basesRow.size(), positionWidth), ' ');
        std::string complementRow(static_cast<std::size_t>(positionWidth), ' ');
        for (int p = first; p <= last; ++p) {
            const int offset = p - first;
            const char base = gene.bases[static_cast<std::size_t>(p - 1)];
            // Offset 0 gets a blank too, the one after the number, so the first base lands in
            // column 6 and the eleventh in column 17, as baseColumn says.
            const std::size_t gap = offset % basesPerGroup == 0 ? 1 : 0;
            basesRow.append(gap, ' ');
            basesRow.push_back(base);
            complementRow.append(gap, ' ');
            complementRow.push_back(complementBase(base));
        }
        rows.push_back({ViewRowKind::Bases, first, std::move(basesRow)});
        if (complement) {
            rows.push_back({ViewRowKind::Complement, first, std::move(complementRow)});
        }
        addFeatureRows(rows, gene.features, first, last);
        rows.push_back({ViewRowKind::Gap, first, {}});
    }
    return rows;
}

} // namespace analysis
