#include "app/GeneApplication.h"

#include <array>
#include <exception>
#include <string>

#include "commands/AnalysisCommands.h"
#include "commands/AppCommands.h"
#include "app/Commands.h"
#include "commands/GeneFileCommands.h"
#include "tui/MessageBox.h"
#include "workspace/GeneWorkspace.h"
#include "commands/WorkspaceCommands.h"

namespace app {

namespace {

constexpr std::array<CommandRoutine, 15> routineTable{{
    {cmNew, workspace::clearWorkspace},
    {cmFlatFileSearch, analysis::searchFlatFile},
    {cmAddGene, workspace::addGene},
    {cmDeleteGene, workspace::deleteGene},
    {cmSequenceSearch, analysis::searchSequence},
    {cmGcRichSearch, [] { analysis::scanRichRegions(analysis::gcRichKind); }},
    {cmAtRichSearch, [] { analysis::scanRichRegions(analysis::atRichKind); }},
    {cmPurineRichSearch, [] { analysis::scanRichRegions(analysis::purineRichKind); }},
    {cmPyrimidineRichSearch, [] { analysis::scanRichRegions(analysis::pyrimidineRichKind); }},
    {cmRestrictionSites, analysis::mapRestrictionSites},
    {cmTranslate, analysis::translateToProtein},
    {cmAbout, showAbout},
    {cmSaveGene, genefiles::saveGene},
    {cmLoadGene, genefiles::loadGene},
    {cmChangeDirectory, changeDirectory},
}};

} // namespace

std::span<const CommandRoutine> commandRoutines()
{
    return routineTable;
}

GeneApplication::GeneApplication(std::unique_ptr<tui::Backend> backend)
    : tui::Program(std::move(backend)), routines_(routineTable)
{
    installBars();
}

void GeneApplication::dispatchCommand(tui::Event& event)
{
    tui::Program::dispatchCommand(event);
    if (event.type != tui::EventType::Command) {
        return;
    }
    for (const CommandRoutine& entry : routines_) {
        if (entry.command == event.command) {
            try {
                entry.routine();
            } catch (const std::exception& e) {
                tui::messageBox(e.what());
            }
            event.clear();
            return;
        }
    }
}

std::unique_ptr<tui::MenuBar> GeneApplication::buildMenuBar(tui::Rect bounds)
{
    using tui::MenuItem;
    std::vector<tui::Menu> menus{
        {"~F~ile",
         {MenuItem{"~N~ew", "", tui::kbNoKey, cmNew},
          MenuItem::line(),
          MenuItem{"~C~hange Directory", "", tui::kbNoKey, cmChangeDirectory},
          MenuItem{"~A~bout", "", tui::kbNoKey, cmAbout},
          MenuItem{"E~x~it", "Alt-X", tui::kbAltX, tui::cmQuit}}},
        {"~E~dit Gene",
         {MenuItem{"~A~dd a Gene", "", tui::kbNoKey, cmAddGene},
          MenuItem{"~D~elete a Gene", "", tui::kbNoKey, cmDeleteGene},
          MenuItem{"~S~ave a Gene", "", tui::kbNoKey, cmSaveGene},
          MenuItem{"~L~oad a Gene", "", tui::kbNoKey, cmLoadGene}}},
        {"~S~earch",
         {MenuItem{"~F~or a Sequence", "", tui::kbNoKey, cmSequenceSearch},
          MenuItem{"F~l~at file", "", tui::kbNoKey, cmFlatFileSearch},
          MenuItem{"For ~G~C rich regions", "", tui::kbNoKey, cmGcRichSearch},
          MenuItem{"For ~A~T rich regions", "", tui::kbNoKey, cmAtRichSearch},
          MenuItem{"For ~P~urine rich regions", "", tui::kbNoKey, cmPurineRichSearch},
          MenuItem{"For P~y~rimidine rich regions", "", tui::kbNoKey, cmPyrimidineRichSearch}}},
        {"~R~est. Enz.", {MenuItem{"~F~ind Rest. Sites", "", tui::kbNoKey, cmRestrictionSites}}},
        {"~T~ranslation", {MenuItem{"~R~NA to Protein", "", tui::kbNoKey, cmTranslate}}},
    };
    return std::make_unique<tui::MenuBar>(bounds, std::move(menus));
}

std::unique_ptr<tui::StatusLine> GeneApplication::buildStatusLine(tui::Rect bounds)
{
    return std::make_unique<tui::StatusLine>(
        bounds, std::vector<tui::StatusItem>{{"~Alt-X~ Exit", tui::kbAltX, tui::cmQuit},
                                             {"~F10~ Menu Bar", tui::kbF10, tui::cmMenu}});
}

} // namespace app
