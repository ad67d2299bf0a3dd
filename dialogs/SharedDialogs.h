#pragma once

#include <string_view>

#include "workspace/FixedText.h"

namespace dialogs {

// The gene-kind chooser. Sets geneKindChoice to 0, runs the dialog and, on OK,
// stores the chosen kind (0 FASTA, 1 Raw Data, 2 GenBank) in geneKindChoice.
// Returns false on Cancel; geneKindChoice is then 0.
bool chooseGeneKind(std::string_view title, std::string_view label);

// The one-line text prompt. Opens holding 80 blanks (shown selected); on OK
// stores what stood in the input line (up to 128 characters, unchanged) in
// `text` and returns true. Returns false on Cancel and leaves `text` as 80 blanks.
bool promptText(std::string_view title, std::string_view label, workspace::PromptText& text);

// The Open dialog. On success resultFileName holds the full name of an existing
// regular file; otherwise it is left as it was (a missing file is reported with
// "Cannot find file (%s).").
void promptOpenFile();

// The Save dialog. On success resultFileName holds the full name of the chosen
// file, which need not exist; otherwise it is left as it was.
void promptSaveFile();

// True exactly for an existing regular file (a symbolic link to one counts).
// Never opens the file, so a FIFO or a device cannot make it wait.
bool fileExists(std::string_view name);

enum class FileUse { Read, Write };

// The file-name rule: blanks resultFileName, runs the Open or Save prompt and
// returns whether a file was chosen (its name is then workspace::resultFilePath()).
bool chooseResultFile(FileUse use);

// The error message box (40 by 9, centred, titled "Error", one OK button).
void showError(std::string_view message);

} // namespace dialogs
