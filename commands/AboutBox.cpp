/*
 * Shows a modal box with a fixed description, credits that carry the program's version, and one OK
 * button. The box is built afresh on each call and run only if the program finds it valid; how it
 * was closed is not looked at.
 */
#include "commands/AppCommands.h"

#include <string>

#include "helix/Version.h"
#include "tui/Controls.h"
#include "tui/Dialog.h"
#include "tui/Program.h"

namespace commands {

namespace {

constexpr const char* description =
    "\n"
    "   This program enables molecular biologists to analyze\n"
    "   DNA sequences using the computer.  It allows the molecular\n"
    "   biologist to perform many commonly used manipulations of\n"
    "   DNA and RNA.\n";

std::string credits()
{
    return std::string("\n"
                       "   Keeps a FASTA, a Raw Data and a GenBank gene in memory\n"
                       "   and writes every search and translation to a text file.\n"
                       "\n"
                       "   Helixbench, version ") +
           helix::version + "\n";
}

} // namespace

void showAbout(Context& context)
{
    tui::Program& program = context.program;
    tui::Dialog box({0, 0, 65, 16}, "About Helixbench");
    box.centreWithin(program.desktopSize());
    box.add<tui::StaticText>(tui::Rect{1, 1, 64, 12}, description);
    // The description's blank line and four lines of text take rows 1 to 5, so credits from row 7
    // clear them although the two rectangles overlap.
    box.add<tui::StaticText>(tui::Rect{1, 7, 60, 12}, credits());
    box.add<tui::Button>(tui::Rect{27, 13, 37, 15}, "O~K", tui::cmOK, true);
    if (program.validView(box)) {
        program.execView(box);
    }
}

} // namespace commands
