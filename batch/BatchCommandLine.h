#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/RichScanKind.h"
#include "workspace/GeneWorkspace.h"

namespace batch {

// The exit codes of helixbench-batch.
inline constexpr int exitSuccess = 0;
inline constexpr int exitFileError = 1;   // a file could not be read or written
inline constexpr int exitUsageError = 2;  // the command line was wrong

// How GENE is read: any text through the sequence-letter filter (as Add a Gene),
// or one of the gene-file layouts (as Load a Gene).
enum class GeneReading { Text, Fasta, RawData, GenBank };

// The tables of --format: tab-separated with a header line, or BED6.
enum class TableFormat { Tsv, Bed };

// The strands --strand searches.
enum class Strands { Forward, Reverse, Both };

struct BatchSubcommand; // one row of the subcommand table, BatchSubcommands.h

// Everything one run needs, checked: a request that exists is a valid one.
struct BatchRequest {
    const BatchSubcommand* subcommand = nullptr;          // what runs
    GeneReading reading = GeneReading::Text;
    std::string pattern;                                  // search, flatfile: at most 128 characters, no blank
    analysis::RichScanKind richKind = analysis::gcRichKind; // rich
    int minLength = 1;                                    // rich: 1..32767
    int minPercentage = 1;                                // rich: 1..32767
    std::size_t geneticCode = 0;                          // translate: index into analysis::geneticCodes()
    int ncbiTable = 0;                                    // translate --table N: N (11 shares table 1's code); else 0
    std::size_t startCodon = 0;                           // translate: index into analysis::startCodons()
    std::optional<workspace::GeneKind> layout;            // convert: the layout written (required there)
    bool standardLayout = false;                          // convert: FASTA or GenBank as other tools write them
    std::optional<TableFormat> format;                    // --format: a table of every record instead
    Strands strands = Strands::Forward;                   // search, translate; flatfile in a table
    bool iupac = false;                                   // search, flatfile: IUPAC letters in PATTERN
    int mismatches = 0;                                   // search --mismatches: 0..analysis::maxMismatches
    std::string richKindName;                             // rich: gc, at, purine or pyrimidine
    unsigned given = 0;                                   // the options given, as bits of batch::options
    std::string input;                                    // GENE; "-" is standard input
    std::vector<std::string> inputs;                      // flatfile: FILE...; "-" (at most once) is standard input
    unsigned jobs = 0;                                    // flatfile -j: files searched at once; 0: online processors
    bool wholeEntries = false;                            // flatfile --whole-entries
    bool startAsMet = false;                              // translate --start-met
    bool circular = false;                                // --circular: every gene or record read as circular
    std::string enzymes = "unique";                       // map --enzymes: names, unique or all
    int window = 100;                                     // plot --window: 1..32767
    int step = 10;                                        // plot --step: 1..32767
    std::optional<std::string> outputPath;                // -o FILE; none: standard output
};

// What a command line asks for.
struct ParsedCommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, UsageError };
    Action action = Action::UsageError;
    BatchRequest request;   // for Run
    std::string text;       // for ShowHelp the help text; for UsageError the message and the usage lines
};

// Parses the arguments after the program name. Never throws for any input;
// every mistake gives Action::UsageError with a text that says what was wrong,
// the usage line of the subcommand and where to find help, each line ending in
// "\n". Options may stand before, between or after the operands; "--" ends
// the options, "-" alone is an operand (standard input), and an argument that
// begins with "-" and a digit is an operand (so that a negative number is
// refused as a number, not as an unknown option).
ParsedCommandLine parseCommandLine(std::span<const std::string_view> args);

// The text of a usage error found after parsing (one that needs the file
// system to see): the message, the subcommand's usage line and where to find help.
std::string usageErrorText(const BatchSubcommand& subcommand, std::string_view message);

// The help of the whole tool, for --help.
std::string toolHelp();

// The help of one subcommand, for SUBCOMMAND --help.
std::string subcommandHelp(const BatchSubcommand& subcommand);

// "helixbench-batch VERSION", for --version.
std::string versionText();

// The manual page in roff, made from the same tables as the help.
std::string manualPage();

} // namespace batch
