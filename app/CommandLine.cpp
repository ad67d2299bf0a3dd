/*
 * Turns the arguments after the program's name into a StartRequest without printing or ending
 * anything itself, so the caller picks the stream and the exit status from the result. An option
 * is recognised only when it stands alone; every other combination becomes a usage error that
 * names one offending argument.
 */
#include "app/CommandLine.h"

#include "helix/Version.h"

namespace app {

namespace {

constexpr std::string_view usageLine = "Usage: helixbench [--help | --version]\n";

std::string helpText()
{
    std::string text(usageLine);
    text.append("\n"
                "Keeps three DNA or RNA sequences in memory (one FASTA, one Raw Data, one\n"
                "GenBank gene) and runs searches, rich-region scans, a restriction map and\n"
                "translation on them, full-screen in the terminal. Every result goes into a\n"
                "text file that you name. Started without arguments it takes the terminal.\n"
                "\n"
                "Options:\n"
                "  -h, --help     show this help and end\n"
                "  --version      show the version and end\n"
                "\n"
                "For the same analyses in scripts, see helixbench-batch --help.\n");
    return text;
}

} // namespace

StartRequest parseStartArguments(std::span<const std::string_view> args)
{
    StartRequest request;
    // The defaults of StartRequest already ask for the full-screen program with exit code 0.
    if (args.empty()) {
        return request;
    }
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        request.action = StartRequest::Action::Print;
        request.text = helpText();
        return request;
    }
    if (args.size() == 1 && args[0] == "--version") {
        request.action = StartRequest::Action::Print;
        request.text = std::string("helixbench ").append(helix::version).append("\n");
        return request;
    }
    request.action = StartRequest::Action::UsageError;
    request.exitCode = 2;
    // A known option gets here only in company, since alone it has returned above, so args[1]
    // exists and is the one to name: both "--help x" and "x --help" complain about 'x'.
    const std::string_view first = args[0] == "--help" || args[0] == "-h" || args[0] == "--version" ? args[1] : args[0];
    request.text = std::string("helixbench: ")
                       .append(first.starts_with("-") ? "unknown option '" : "unexpected argument '")
                       .append(first)
                       .append("'\n")
                       .append(usageLine)
                       .append("Try 'helixbench --help' for more.\n");
    return request;
}

} // namespace app
