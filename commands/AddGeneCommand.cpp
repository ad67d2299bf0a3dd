#include "commands/WorkspaceCommands.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "commands/CommandSteps.h"
#include "dialogs/SharedDialogs.h"
#include "dialogs/WorkProgress.h"
#include "genefiles/GeneFileFormat.h"
#include "genefiles/SequenceImport.h"
#include "io/StopSignal.h"
#include "tui/Controls.h"
#include "tui/Dialog.h"
#include "tui/MessageBox.h"
#include "tui/Program.h"
#include "workspace/GeneWorkspace.h"
#include "workspace/SlotHistory.h"

namespace commands {

namespace {

constexpr int pageFieldCount = 6;
constexpr std::size_t pageInputLength = 128;

// The labels of the three GenBank pages; page p, line i fills header field 6p + i + 1.
constexpr std::array<std::array<std::string_view, pageFieldCount>, 3> pageLabels{{
    {"LOCUS", "DEFINITION", "ACCESSION", "KEYWORDS", "SOURCE", "ORGANISM (line 1 of 3 )"},
    {"ORGANISM (line 2 of 3)", "ORGANISM (line 3 of 3)", "REFERENCE", "AUTHORS", "TITLE (line 1 of 3)",
     "TITLE (line 2 of 3 )"},
    {"TITLE (line 3 of 3)", "JOURNAL", "STANDARD", "COMMENT (line 1 of 2)", "COMMENT (line 2 of 2)", "BASECOUNT"},
}};

// Runs one GenBank page; on OK its six fields of `header` become the typed
// texts, each cut or padded to exactly 80 characters. Returns false on Cancel,
// with the header untouched.
bool askGenBankPage(Context& context, std::size_t page, workspace::GenBankHeader& header)
{
    tui::Dialog dialog({18, 0, 62, 23}, "Add a GenBank Gene");
    std::array<tui::InputLine*, pageFieldCount> inputs{};
    for (int i = 0; i < pageFieldCount; ++i) {
        auto& input = dialog.add<tui::InputLine>(tui::Rect{3, 3 + 3 * i, 41, 4 + 3 * i}, pageInputLength);
        dialog.add<tui::Label>(tui::Rect{2, 2 + 3 * i, 37, 3 + 3 * i},
                               std::string(pageLabels[page][static_cast<std::size_t>(i)]), &input);
        inputs[static_cast<std::size_t>(i)] = &input;
    }
    dialog.add<tui::Button>(tui::Rect{15, 20, 25, 22}, "~O~k", tui::cmOK, true);
    dialog.add<tui::Button>(tui::Rect{28, 20, 38, 22}, "Cancel", tui::cmCancel);

    const std::string blanks(workspace::textFieldCapacity, ' ');
    for (tui::InputLine* input : inputs) {
        input->setText(blanks);
    }
    if (context.program.execView(dialog) == tui::cmCancel) {
        return false;
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::string text = inputs[i]->text().substr(0, workspace::textFieldCapacity);
        text.resize(workspace::textFieldCapacity, ' ');
        header.field(static_cast<int>(page * pageFieldCount + i + 1)).assign(text);
    }
    // Typed fields are no record read from a file.
    header.record.clear();
    return true;
}

// The Open dialog and the import into `bases` (blank). A file that cannot be
// read is reported. Returns the file read whole, or nothing (no file chosen,
// the read stopped or failed). With `topology` the dialog also asks for the
// gene's shape, which it then holds: circular also when the text's record
// says so (a LOCUS line, a FASTA header's "[topology=circular]").
std::optional<std::string> importBases(Context& context, workspace::GeneKind kind, workspace::SequenceBuffer& bases,
                                       std::string& notes, workspace::Topology* topology)
{
    const std::optional<std::string> path =
        topology != nullptr ? dialogs::promptOpenFileAndTopology(context.program, *topology)
                            : dialogs::chooseResultFile(context.program, dialogs::FileUse::Read);
    if (!path) {
        return std::nullopt;
    }
    dialogs::ReadProgress progress(context.program, "Add a Gene");
    std::string firstLine;
    const auto imported = genefiles::importSequenceText(*path, bases, progress.watcher(), &firstLine);
    progress.close();
    if (progress.stopped() || io::stopRequested()) {
        return std::nullopt;
    }
    if (!imported) {
        dialogs::showError(context.program, imported.error());
        return std::nullopt;
    }
    notes = genefiles::importMessage(imported.value());
    const genefiles::AddedLayout layout = genefiles::addedLayout(kind, firstLine, *path);
    if (layout.refused) {
        dialogs::showError(context.program, layout.message);
        return std::nullopt;
    }
    if (!layout.message.empty()) {
        notes = notes.empty() ? layout.message : layout.message + " " + notes;
    }
    // A text whose record says it is circular gives a circular gene.
    if (topology != nullptr && imported.value().circular) {
        *topology = workspace::Topology::Circular;
    }
    return path;
}

} // namespace

void addGene(Context& context)
{
    const std::optional<workspace::GeneKind> kind = chooseGeneKind(context, "Add a Gene", "Format for the New Gene");
    if (!kind || !mayLoseGene(context, *kind)) {
        return;
    }
    // The new gene is made aside and replaces the slot only once its file has
    // been read whole: Esc or Cancel at any step leaves the slot, its file and
    // its history as they were.
    workspace::GeneWorkspace draft;
    switch (*kind) {
    case workspace::GeneKind::Fasta: {
        workspace::PromptText name;
        if (!dialogs::promptText(context.program, "Create a FASTA Gene", "Name of the Gene", name)) {
            return;
        }
        draft.fastaName.assign(name.view());
        break;
    }
    case workspace::GeneKind::RawData: break;
    case workspace::GeneKind::GenBank:
        for (std::size_t page = 0; page < pageLabels.size(); ++page) {
            if (!askGenBankPage(context, page, draft.genBankHeader)) {
                return;
            }
        }
        break;
    }
    std::string notes;
    // A FASTA or Raw Data gene's shape is asked in the Open dialog; a GenBank
    // gene typed in has no LOCUS line that says it.
    workspace::Topology topology = workspace::Topology::Linear;
    const bool askShape = *kind != workspace::GeneKind::GenBank;
    const std::optional<std::string> path =
        importBases(context, *kind, draft.sequence(*kind), notes, askShape ? &topology : nullptr);
    if (!path) {
        return;
    }
    workspace::GeneWorkspace& genes = context.genes;
    switch (*kind) {
    case workspace::GeneKind::Fasta: genes.fastaName = draft.fastaName; break;
    case workspace::GeneKind::RawData: break;
    case workspace::GeneKind::GenBank: genes.genBankHeader = draft.genBankHeader; break;
    }
    genes.sequence(*kind) = draft.sequence(*kind);
    if (askShape) {
        // The new gene's own shape, never the one of the gene it replaces.
        genes.setTopology(*kind, topology == workspace::Topology::Circular ? topology : workspace::Topology::Unknown);
    }
    workspace::noteSlotSource(*kind, *path);
    if (!notes.empty()) {
        tui::messageBox(context.program, notes, tui::MessageKind::Warning);
    }
}

} // namespace commands
