#include "commands/AnalysisCommands.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/FlatFileRun.h"
#include "analysis/FlatFileSearch.h"
#include "analysis/GeneticCodes.h"
#include "analysis/RestrictionMap.h"
#include "analysis/SequenceSearch.h"
#include "analysis/StrandSearch.h"
#include "analysis/Translation.h"
#include "commands/CommandSteps.h"
#include "dialogs/ChoiceDialog.h"
#include "dialogs/SharedDialogs.h"
#include "dialogs/WorkProgress.h"
#include "io/AtomicFile.h"
#include "io/FileResult.h"
#include "io/ReadableFile.h"
#include "tui/MessageBox.h"
#include "tui/Program.h"
#include "workspace/GeneWorkspace.h"
#include "workspace/SlotHistory.h"

namespace commands {

namespace {

constexpr std::string_view searchTitle = "Search for a Sequence";
constexpr std::string_view whichGeneLabel = "Search which gene?";
constexpr std::string_view sequenceLabel = "What is the sequence?";
constexpr std::string_view richGeneLabel = "Which Type of Gene?";
constexpr std::string_view minLengthLabel = "What is the minimum length?";
constexpr std::string_view minPercentageLabel = "What is the minimum percentage?";

// The gene-kind chooser, then the chosen slot's bases. An analysis of an
// empty slot would only write an empty result: that is said instead ("The
// FASTA slot is empty.") and nothing is returned, as for Cancel.
const workspace::SequenceBuffer* chooseGeneWithBases(Context& context, std::string_view title,
                                                     std::string_view label)
{
    const std::optional<workspace::GeneKind> kind = chooseGeneKind(context, title, label);
    if (!kind) {
        return nullptr;
    }
    const workspace::SequenceBuffer& gene = context.genes.sequence(*kind);
    if (gene.length() > 0) {
        return &gene;
    }
    dialogs::showError(context.program, "The " + std::string(workspace::geneKindName(*kind)) + " slot is empty.");
    return nullptr;
}

// The topology of the slot that `gene` (one of context.genes' buffers) is.
workspace::Topology topologyOf(const Context& context, const workspace::SequenceBuffer* gene)
{
    for (const workspace::GeneKind kind :
         {workspace::GeneKind::Fasta, workspace::GeneKind::RawData, workspace::GeneKind::GenBank}) {
        if (&context.genes.sequence(kind) == gene) {
            return context.genes.topology(kind);
        }
    }
    return workspace::Topology::Unknown;
}

// Replaces the file `path` that the file-name rule chose with what `produce`
// writes. A file that cannot be written is reported by name and reason; it
// and any older file of that name stay as they were.
// Returns whether the file was written.
bool writeChosenFile(Context& context, const std::string& path, const std::function<bool(std::ostream&)>& produce)
{
    const io::WriteResult result = io::writeFileAtomically(path, produce);
    if (result.failed()) {
        dialogs::showError(context.program, result.error);
    }
    return result.written();
}

// "1 region", "3 regions".
std::string counted(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// How a typed pattern shows in a note: the empty one, which stands everywhere, by name.
std::string shownPattern(std::string_view pattern)
{
    return pattern.empty() ? std::string("the empty pattern") : std::string(pattern);
}

// Asks for one limit of a rich-region scan. A value the scan cannot use is
// refused with a message and asked for again, the refused text selected in
// the prompt; Cancel gives nothing back.
std::optional<int> askScanLimit(tui::Program& program, std::string_view title, std::string_view label,
                                analysis::ScanLimit limit)
{
    workspace::PromptText text;
    if (!dialogs::promptText(program, title, label, text)) {
        return std::nullopt;
    }
    while (true) {
        const analysis::PromptNumber number = analysis::readPromptNumber(text.view());
        const std::string_view problem = analysis::scanLimitProblem(limit, number);
        if (problem.empty()) {
            return number.value;
        }
        dialogs::showError(program, problem);
        if (!dialogs::promptTextAgain(program, title, label, text)) {
            return std::nullopt;
        }
    }
}

constexpr dialogs::ChoiceLayout geneticCodeDialog{
    {7, 3, 70, 19}, "Translate RNA --> Protein", {3, 3, 60, 12}, "Which Genetic Code", {17, 13, 27, 15},
    {30, 13, 40, 15}};
constexpr dialogs::ChoiceLayout startCodonDialog{
    {23, 4, 55, 17}, "RNA --> Protein", {3, 3, 21, 9}, "Which Start Codon to use?", {4, 10, 14, 12},
    {17, 10, 27, 12}};

// The strands of the sequence search; Forward, first, is the one-strand search.
constexpr dialogs::ChoiceLayout searchStrandDialog{
    {16, 3, 57, 14}, searchTitle, {3, 3, 38, 6}, "Search which strand?", {10, 8, 20, 10}, {23, 8, 33, 10}};
constexpr std::array<std::string_view, 3> searchStrandItems{"~F~orward strand", "~R~everse strand (complement)",
                                                            "~B~oth strands"};

// The frames of the translation; the first item is the three-frame one.
constexpr dialogs::ChoiceLayout translationFramesDialog{
    {18, 4, 60, 15}, "RNA --> Protein", {3, 3, 39, 6}, "Which reading frames?", {9, 8, 19, 10}, {22, 8, 32, 10}};
constexpr std::array<std::string_view, 3> translationFrameItems{
    "~3~ frames of the gene", "3 frames of the ~c~omplement", "~6~ frames, both strands"};

// How a protein from an alternative start codon begins.
constexpr dialogs::ChoiceLayout startResidueDialog{
    {14, 4, 64, 15}, "RNA --> Protein", {3, 3, 47, 5}, "First residue of each protein?", {14, 7, 24, 9},
    {27, 7, 37, 9}};
constexpr std::array<std::string_view, 2> startResidueItems{"~A~s the code reads the start codon",
                                                            "~M~ (Met), as a CDS is translated"};

} // namespace

std::optional<analysis::PromptNumber> promptNumber(tui::Program& program, std::string_view title,
                                                   std::string_view label)
{
    workspace::PromptText text;
    if (!dialogs::promptText(program, title, label, text)) {
        return std::nullopt;
    }
    return analysis::readPromptNumber(text.view());
}

std::optional<RichScanAnswers> lastRichScanAnswers(const CommandState& state, const analysis::RichScanKind& kind)
{
    for (const RememberedScanAnswers& r : state.richScanAnswers) {
        if (r.first == kind.first && r.second == kind.second) {
            return r.answers;
        }
    }
    return std::nullopt;
}

void searchSequence(Context& context)
{
    const workspace::SequenceBuffer* gene = chooseGeneWithBases(context, searchTitle, whichGeneLabel);
    if (gene == nullptr) {
        return;
    }
    const workspace::SequenceBuffer searchCopy = *gene;
    workspace::PromptText text;
    if (!dialogs::promptText(context.program, searchTitle, sequenceLabel, text)) {
        return;
    }
    const analysis::SearchPattern pattern = analysis::searchPattern(text.view());
    const std::optional<std::uint16_t> strand = dialogs::chooseOne(context.program, searchStrandDialog, searchStrandItems);
    if (!strand) {
        return;
    }
    const auto strands = static_cast<analysis::SearchStrands>(*strand);
    const std::optional<std::string> path = dialogs::chooseResultFile(context.program, dialogs::FileUse::Write);
    if (!path) {
        return;
    }
    // A circular gene is searched over its origin too.
    const workspace::Topology topology = topologyOf(context, gene);
    const bool circular = topology == workspace::Topology::Circular;
    const std::vector<analysis::StrandHit> positions = analysis::findStrandMatches(
        analysis::bufferSequence(searchCopy), pattern.view(), strands, false, topology);
    if (!writeChosenFile(context, *path, [&](std::ostream& out) {
            analysis::writeStrandSearchResult(out, positions, circular ? searchCopy.length() : 0);
            return true;
        })) {
        return;
    }
    if (positions.empty()) {
        noteWrittenEmpty(context, *path, "No occurrence of " + shownPattern(pattern.view()) + "; the result file is empty.");
    } else {
        noteWritten(context, *path, counted(positions.size(), "position", "positions") + " of " +
                             shownPattern(pattern.view()) + ".");
    }
}

void searchFlatFile(Context& context)
{
    workspace::PromptText text;
    if (!dialogs::promptText(context.program, searchTitle, sequenceLabel, text)) {
        return;
    }
    const analysis::SearchPattern pattern = analysis::searchPattern(text.view());
    const std::optional<std::string> flatName = dialogs::chooseResultFile(context.program, dialogs::FileUse::Read);
    if (!flatName) {
        return;
    }
    io::FileResult<io::ReadableFile> flatFile = io::openForReading(*flatName);
    if (!flatFile) {
        dialogs::showError(context.program, flatFile.error());
        return;
    }
    // Cancel here closes the flat file with flatFile.
    const std::optional<std::string> path = dialogs::chooseResultFile(context.program, dialogs::FileUse::Write);
    if (!path) {
        return;
    }

    dialogs::WorkProgress progress(context.program, std::string(searchTitle), "Searching the flat file",
                                   "Esc stops the search.", context.state.flatFileProgress.showAfter);
    // The same engine as helixbench-batch flatfile: every core, a large file
    // in parts; progress and Esc on this thread.
    const analysis::FlatFileInput input{*flatName, {}, flatFile.value().fd()};
    analysis::FlatFileRunOptions options;
    options.progress = [&progress](std::uint64_t done, std::uint64_t total) { return progress.update(done, total); };
    options.progressEvery = context.state.flatFileProgress.updateEvery;
    options.totalBytes = flatFile.value().size();
    options.work = &context.state.workSequence;
    analysis::FlatFileRunReport report;
    const bool written = writeChosenFile(context, *path, [&](std::ostream& out) {
        report = analysis::runFlatFileSearch(std::span(&input, 1), pattern.view(), out, options);
        // Stopped by Esc or by a read error: no result file replaces the old one.
        // An output failure stays in the stream's state and is reported by name.
        progress.close(); // before any message on how it went
        return report.end != analysis::FlatFileSearchEnd::cancelled &&
               report.end != analysis::FlatFileSearchEnd::readFailed;
    });
    if (report.end == analysis::FlatFileSearchEnd::readFailed) {
        dialogs::showError(context.program, report.failure);
    } else if (report.ok() && !report.entriesCut.empty()) {
        // a note on what went unsearched, not a failure (and not when no search ran)
        std::string notes = analysis::entriesCutMessage(report.entriesCut.front());
        if (const std::string unread = analysis::endMarkMessage(report.bytesAfterEndMark.front()); !unread.empty()) {
            notes += (notes.empty() ? "" : " ") + *flatName + ": " + unread;
        }
        if (!notes.empty()) {
            tui::messageBox(context.program, notes, tui::MessageKind::Warning);
        }
    }
    if (!written) {
        return;
    }
    if (report.entriesSearched == 0) {
        // An empty result of a file of another kind must not pass for one without a match.
        tui::messageBox(context.program, analysis::noEntriesMessage(*flatName), tui::MessageKind::Warning);
    }
    const std::string entries = counted(report.entriesSearched, "entry", "entries");
    if (report.matches == 0) {
        noteWrittenEmpty(context, *path, "No occurrence of " + shownPattern(pattern.view()) + " in " + entries +
                                  "; the result file is empty.");
    } else {
        noteWritten(context, *path, counted(report.matches, "occurrence", "occurrences") + " of " +
                             shownPattern(pattern.view()) + " in " + entries + " searched.");
    }
}

void scanRichRegions(Context& context, const analysis::RichScanKind& kind)
{
    const workspace::SequenceBuffer* gene = chooseGeneWithBases(context, kind.title, richGeneLabel);
    if (gene == nullptr) {
        return;
    }
    const workspace::SequenceBuffer scanCopy = *gene;
    const std::optional<int> minLength = askScanLimit(context.program, kind.title, minLengthLabel, analysis::ScanLimit::MinimumLength);
    if (!minLength) {
        return;
    }
    const std::optional<int> minPercentage =
        askScanLimit(context.program, kind.title, minPercentageLabel, analysis::ScanLimit::MinimumPercentage);
    if (!minPercentage) {
        return;
    }
    std::vector<RememberedScanAnswers>& answers = context.state.richScanAnswers;
    std::erase_if(answers, [&](const RememberedScanAnswers& r) { return r.first == kind.first && r.second == kind.second; });
    answers.push_back({kind.first, kind.second, {*minLength, *minPercentage}});
    const std::optional<std::string> path = dialogs::chooseResultFile(context.program, dialogs::FileUse::Write);
    if (!path) {
        return;
    }
    std::size_t regions = 0;
    if (!writeChosenFile(context, *path, [&](std::ostream& out) {
            regions = analysis::writeRichRegions(kind, scanCopy, *minLength, *minPercentage, out);
            return true;
        })) {
        return;
    }
    // A region ends at its last counted letter, so it may be shorter than the
    // window that found it: the note gives the windows' limits.
    const std::string windows = "in windows of " + std::to_string(*minLength) + "+ bases at " +
                                std::to_string(*minPercentage) + "%";
    if (regions == 0) {
        noteWrittenEmpty(context, *path, "No " + std::string(kind.heading) + " " + windows + ": the result file is empty.");
    } else {
        noteWritten(context, *path, std::to_string(regions) + " " + std::string(kind.heading) + (regions == 1 ? " " : "s ") +
                             windows + ".");
    }
}

void mapRestrictionSites(Context& context)
{
    const workspace::SequenceBuffer* gene = chooseGeneWithBases(context, "Search for RE Sites", whichGeneLabel);
    if (gene == nullptr) {
        return;
    }
    context.state.workSequence = *gene;
    const workspace::Topology topology = topologyOf(context, gene);
    const std::optional<std::string> path = dialogs::chooseResultFile(context.program, dialogs::FileUse::Write);
    if (!path) {
        return;
    }
    analysis::RestrictionMapCounts counts;
    if (!writeChosenFile(context, *path, [&](std::ostream& out) {
            counts = analysis::writeRestrictionMap(context.state.workSequence, out, topology);
            return true;
        })) {
        return;
    }
    noteWritten(context, *path, std::to_string(counts.enzymesThatCut) + " of " + std::to_string(analysis::enzymeTable().size()) +
                         " enzymes cut, at " + counted(counts.sites, "site", "sites") + ".");
}

void translateToProtein(Context& context)
{
    const std::optional<std::uint16_t> code = dialogs::chooseOne(context.program, geneticCodeDialog, analysis::geneticCodeItems());
    if (!code) {
        return;
    }
    const std::optional<std::uint16_t> start = dialogs::chooseOne(context.program, startCodonDialog, analysis::startCodonItems());
    if (!start) {
        return;
    }
    analysis::TranslationChoices choices;
    const std::optional<std::uint16_t> frames = dialogs::chooseOne(context.program, translationFramesDialog, translationFrameItems);
    if (!frames) {
        return;
    }
    choices.strands = *frames == 0 ? analysis::TranslationStrands::Forward
                      : *frames == 1 ? analysis::TranslationStrands::Reverse
                                     : analysis::TranslationStrands::Both;
    // AUG reads as M under every code.
    if (analysis::startCodons().at(*start).codon != "aug") {
        const std::optional<std::uint16_t> residue = dialogs::chooseOne(context.program, startResidueDialog, startResidueItems);
        if (!residue) {
            return;
        }
        choices.startAsMet = *residue == 1;
    }
    const workspace::SequenceBuffer* gene = chooseGeneWithBases(context, searchTitle, whichGeneLabel);
    if (gene == nullptr) {
        return;
    }
    choices.topology = topologyOf(context, gene);
    // analysis::writeTranslation reads its own RNA copy of this one.
    const workspace::SequenceBuffer geneCopy = *gene;
    const std::optional<std::string> path = dialogs::chooseResultFile(context.program, dialogs::FileUse::Write);
    if (!path) {
        return;
    }
    const analysis::GeneticCode& geneticCode = analysis::geneticCodes().at(*code);
    const std::string_view startCodon = analysis::startCodons().at(*start).codon;
    std::size_t proteins = 0;
    if (!writeChosenFile(context, *path, [&](std::ostream& out) {
            proteins = analysis::writeTranslation(geneCopy, geneticCode, startCodon, out, choices);
            return true;
        })) {
        return;
    }
    noteWritten(context, *path, counted(proteins, "protein", "proteins") + " from " + std::string(startCodon) + ".");
}

} // namespace commands
