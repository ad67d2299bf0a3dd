#include <csignal>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/GeneApplication.h"
#include "commands/GeneRescue.h"
#include "io/StopSignal.h"
#include "tui/NcursesBackend.h"

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const app::StartRequest request = app::parseStartArguments(args);
    if (request.action != app::StartRequest::Action::RunScreen) {
        std::FILE* out = request.action == app::StartRequest::Action::Print ? stdout : stderr;
        std::fputs(request.text.c_str(), out);
        // A full disk or a closed pipe on --help is a failure, not a success.
        if (std::fflush(out) != 0 || std::ferror(out) != 0) {
            return request.exitCode == 0 ? 1 : request.exitCode;
        }
        return request.exitCode;
    }
    // SIGINT, SIGTERM, SIGHUP and SIGPIPE stop the long work and every dialog;
    // the program unwinds (temporaries removed, terminal given back) and then
    // ends by that signal. A second one while it unwinds is the same stop; a
    // third ends it at once, the terminal given back first.
    io::catchStopSignals(&tui::NcursesBackend::restoreFromSignalHandler);
    {
        app::GeneApplication application(std::make_unique<tui::NcursesBackend>());
        application.setStopCheck(&io::stopRequested);
        commands::tellOfRescuedGenes(application);
        application.run();
    }
    // A hangup or SIGTERM may come with genes not saved: each is written to a
    // rescue file (the screen is given back by now), which the next start names.
    if (io::stopSignal() == SIGHUP || io::stopSignal() == SIGTERM) {
        const commands::GeneRescue rescue = commands::rescueUnsavedGenes();
        for (const std::string& file : rescue.written) {
            std::fprintf(stderr, "helixbench: a gene not saved was rescued to %s\n", file.c_str());
        }
        for (const std::string& failure : rescue.failures) {
            std::fprintf(stderr, "helixbench: %s\n", failure.c_str());
        }
    }
    io::endByStopSignal();
    return 0;
}
