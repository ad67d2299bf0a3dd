// The pictures of a gene over any input: the text before a line "ORIGIN" is
// read as a record's header lines (its FEATURES table), the letters after it
// as the bases (at most 14000). The features read lie within 1..INT_MAX with
// start <= end; the sequence view's rows, the map's page and the plot's page
// keep within their sizes; the map names every site or lists it; the SVG of
// both is written without a fault.

#include <sstream>

#include "analysis/ContentPlot.h"
#include "analysis/GeneDrawing.h"
#include "analysis/GeneMap.h"
#include "analysis/SequenceView.h"
#include "fuzz/FuzzSupport.h"
#include "genefiles/GenBankFeatures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    const std::size_t origin = text.find("ORIGIN");
    std::vector<std::string> header;
    std::size_t at = 0;
    const std::size_t headerEnd = origin == std::string_view::npos ? text.size() : origin;
    while (at < headerEnd) {
        const std::size_t end = std::min(text.find('\n', at), headerEnd);
        header.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::string bases;
    for (std::size_t i = origin == std::string_view::npos ? text.size() : origin + 6; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == 'a' || c == 'c' || c == 'g' || c == 't' || c == 'u' || c == 'n') && bases.size() < 14000) {
            bases.push_back(c);
        }
    }

    analysis::GeneSketch sketch;
    sketch.name = header.empty() ? std::string() : header.front().substr(0, 40);
    sketch.bases = bases;
    sketch.circular = !bases.empty() && bases.front() == 'c';
    for (const genefiles::GenBankFeature& f : genefiles::readFeatureTable(header)) {
        FUZZ_REQUIRE(f.start >= 1 && f.start <= f.end);
        sketch.features.push_back({f.start, f.end, f.complement, f.label});
    }
    const analysis::CutPositionTable cuts = analysis::findAllCutPositions(sketch.bases);
    std::vector<std::string> unknown;
    sketch.sites = analysis::siteMarks(cuts, analysis::chooseEnzymes(sketch.name, cuts, unknown));

    for (const bool complement : {false, true}) {
        for (const analysis::ViewRow& row : analysis::sequenceViewRows(sketch, complement)) {
            FUZZ_REQUIRE(row.firstBase >= 1);
            if (row.kind == analysis::ViewRowKind::Bases || row.kind == analysis::ViewRowKind::Complement) {
                FUZZ_REQUIRE(static_cast<int>(row.text.size()) <= analysis::sequenceRowWidth);
            }
        }
    }
    for (const auto& [columns, rows] : {std::pair{76, 21}, std::pair{20, 8}, std::pair{198, 58}}) {
        const analysis::MapPage page = analysis::layoutMap(sketch, columns, rows);
        FUZZ_REQUIRE(static_cast<int>(page.rows.size()) <= rows);
        for (const std::string& r : page.rows) {
            FUZZ_REQUIRE(static_cast<int>(r.size()) <= columns);
        }
        FUZZ_REQUIRE(page.sites.size() == sketch.sites.size());
        const std::vector<analysis::ContentWindow> windows =
            analysis::slidingWindows(sketch.bases, analysis::gcRichKind, 1 + static_cast<int>(size % 150), 1 + static_cast<int>(size % 17));
        const analysis::PlotPage plot =
            analysis::layoutPlot(windows, analysis::gcRichKind, static_cast<int>(bases.size()), {{1, 5}}, columns, rows);
        FUZZ_REQUIRE(plot.rows.empty() || static_cast<int>(plot.rows.size()) == rows);
        for (const std::u32string& r : plot.rows) {
            FUZZ_REQUIRE(static_cast<int>(r.size()) <= columns);
        }
    }
    std::ostringstream svg;
    analysis::writeMapSvg(sketch, svg);
    analysis::writePlotSvg(sketch.name, static_cast<int>(bases.size()),
                           analysis::slidingWindows(sketch.bases, analysis::atRichKind, 100, 10), analysis::atRichKind,
                           100, 10, {}, svg);
    return 0;
}
