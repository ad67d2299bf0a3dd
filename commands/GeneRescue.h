#pragma once

#include <string>
#include <vector>

namespace tui {
class Program;
}

namespace commands {

// What a rescue wrote: the files, by absolute name, and the messages of
// those slots that could be written nowhere.
struct GeneRescue {
    std::vector<std::string> written;
    std::vector<std::string> failures;
};

// After a hangup or SIGTERM: each slot holding a gene not saved since it was
// last loaded or saved is written, crash-safe and in its own layout, to a file
// of its own in the current directory ("helixbench-rescued-fasta.save", and
// -raw-data, -genbank; "-2", "-3" ... before ".save" when the name is taken), or
// in $HOME when the current directory refuses it. Nothing is written when no
// gene is unsaved. Runs after the screen is given back, while the stop signal
// is still recorded: the writes go on regardless of it.
GeneRescue rescueUnsavedGenes();

// The rescue files in the current directory and in $HOME, by absolute name.
std::vector<std::string> rescuedGeneFiles();

// At the start: when rescue files lie in the current directory or $HOME, a
// message box says where, and that Load a Gene reads them.
void tellOfRescuedGenes(tui::Program& program);

} // namespace commands
