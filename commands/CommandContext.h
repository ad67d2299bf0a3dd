#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "workspace/GeneWorkspace.h"
#include "workspace/SequenceBuffer.h"

namespace tui {
class Program;
}

namespace commands {

// How the flat-file search shows its progress: a box appears once the search
// has run for `showAfter`, and the search reports (and looks for Esc) every
// `updateEvery` and once at its end. Tests shorten both.
struct FlatFileProgressTiming {
    std::chrono::milliseconds showAfter{500};
    std::chrono::milliseconds updateEvery{100};
};

// The two limits a rich-region scan was answered with.
struct RichScanAnswers {
    int minLength = 0;
    int minPercentage = 0;
};
// The last answers of one scan kind, known by its first two letters.
struct RememberedScanAnswers {
    char first;
    char second;
    RichScanAnswers answers;
};

// The values the commands keep from one run to the next, for the whole run
// of the program.
struct CommandState {
    std::uint16_t geneKindChoice = 0;     // the last gene choice: 0..2 as GeneKind, 3 for "All Genes"
    workspace::SequenceBuffer workSequence; // the working copy of the flat-file search and the restriction map
    std::string lastWrittenFile;          // the file a command wrote last, which F3 shows ("" before the first)
    std::vector<RememberedScanAnswers> richScanAnswers; // of every scan kind answered so far
    FlatFileProgressTiming flatFileProgress;
};

// What a command routine works with: the program that runs its dialogs, the
// genes in memory and the commands' own values.
struct Context {
    tui::Program& program;
    workspace::GeneWorkspace& genes;
    CommandState& state;
};

} // namespace commands
