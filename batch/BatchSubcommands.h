#pragma once

// The tables that make helixbench-batch: its options and its subcommands. The
// command line, the help texts and the manual page are all read from them, so
// a new subcommand is one row of batchSubcommands() and its routine, and a new
// option one row of batchOptions() and the bit that subcommands name it by.

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "batch/BatchCommandLine.h"
#include "batch/BatchRunner.h"
#include "genefiles/SequenceRecords.h"

namespace batch {

// Takes one operand or option value into the request. Returns what was wrong
// ("MINLENGTH '0': ..."), or an empty string when the value was taken. A flag
// is applied with an empty value.
using ValueApply = std::string (*)(std::string_view value, BatchRequest& request);

// Checks the request once every value is in; same result as ValueApply.
using RequestCheck = std::string (*)(const BatchRequest& request);

// Runs a checked request; returns the exit code.
using BatchRoutine = int (*)(const BatchRequest& request, const BatchStreams& streams);

// The bits by which a subcommand names the options it takes.
namespace options {
inline constexpr unsigned output = 1u << 0;
inline constexpr unsigned fasta = 1u << 1;
inline constexpr unsigned raw = 1u << 2;
inline constexpr unsigned genBank = 1u << 3;
inline constexpr unsigned code = 1u << 4;
inline constexpr unsigned start = 1u << 5;
inline constexpr unsigned to = 1u << 6;
inline constexpr unsigned format = 1u << 7;
inline constexpr unsigned strand = 1u << 8;
inline constexpr unsigned iupac = 1u << 9;
inline constexpr unsigned table = 1u << 10;
inline constexpr unsigned jobs = 1u << 11;
inline constexpr unsigned wholeEntries = 1u << 12;
inline constexpr unsigned startMet = 1u << 13;
inline constexpr unsigned circular = 1u << 14;
inline constexpr unsigned enzymes = 1u << 15;
inline constexpr unsigned window = 1u << 16;
inline constexpr unsigned step = 1u << 17;
inline constexpr unsigned mismatches = 1u << 18;
inline constexpr unsigned geneLayouts = fasta | raw | genBank;
} // namespace options

struct BatchOption {
    unsigned bit;                // from `options`
    std::string_view names;      // "-o,--output": a short name of one letter, a long name
    std::string_view valueName;  // "FILE"; empty for a flag
    std::string_view help;       // one paragraph; empty: the entry of the row before stands for this one too
    ValueApply apply;
    bool inToolHelp;             // listed in the help of the whole tool
};

struct BatchOperand {
    std::string_view name;  // "GENE"; empty: unused
    ValueApply apply;
    bool repeated = false;  // one or more (the last operand only): apply is called for each
};

// A column of a --format tsv table; the header line is the columns' names.
struct TableColumn {
    std::string_view name;
    std::string_view meaning;
    unsigned onlyWith = 0; // bits of `options`: the column is written only when one of them is given
};

// Whether `column` stands in the table of `request`.
bool columnWritten(const TableColumn& column, const BatchRequest& request);

// Which rows a table holds.
enum class TableKind { Search, Rich, Sites, Translate };

// What a subcommand writes with --format.
struct TableLayout {
    std::span<const TableColumn> columns;  // tsv
    std::string_view bedName;              // what BED's name column holds; empty: no BED
    std::string_view bedScore;             // and its score column
    TableKind kind;
};

struct BatchSubcommand {
    std::string_view name;
    std::string_view synopsis;            // after the name: "[OPTIONS] PATTERN GENE"
    std::string_view summary;             // in the list of commands of the tool's help
    std::string_view description;         // paragraphs separated by an empty line
    std::array<BatchOperand, 4> operands; // in order
    unsigned options;                     // bits of `options`
    RequestCheck check;                   // may be null
    BatchRoutine run;
    const TableLayout* table;             // with --format; null: none
};

std::span<const BatchOption> batchOptions();
std::span<const BatchSubcommand> batchSubcommands();

// The texts shared by the help and the manual page.
inline constexpr std::string_view batchProgramName = "helixbench-batch";
std::string_view geneReadingText();  // how GENE is read
std::string_view endMarkText();      // where the text of every input ends
std::string_view exitStatusText();
std::string_view tableModeText();    // what --format changes
std::span<const std::string_view> exampleLines();

} // namespace batch
