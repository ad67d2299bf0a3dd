/*
 * Holds the menu titles and the one table that ties a command number to its menu, label and
 * routine. Both are compile-time constants and callers get spans over them, so the views stay
 * valid for the whole run. The order of the rows carries meaning: within a menu it is the order in
 * which the items appear.
 */
#include "app/CommandTable.h"

#include <array>

#include "app/Commands.h"
#include "commands/AnalysisCommands.h"
#include "commands/AppCommands.h"
#include "commands/GeneFileCommands.h"
#include "commands/GeneView.h"
#include "commands/WorkspaceCommands.h"
#include "workspace/GeneWorkspace.h"

namespace app {

namespace {

// Position is the link to MenuTitle: buildMenuBar indexes the menus by the enum's value, so titles
// and enumerators must keep the same order. Index 2, search, is "~S~earch".
constexpr std::array<std::string_view, 5> titles{"~F~ile", "~E~dit Gene", "~S~earch", "~R~est. Enz.",
                                                 "~T~ranslation"};

using enum MenuTitle;

// The array size must match the rows: one row too few would leave an entry with number 0 and a
// null routine. The four rich-region commands share scanRichRegions; a lambda without a capture
// converts to the plain pointer Routine and fixes the kind.
constexpr std::array<CommandEntry, 20> table{{
    {cmNew, file, "~N~ew", commands::newWorkspace},
    {cmChangeDirectory, file, "~C~hange Directory", commands::changeDirectory, true},
    {cmViewFile, file, "~V~iew a File...", commands::viewAFile},
    {cmAbout, file, "~A~bout", commands::showAbout},
    {cmAddGene, editGene, "~A~dd a Gene", commands::addGene},
    {cmDeleteGene, editGene, "~D~elete a Gene", commands::deleteGene},
    {cmSaveGene, editGene, "~S~ave a Gene", commands::saveGene},
    {cmLoadGene, editGene, "~L~oad a Gene", commands::loadGene},
    {cmShowGene, editGene, "S~h~ow a Gene", commands::showGene},
    {cmTopology, editGene, "~T~opology...", commands::chooseTopology},
    {cmSequenceSearch, search, "~F~or a Sequence", commands::searchSequence},
    {cmFlatFileSearch, search, "F~l~at file", commands::searchFlatFile},
    {cmGcRichSearch, search, "For ~G~C rich regions",
     [](commands::Context& c) { commands::scanRichRegions(c, analysis::gcRichKind); }},
    {cmAtRichSearch, search, "For ~A~T rich regions",
     [](commands::Context& c) { commands::scanRichRegions(c, analysis::atRichKind); }},
    {cmPurineRichSearch, search, "For ~P~urine rich regions",
     [](commands::Context& c) { commands::scanRichRegions(c, analysis::purineRichKind); }},
    {cmPyrimidineRichSearch, search, "For P~y~rimidine rich regions",
     [](commands::Context& c) { commands::scanRichRegions(c, analysis::pyrimidineRichKind); }},
    {cmRestrictionSites, restrictionEnzymes, "~F~ind Rest. Sites", commands::mapRestrictionSites},
    {cmDigest, restrictionEnzymes, "~D~igest...", commands::digestGene},
    {cmCutters, restrictionEnzymes, "~U~nique Cutters", commands::listCutters},
    {cmTranslate, translation, "~R~NA to Protein", commands::translateToProtein},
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
