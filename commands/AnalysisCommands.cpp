#include "commands/AnalysisCommands.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/FlatFileRun.h"
#include "analysis/FlatFileSearch.h"
#include "analysis/GeneticCodes.h"
#include "analysis/MismatchSearch.h"
#include "analysis/RestrictionMap.h"
#include "analysis/SequenceSearch.h"
#include "analysis/StrandSearch.h"
#include "analysis/Translation.h"
#include "batch/GeneTables.h"
#include "commands/CommandSteps.h"
#include "dialogs/ChoiceDialog.h"
#include "dialogs/SharedDialogs.h"
#include "dialogs/WorkProgress.h"
#include "genefiles/SequenceRecords.h"
#include "io/AtomicFile.h"
#include "io/ByteSource.h"
#include "io/FileResult.h"
#include "io/ReadableFile.h"
#include "tui/Controls.h"
#include "tui/Dialog.h"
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

// The gene-kind chooser, then the chosen slot's bases; nothing for Cancel or
// an empty slot (chooseFilledGene).
const workspace::SequenceBuffer* chooseGeneWithBases(Context& context, std::string_view title,
                                                     std::string_view label)
{
    const std::optional<workspace::GeneKind> kind = chooseFilledGene(context, title, label);
    return kind ? &context.genes.sequence(*kind) : nullptr;
}

// The slot that `gene` (one of context.genes' buffers) is.
workspace::GeneKind kindOf(const Context& context, const workspace::SequenceBuffer* gene)
{
    for (const workspace::GeneKind kind : {workspace::GeneKind::Fasta, workspace::GeneKind::RawData}) {
        if (&context.genes.sequence(kind) == gene) {
            return kind;
        }
    }
    return workspace::GeneKind::GenBank;
}

// The topology of the slot that `gene` is.
workspace::Topology topologyOf(const Context& context, const workspace::SequenceBuffer* gene)
{
    return context.genes.topology(kindOf(context, gene));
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

// The KIND operand of helixbench-batch rich that names `kind`.
std::string_view richKindName(const analysis::RichScanKind& kind)
{
    if (kind.first == 'g' && kind.second == 'c') {
        return "gc";
    }
    if (kind.first == 'a') {
        return kind.second == 't' ? "at" : "purine";
    }
    return "pyrimidine";
}

// Passes what is written on to `out`, counting its lines into `lines`.
class LineCounter : public std::streambuf {
public:
    LineCounter(std::ostream& out, std::size_t& lines) : out_(out), lines_(lines) {}

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char ch = traits_type::to_char_type(c);
        lines_ += ch == '\n' ? 1 : 0;
        return out_.put(ch) ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* text, std::streamsize size) override
    {
        lines_ += static_cast<std::size_t>(std::count(text, text + size, '\n'));
        return out_.write(text, size) ? size : 0;
    }

private:
    std::ostream& out_;
    std::size_t& lines_;
};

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

// The request of `helixbench-batch SUBCOMMAND --format tsv`, its options to be set.
batch::BatchRequest tableRequest(std::string_view subcommand)
{
    batch::BatchRequest request;
    request.subcommand = batch::findSubcommand(subcommand);
    request.format = batch::TableFormat::Tsv;
    return request;
}

// The file of the gene of `kind` as the batch tool is given it: the one it was
// last loaded from or saved to (a Raw Data gene's record takes its name).
std::string geneFileName(workspace::GeneKind kind)
{
    const std::string_view file = workspace::slotFile(kind);
    return file.empty() ? std::string("Raw_Data") : std::string(file);
}

// Writes the table of `request` for the gene of `kind` into the file `path`,
// as helixbench-batch writes it for that gene's file. Returns the table's rows,
// or nothing when the file was not written (said in a message).
std::optional<std::size_t> writeGeneTableFile(Context& context, const std::string& path, workspace::GeneKind kind,
                                              const batch::BatchRequest& request)
{
    std::ostringstream table;
    if (!batch::writeGeneTable(request, context.genes, kind, geneFileName(kind), table)) {
        return std::nullopt; // only a stop signal ends it early, and the program is ending
    }
    const std::string text = std::move(table).str();
    if (!writeChosenFile(context, path, [&](std::ostream& out) {
            out << text;
            return true;
        })) {
        return std::nullopt;
    }
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return lines > 0 ? lines - 1 : 0;
}

// The note of a table written.
void noteTableWritten(Context& context, const std::string& path, std::size_t rows)
{
    noteWritten(context, path, "a TSV table of " + counted(rows, "row", "rows") + ".");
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
constexpr std::array<std::string_view, 3> searchStrandItems{"~F~orward strand", "~R~everse strand (complement)",
                                                            "~B~oth strands"};
// How the pattern's letters are compared; Exact, first, is the design's search.
constexpr std::array<std::string_view, 2> patternLetterItems{"~E~xact letters, as typed",
                                                             "~I~UPAC codes (r, y, n, ...)"};

// What the sequence search asks after the pattern. The first answers (the
// forward strand, no mismatch, exact letters) are the one-strand exact search.
struct SearchChoices {
    analysis::SearchStrands strands = analysis::SearchStrands::Forward;
    int mismatches = 0;
    bool iupac = false;
};

// The number of mismatches typed: a whole number from 0 to
// analysis::maxMismatches, blanks around it allowed.
std::optional<int> readMismatches(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view digits = text.substr(first, text.find_last_not_of(' ') - first + 1);
    int n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9' || n > analysis::maxMismatches) {
            return std::nullopt;
        }
        n = n * 10 + (c - '0');
    }
    if (n > analysis::maxMismatches) {
        return std::nullopt;
    }
    return n;
}

// One dialog: the strands, the mismatches allowed and how letters are
// compared. A number of mismatches that cannot be used is refused with a
// message and the dialog asked again as it was answered; Cancel gives nothing.
std::optional<SearchChoices> askSearchChoices(tui::Program& program)
{
    std::uint16_t strand = 0;
    std::uint16_t letters = 0;
    std::string typed = "0";
    while (true) {
        tui::Dialog dialog({16, 3, 62, 19}, std::string(searchTitle));
        auto& strands = dialog.add<tui::RadioButtons>(
            tui::Rect{3, 3, 40, 6}, std::vector<std::string>(searchStrandItems.begin(), searchStrandItems.end()));
        dialog.add<tui::Label>(tui::Rect{2, 2, 30, 3}, "Search which strand?", &strands);
        auto& mismatches = dialog.add<tui::InputLine>(tui::Rect{22, 7, 29, 8}, 3);
        dialog.add<tui::Label>(tui::Rect{2, 7, 22, 8}, "~M~ismatches allowed:", &mismatches);
        auto& compared = dialog.add<tui::RadioButtons>(
            tui::Rect{3, 10, 40, 12}, std::vector<std::string>(patternLetterItems.begin(), patternLetterItems.end()));
        dialog.add<tui::Label>(tui::Rect{2, 9, 30, 10}, "Pattern letters:", &compared);
        dialog.add<tui::Button>(tui::Rect{10, 13, 20, 15}, "~O~k", tui::cmOK, true);
        dialog.add<tui::Button>(tui::Rect{23, 13, 33, 15}, "Cancel", tui::cmCancel);
        strands.setValue(strand);
        mismatches.setText(typed);
        compared.setValue(letters);
        if (program.execView(dialog) == tui::cmCancel) {
            return std::nullopt;
        }
        strand = strands.value();
        letters = compared.value();
        typed = mismatches.text();
        if (const std::optional<int> n = readMismatches(typed)) {
            return SearchChoices{static_cast<analysis::SearchStrands>(strand), *n, letters == 1};
        }
        dialogs::showError(program, "The mismatches allowed must be a whole number from 0 to " +
                                        std::to_string(analysis::maxMismatches) + ".");
    }
}

// ", up to 2 mismatches" after a pattern in a note; nothing for an exact search.
std::string mismatchesNoted(int mismatches)
{
    return mismatches == 0 ? std::string() : ", up to " + counted(static_cast<std::size_t>(mismatches), "mismatch",
                                                                  "mismatches");
}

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
    const std::optional<SearchChoices> choices = askSearchChoices(context.program);
    if (!choices) {
        return;
    }
    const std::optional<dialogs::ChosenResultFile> file = dialogs::chooseResultFileAndLayout(context.program);
    if (!file) {
        return;
    }
    const std::string* path = &file->path;
    if (file->layout == dialogs::ResultLayout::Table) {
        // As helixbench-batch search --format tsv [--strand S] [--mismatches N] [--iupac].
        batch::BatchRequest request = tableRequest("search");
        request.pattern = pattern.str();
        request.strands = choices->strands == analysis::SearchStrands::Forward   ? batch::Strands::Forward
                          : choices->strands == analysis::SearchStrands::Reverse ? batch::Strands::Reverse
                                                                                : batch::Strands::Both;
        request.iupac = choices->iupac;
        request.mismatches = choices->mismatches;
        if (choices->mismatches > 0) {
            request.given |= batch::options::mismatches;
        }
        if (const auto rows = writeGeneTableFile(context, *path, kindOf(context, gene), request)) {
            noteTableWritten(context, *path, *rows);
        }
        return;
    }
    // A circular gene is searched over its origin too.
    const workspace::Topology topology = topologyOf(context, gene);
    const int circle = topology == workspace::Topology::Circular ? searchCopy.length() : 0;
    const std::string_view bases = analysis::bufferSequence(searchCopy);
    const std::vector<analysis::StrandHit> positions = analysis::findStrandMatches(
        bases, pattern.view(), choices->strands, choices->iupac, topology, choices->mismatches);
    if (!writeChosenFile(context, *path, [&](std::ostream& out) {
            if (choices->mismatches > 0) {
                analysis::writeMismatchSearchResult(out, positions, bases, pattern.view(), choices->iupac, circle);
            } else {
                analysis::writeStrandSearchResult(out, positions, circle);
            }
            return true;
        })) {
        return;
    }
    const std::string searched = shownPattern(pattern.view()) + mismatchesNoted(choices->mismatches);
    if (positions.empty()) {
        noteWrittenEmpty(context, *path, "No occurrence of " + searched + "; the result file is empty.");
    } else {
        noteWritten(context, *path, counted(positions.size(), "position", "positions") + " of " + searched + ".");
    }
}

namespace {

// The flat-file search written as helixbench-batch flatfile --format tsv
// writes it, on every core; Esc in `progress` stops it, and a stopped search
// or a read error leaves the older result file as it was.
void searchFlatFileTable(Context& context, const std::string& pattern, const std::string& flatName,
                         const io::ReadableFile& flatFile, const std::string& path, dialogs::WorkProgress& progress)
{
    batch::BatchRequest request = tableRequest("flatfile");
    request.pattern = pattern;
    // gzip input is decompressed on the way, as the batch tool reads it.
    const std::unique_ptr<io::ByteSource> source = io::openByteSource(flatFile.fd());
    const std::uint64_t total = flatFile.size();
    batch::InputTableEnd end;
    std::size_t lines = 0;
    const bool written = writeChosenFile(context, path, [&](std::ostream& out) {
        LineCounter counted(out, lines);
        std::ostream counting(&counted);
        end = batch::writeInputTable(request, *source, genefiles::RecordLayout::GenBank, flatName, counting,
                                     [&] {
                                         // The records read ahead of the rows written: once all is read, rows are still written.
                                         const std::uint64_t done = source->bytesConsumed();
                                         return total > 0 && done >= total ? progress.updateWriting(total)
                                                                           : progress.update(done, total);
                                     });
        counting.flush();
        progress.close();
        if (counting.fail()) {
            out.setstate(std::ios::failbit);
        }
        return end.completed;
    });
    if (end.failed) {
        dialogs::showError(context.program, io::sourceFailureMessage(flatName, *source));
    } else if (end.completed && end.bytesAfterEndMark > 0) {
        tui::messageBox(context.program, flatName + ": " + analysis::endMarkMessage(end.bytesAfterEndMark),
                        tui::MessageKind::Warning);
    }
    if (!written) {
        return;
    }
    if (!end.anyRecord) {
        tui::messageBox(context.program, analysis::noEntriesMessage(flatName), tui::MessageKind::Warning);
    }
    noteTableWritten(context, path, lines > 0 ? lines - 1 : 0);
}

} // namespace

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
    const std::optional<dialogs::ChosenResultFile> file = dialogs::chooseResultFileAndLayout(context.program);
    if (!file) {
        return;
    }
    const std::string* path = &file->path;

    dialogs::WorkProgress progress(context.program, std::string(searchTitle), "Searching the flat file",
                                   "Esc stops the search.", context.state.flatFileProgress.showAfter);
    if (file->layout == dialogs::ResultLayout::Table) {
        searchFlatFileTable(context, pattern.str(), *flatName, flatFile.value(), *path, progress);
        return;
    }
    // The same engine as helixbench-batch flatfile: every core, a large file
    // in parts; progress and Esc on this thread.
    const analysis::FlatFileInput input{*flatName, {}, flatFile.value().fd()};
    analysis::FlatFileRunOptions options;
    options.progress = [&progress](std::uint64_t done, std::uint64_t total) { return progress.update(done, total); };
    options.writing = [&progress, total = flatFile.value().size()] { return progress.updateWriting(total); };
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
        std::string notes = analysis::entriesCutMessage(report.cutEntryBases.front());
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
    const std::optional<dialogs::ChosenResultFile> file = dialogs::chooseResultFileAndLayout(context.program);
    if (!file) {
        return;
    }
    const std::string* path = &file->path;
    if (file->layout == dialogs::ResultLayout::Table) {
        batch::BatchRequest request = tableRequest("rich");
        request.richKind = kind;
        request.richKindName = richKindName(kind);
        request.minLength = *minLength;
        request.minPercentage = *minPercentage;
        if (const auto rows = writeGeneTableFile(context, *path, kindOf(context, gene), request)) {
            noteTableWritten(context, *path, *rows);
        }
        return;
    }
    std::size_t regions = 0;
    if (!writeChosenFile(context, *path, [&](std::ostream& out) {
            // A circular gene is scanned over its origin too.
            regions = topologyOf(context, gene) == workspace::Topology::Circular
                          ? analysis::writeCircularRichRegions(kind, scanCopy, *minLength, *minPercentage, out)
                          : analysis::writeRichRegions(kind, scanCopy, *minLength, *minPercentage, out);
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
    const std::optional<dialogs::ChosenResultFile> file = dialogs::chooseResultFileAndLayout(context.program);
    if (!file) {
        return;
    }
    const std::string* path = &file->path;
    if (file->layout == dialogs::ResultLayout::Table) {
        if (const auto rows = writeGeneTableFile(context, *path, kindOf(context, gene), tableRequest("sites"))) {
            noteTableWritten(context, *path, *rows);
        }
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
    const std::optional<dialogs::ChosenResultFile> file = dialogs::chooseResultFileAndLayout(context.program);
    if (!file) {
        return;
    }
    const std::string* path = &file->path;
    if (file->layout == dialogs::ResultLayout::Table) {
        batch::BatchRequest request = tableRequest("translate");
        request.geneticCode = *code;
        request.startCodon = *start;
        request.startAsMet = choices.startAsMet;
        request.strands = *frames == 0 ? batch::Strands::Forward
                          : *frames == 1 ? batch::Strands::Reverse
                                         : batch::Strands::Both;
        if (const auto rows = writeGeneTableFile(context, *path, kindOf(context, gene), request)) {
            noteTableWritten(context, *path, *rows);
        }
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
