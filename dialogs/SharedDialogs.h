#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "workspace/FixedText.h"
#include "workspace/GeneWorkspace.h"

namespace tui {
class Program;
}

namespace dialogs {

// Every dialog here runs on the program it is handed.

// The gene-kind chooser, opening on FASTA. Returns the chosen kind on OK and
// nothing on Cancel.
std::optional<workspace::GeneKind> chooseGeneKind(tui::Program& program, std::string_view title,
                                                  std::string_view label);

// The one-line text prompt. Opens holding 80 blanks (shown selected); on OK
// stores what stood in the input line (up to 128 characters, unchanged) in
// `text` and returns true. Returns false on Cancel and leaves `text` as 80 blanks.
bool promptText(tui::Program& program, std::string_view title, std::string_view label, workspace::PromptText& text);

// The same prompt opening with what `text` holds (shown selected), to ask
// again for a value that was refused. On Cancel `text` becomes 80 blanks.
bool promptTextAgain(tui::Program& program, std::string_view title, std::string_view label,
                     workspace::PromptText& text);

// The Open dialog ("Open File", wildcard "*.txt", history list 2). Returns
// the absolute name of an existing regular file (up to 4095 bytes, never cut,
// without trailing blanks), or nothing (a name that is no existing regular
// file is reported with "Cannot find file (%s).").
std::optional<std::string> promptOpenFile(tui::Program& program);

// promptOpenFile() that also asks the new gene's shape: a "~T~opology"
// cluster of "~L~inear" and "~C~ircular" beside the file list, opening on
// `topology` (linear unless it is circular). On a chosen file `topology` is
// what was chosen; on nothing it stays as it was.
std::optional<std::string> promptOpenFileAndTopology(tui::Program& program, workspace::Topology& topology);

// The Save dialog ("Save File", same wildcard and history list). Returns the
// absolute name of the chosen file, which need not exist but whose directory
// does (the dialog refuses others and stays open), or nothing.
std::optional<std::string> promptSaveFile(tui::Program& program);

// True exactly for an existing regular file (a symbolic link to one counts).
// Never opens the file, so a FIFO or a device cannot make it wait. The name is
// used as it stands (no blanks trimmed); an empty one, or one longer than 4095
// bytes, is false.
bool fileExists(std::string_view name);

enum class FileUse { Read, Write };

// The file-name rule: runs the Open or Save prompt and returns the chosen
// file, or nothing. A file chosen in the Save dialog that exists already is
// replaced only after replaceQuestion() is answered Yes; No opens the Save
// dialog again.
std::optional<std::string> chooseResultFile(tui::Program& program, FileUse use);

// What a result file holds: the analysis's own layout, or the table that
// helixbench-batch writes for it with --format tsv (tab-separated, one header
// line), which a spreadsheet reads.
enum class ResultLayout : std::uint16_t { Report, Table };

struct ChosenResultFile {
    std::string path;
    ResultLayout layout = ResultLayout::Report;
};

// chooseResultFile(FileUse::Write) with a choice of layout in the Save dialog:
// a "~W~rite as" cluster of "~R~eport" (the default) and "~T~SV table" beside
// the file list. A No to the Replace question opens the Save dialog again with
// the layout last chosen. Nothing on Cancel.
std::optional<ChosenResultFile> chooseResultFileAndLayout(tui::Program& program);

// The Open dialog for a file to look at: as chooseResultFile(FileUse::Read),
// but a name that exists as something else than a regular file or a directory
// (a FIFO, a device, a socket) is taken as well, so that the viewer can say
// what it is instead of "Cannot find file".
std::optional<std::string> chooseFileToView(tui::Program& program);

// "NAME already exists. Replace it?", NAME being the last part of `path`.
std::string replaceQuestion(std::string_view path);

// Asks "Genes not saved: KINDS. Discard them?" when a slot holds a gene that
// changed since it was last saved or loaded (KINDS lists them, "FASTA, GenBank").
// Returns true when nothing would be lost or the answer was Yes.
bool confirmDiscard(tui::Program& program);

// After a command wrote the file `path`: the status line shows "Wrote NAME:
// SUMMARY" until the next key (NAME shortened at its beginning to fit the
// screen).
void noteWritten(tui::Program& program, std::string_view path, std::string_view summary);
// The same for a result that is empty, with `text` saying so in place of the summary.
void noteWrittenEmpty(tui::Program& program, std::string_view text);

// The error message box (40 by 9, centred, titled "Error", one OK button).
void showError(tui::Program& program, std::string_view message);

} // namespace dialogs
