#include "app/CommandTable.h"

#include <array>

#include "app/Commands.h"
#include "commands/AnalysisCommands.h"
#include "commands/AppCommands.h"
#include "commands/GeneFileCommands.h"
#include "commands/WorkspaceCommands.h"
#include "workspace/GeneWorkspace.h"

namespace app {

namespace {

constexpr std::array<std::string_view, 5> titles{"~F~ile", "~E~dit Gene", "~S~earch", "~R~est. Enz.",
                                                 "~T~ranslation"};

using enum MenuTitle;

constexpr std::array<CommandEntry, 16> table{{
    {cmNew, file, "~N~ew", workspace::newWorkspace},
    {cmChangeDirectory, file, "~C~hange Directory", changeDirectory, true},
    {cmViewFile, file, "~V~iew a File...", viewAFile},
    {cmAbout, file, "~A~bout", showAbout},
    {cmAddGene, editGene, "~A~dd a Gene", workspace::addGene},
    {cmDeleteGene, editGene, "~D~elete a Gene", workspace::deleteGene},
    {cmSaveGene, editGene, "~S~ave a Gene", genefiles::saveGene},
    {cmLoadGene, editGene, "~L~oad a Gene", genefiles::loadGene},
    {cmSequenceSearch, search, "~F~or a Sequence", analysis::searchSequence},
    {cmFlatFileSearch, search, "F~l~at file", analysis::searchFlatFile},
    {cmGcRichSearch, search, "For ~G~C rich regions", [] { analysis::scanRichRegions(analysis::gcRichKind); }},
    {cmAtRichSearch, search, "For ~A~T rich regions", [] { analysis::scanRichRegions(analysis::atRichKind); }},
    {cmPurineRichSearch, search, "For ~P~urine rich regions",
     [] { analysis::scanRichRegions(analysis::purineRichKind); }},
    {cmPyrimidineRichSearch, search, "For P~y~rimidine rich regions",
     [] { analysis::scanRichRegions(analysis::pyrimidineRichKind); }},
    {cmRestrictionSites, restrictionEnzymes, "~F~ind Rest. Sites", analysis::mapRestrictionSites},
    {cmTranslate, translation, "~R~NA to Protein", analysis::translateToProtein},
}};

} // namespace

std::span<const std::string_view> menuTitles()
{
    return titles;
}

std::span<const CommandEntry> commandTable()
{
    return table;
}

} // namespace app
