#include "commands/WorkspaceCommands.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "commands/CommandSteps.h"
#include "dialogs/SharedDialogs.h"
#include "dialogs/WorkProgress.h"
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

// Runs one GenBank page; on OK its six header fields become the typed texts,
// each cut or padded to exactly 80 characters. Returns false on Cancel, with
// the header untouched.
bool askGenBankPage(Context& context, std::size_t page)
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
        context.genes.genBankHeader.field(static_cast<int>(page * pageFieldCount + i + 1)).assign(text);
    }
    // Typed fields are no longer the record a loaded gene came from.
    context.genes.genBankHeader.record.clear();
    return true;
}

// The Open dialog and the import into `slot`, whose bases are already blank.
// A file that cannot be read leaves them blank and is reported; what the file
// held that did not become bases (more than 14000, other IUPAC letters,
// further records) or no bases at all is told in one message.
void importBasesInto(Context& context, workspace::GeneKind kind, workspace::SequenceBuffer& slot)
{
    const std::optional<std::string> path = dialogs::chooseResultFile(context.program, dialogs::FileUse::Read);
    if (!path) {
        return;
    }
    workspace::SequenceBuffer work;
    dialogs::ReadProgress progress(context.program, "Add a Gene");
    const auto imported = genefiles::importSequenceText(*path, work, progress.watcher());
    progress.close();
    // Stopped by Esc, Ctrl-C or a signal: the slot keeps what it held when the read began.
    if (progress.stopped() || io::stopRequested()) {
        return;
    }
    slot = work;
    if (!imported) {
        dialogs::showError(context.program, imported.error());
        return;
    }
    workspace::noteSlotSource(kind, *path);
    if (const std::string notes = genefiles::importMessage(imported.value()); !notes.empty()) {
        tui::messageBox(context.program, notes, tui::MessageKind::Warning);
    }
}

} // namespace

void addGene(Context& context)
{
    const std::optional<workspace::GeneKind> kind = chooseGeneKind(context, "Add a Gene", "Format for the New Gene");
    if (!kind) {
        return;
    }
    workspace::GeneWorkspace& genes = context.genes;
    switch (*kind) {
    case workspace::GeneKind::Fasta: {
        // The slot is emptied before the name is asked, so Cancel leaves it empty.
        genes.clearSlot(workspace::GeneKind::Fasta);
        workspace::PromptText name;
        if (!dialogs::promptText(context.program, "Create a FASTA Gene", "Name of the Gene", name)) {
            return;
        }
        genes.fastaName.assign(name.view());
        importBasesInto(context, *kind, genes.fastaSequence);
        break;
    }
    case workspace::GeneKind::RawData:
        genes.clearSlot(workspace::GeneKind::RawData);
        importBasesInto(context, *kind, genes.rawDataSequence);
        break;
    case workspace::GeneKind::GenBank:
        // Each confirmed page stays in effect; the old bases go only once all three are confirmed.
        for (std::size_t page = 0; page < pageLabels.size(); ++page) {
            if (!askGenBankPage(context, page)) {
                return;
            }
        }
        genes.genBankSequence.clear();
        importBasesInto(context, *kind, genes.genBankSequence);
        break;
    }
}

} // namespace commands
