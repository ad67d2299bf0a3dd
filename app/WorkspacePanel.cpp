#include "app/WorkspacePanel.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "workspace/GeneWorkspace.h"
#include "workspace/SlotHistory.h"

namespace app {

namespace {

using workspace::GeneKind;

constexpr std::array<GeneKind, 3> slots{GeneKind::Fasta, GeneKind::RawData, GeneKind::GenBank};
// From this width on the panel spells out the length and the changed flag.
constexpr int wideLayoutFrom = 60;

// The name the user knows the gene by: the FASTA name line or the GenBank LOCUS field.
std::string geneName(GeneKind kind)
{
    switch (kind) {
    case GeneKind::Fasta: return std::string(workspace::geneWorkspace.fastaName.trimmed());
    case GeneKind::RawData: return {};
    case GeneKind::GenBank: break;
    }
    return std::string(workspace::geneWorkspace.genBankHeader.field(1).trimmed());
}

// `text` cut or padded to exactly `width` characters; a cut loses the end and shows "~".
std::string fitted(std::string text, int width, bool keepEnd = false)
{
    const auto w = static_cast<std::size_t>(std::max(width, 0));
    if (text.size() > w) {
        if (w == 0) {
            return {};
        }
        // A file name keeps its end (the name itself), anything else its beginning.
        text = keepEnd ? "~" + text.substr(text.size() - (w - 1)) : text.substr(0, w - 1) + "~";
    }
    text.resize(w, ' ');
    return text;
}

std::string rightAligned(const std::string& text, int width)
{
    const auto w = static_cast<std::size_t>(std::max(width, 0));
    return text.size() >= w ? text.substr(0, w) : std::string(w - text.size(), ' ') + text;
}

} // namespace

std::vector<std::string> WorkspacePanel::rows(int width)
{
    const int inner = std::max(width - 4, 0);
    const bool wide = width >= wideLayoutFrom;
    // kind, name, length, file, flag; the blanks between them count too.
    const int kindWidth = 8;
    const int lengthWidth = wide ? 11 : 5;
    const int flagWidth = wide ? 7 : 1;
    const int free = std::max(inner - kindWidth - lengthWidth - flagWidth - 4, 0);
    const int nameWidth = free * 2 / 5;
    const int fileWidth = free - nameWidth;
    std::vector<std::string> lines;
    for (const GeneKind kind : slots) {
        std::string line = fitted(std::string(workspace::geneKindName(kind)), kindWidth) + " ";
        if (!workspace::slotHoldsGene(kind)) {
            line += "(empty)";
        } else {
            const int bases = workspace::geneWorkspace.sequence(kind).length();
            // A circular gene says so where the panel is wide enough.
            const bool circular = workspace::geneWorkspace.circular(kind);
            const std::string length = wide ? std::to_string(bases) +
                                                  (circular ? " circ." : bases == 1 ? " base" : " bases")
                                            : std::to_string(bases);
            const bool changed = workspace::slotChanged(kind);
            // A gene that holds less than its file is no saved copy of it.
            const bool cut = workspace::slotCut(kind);
            const std::string flag = wide ? (changed ? "changed" : cut ? "cut" : "saved") : (changed ? "*" : cut ? "~" : " ");
            line += fitted(geneName(kind), nameWidth) + " " + rightAligned(length, lengthWidth) + " " +
                    fitted(std::string(workspace::slotFile(kind)), fileWidth, true) + " " + fitted(flag, flagWidth);
        }
        lines.push_back(fitted(line, inner));
    }
    return lines;
}

void WorkspacePanel::draw(tui::DrawContext& context)
{
    const int h = std::min(panelHeight, height());
    const int top = height() - h;
    const tui::Rect box{0, top, width(), top + h};
    if (box.empty() || width() < 8) {
        return;
    }
    context.fill(box, U' ', tui::Style::InfoPane);
    context.frame(box, false, tui::Style::InfoPane);
    context.text(2, top, width() >= wideLayoutFrom ? " Genes in memory " : " Genes (* changed) ",
                 tui::Style::InfoPane);
    const std::vector<std::string> lines = rows(width());
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) + 1 < h - 1; ++i) {
        const bool chosen = static_cast<std::size_t>(selected_) == i;
        context.text(2, top + 1 + static_cast<int>(i), lines[i], chosen ? tui::Style::ListFocused : tui::Style::InfoPane);
    }
}

void WorkspacePanel::moveSelection(int by)
{
    const int at = std::clamp(static_cast<int>(selected_) + by, 0, static_cast<int>(slots.size()) - 1);
    selected_ = slots[static_cast<std::size_t>(at)];
}

} // namespace app
