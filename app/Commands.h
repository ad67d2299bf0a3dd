#pragma once

#include <cstdint>

namespace app {

// Every command number the application dispatches. The framework's standard
// commands (quit 1, menu 3, OK 10, Cancel 11) live in tui/.
enum Command : std::uint16_t {
    cmNew = 100,
    cmFlatFileSearch = 101,
    cmAddGene = 105,
    cmDeleteGene = 107,
    cmSequenceSearch = 117,
    cmGcRichSearch = 118,
    cmAtRichSearch = 119,
    cmPurineRichSearch = 120,
    cmPyrimidineRichSearch = 121,
    cmRestrictionSites = 122,
    cmTranslate = 126,
    cmAbout = 129,
    cmSaveGene = 130,
    cmLoadGene = 131,
    cmChangeDirectory = 132,
    cmViewFile = 140,        // File, View a File
    cmViewLastResult = 141,  // F3: the file a command wrote last
    cmShowGene = 142,        // Edit Gene, Show a Gene: asks which
    cmShowPanelGene = 143,   // F4 (and Enter on the desktop): the gene chosen in the workspace panel
    cmTopology = 144,        // Edit Gene, Topology...: linear or circular
    cmDigest = 145,          // Rest. Enz., Digest...
    cmCutters = 146,         // Rest. Enz., Unique Cutters: unique, double and triple cutters
};

} // namespace app
