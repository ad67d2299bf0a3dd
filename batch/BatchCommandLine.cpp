#include "batch/BatchCommandLine.h"

#include <algorithm>
#include <array>
#include <vector>

#include "analysis/GeneticCodes.h"
#include "analysis/RichScan.h"
#include "analysis/SequenceSearch.h"
#include "genefiles/SequenceLetters.h"
#include "helix/Version.h"

namespace batch {

namespace {

constexpr std::string_view programName = "helixbench-batch";

struct SubcommandInfo {
    Subcommand command;
    std::string_view name;
    std::string_view usage;                 // after "helixbench-batch "
    std::array<std::string_view, 4> operands; // names of the operands, in order; empty ones unused
    bool readsGene;                         // takes --fasta, --raw and --genbank
    std::string_view details;               // the rest of its help text
};

constexpr std::string_view geneReadingHelp =
    "GENE is read as any text by default: only the letters a, c, g, t and u, in\n"
    "either case, count, as Add a Gene reads a file. With --fasta, --raw or\n"
    "--genbank it is read as a gene file of that layout, as Load a Gene reads it.\n"
    "A gene holds at most 14000 bases: of a longer one the first 14000 are used\n"
    "and a note goes to standard error. GENE \"-\" is standard input.\n";

constexpr std::string_view commonOptionsHelp =
    "  -o FILE, --output FILE  write the result to FILE (replaced only once the\n"
    "                          whole result is written) instead of standard output\n"
    "  -h, --help              show this help\n";

constexpr std::string_view geneOptionsHelp =
    "  --fasta, --raw, --genbank\n"
    "                          read GENE as a gene file of that layout\n";

constexpr std::array<SubcommandInfo, 6> subcommands = {{
    {Subcommand::Search, "search", "search [OPTIONS] PATTERN GENE", {"PATTERN", "GENE", "", ""}, true,
     "Writes every position (1-based, overlaps included) at which PATTERN stands\n"
     "in the gene, one per line, as Search for a Sequence does. PATTERN is its\n"
     "first word (leading blanks dropped, up to the next blank), lower-cased as\n"
     "the gene holds lower-case letters only. An empty PATTERN stands at every\n"
     "position. PATTERN has at most 128 characters.\n"},
    {Subcommand::FlatFile, "flatfile", "flatfile [OPTIONS] PATTERN FLATFILE", {"PATTERN", "FLATFILE", "", ""},
     false,
     "Searches every entry of a multi-entry GenBank flat file for PATTERN, as\n"
     "Flat File Search does: for each occurrence, the entry's LOCUS line, the\n"
     "position and a line of one blank. PATTERN is used as in search. The file\n"
     "is read once, as a stream, with constant memory whatever its size;\n"
     "FLATFILE may be a pipe, and \"-\" is standard input.\n"},
    {Subcommand::Rich, "rich", "rich [OPTIONS] gc|at|purine|pyrimidine MINLENGTH MINPERCENT GENE",
     {"KIND", "MINLENGTH", "MINPERCENT", "GENE"}, true,
     "Writes the GC-, AT-, purine- or pyrimidine-rich regions of the gene, as the\n"
     "rich-region searches of the Search menu do: regions of at least MINLENGTH\n"
     "bases in which the two counted letters make up at least MINPERCENT percent.\n"
     "Both numbers are whole decimal numbers from 1 to 32767 (a percentage above\n"
     "100 finds nothing). The letter u is never counted.\n"},
    {Subcommand::Sites, "sites", "sites [OPTIONS] GENE", {"GENE", "", "", ""}, true,
     "Writes the restriction-site map of the gene over the 93 built-in enzymes,\n"
     "as Find Rest. Sites does: for each enzyme its heading line and the position\n"
     "of the first base after each cut on the given strand.\n"},
    {Subcommand::Translate, "translate", "translate [OPTIONS] [--code CODE] [--start CODON] GENE",
     {"GENE", "", "", ""}, true,
     "Reads the gene as RNA (t as u) and writes every protein that begins at an\n"
     "occurrence of the start codon, in any reading frame, as Translate does.\n"
     "  --code CODE             the genetic code: SGC0 (the default), SGC1, SGC2,\n"
     "                          SGC3, SGC4, SGC5, SGC6, SGC8 or SGC9; the bare\n"
     "                          number (0 to 6, 8, 9) is accepted too\n"
     "  --start CODON           the start codon by its letters, in either case and\n"
     "                          with t or u: AUG (the default), AUA, AUU, AUC, GUG,\n"
     "                          UUA, UUG, CUG, AAG, ACG or GUA\n"},
    {Subcommand::Convert, "convert", "convert --to fasta|raw|genbank [OPTIONS] GENE", {"GENE", "", "", ""}, true,
     "Writes the gene in a gene-file layout, as Save a Gene does.\n"
     "  --to fasta|raw|genbank  the layout written (required)\n"
     "The FASTA name comes from the input when it is read with --fasta, and the\n"
     "GenBank header fields when it is read with --genbank; otherwise they are\n"
     "blank, as in a new gene.\n"},
}};

const SubcommandInfo* findSubcommand(std::string_view name)
{
    for (const SubcommandInfo& info : subcommands) {
        if (info.name == name) {
            return &info;
        }
    }
    return nullptr;
}

const SubcommandInfo& infoOf(Subcommand command)
{
    for (const SubcommandInfo& info : subcommands) {
        if (info.command == command) {
            return info;
        }
    }
    return subcommands.front();
}

std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    std::for_each(lower.begin(), lower.end(), genefiles::toLowerAscii);
    return lower;
}

std::string quoted(std::string_view text)
{
    std::string q = "'";
    q.append(text).append("'");
    return q;
}

ParsedCommandLine usageError(const SubcommandInfo* info, std::string_view message)
{
    ParsedCommandLine parsed;
    parsed.action = ParsedCommandLine::Action::UsageError;
    std::string& text = parsed.text;
    text.append(programName).append(": ").append(message).append("\n");
    if (info != nullptr) {
        text.append("Usage: ").append(programName).append(" ").append(info->usage).append("\n");
        text.append("Try '").append(programName).append(" ").append(info->name).append(" --help' for more.\n");
    } else {
        text.append("Usage: ").append(programName).append(" COMMAND [OPTIONS] ARGUMENTS\n");
        text.append("Try '").append(programName).append(" --help' for more.\n");
    }
    return parsed;
}

ParsedCommandLine helpOf(std::string text)
{
    ParsedCommandLine parsed;
    parsed.action = ParsedCommandLine::Action::ShowHelp;
    parsed.text = std::move(text);
    return parsed;
}

// A whole decimal number for a scan limit; an empty optional and `problem` set
// when the text cannot be used.
std::optional<int> scanLimit(std::string_view name, std::string_view text, analysis::ScanLimit limit,
                             std::string& problem)
{
    const bool digitsOnly =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digitsOnly) {
        problem = std::string(name) + " " + quoted(text) + " is not a whole decimal number";
        return std::nullopt;
    }
    // Digits alone read as the number prompt reads them, out-of-range flag included.
    const analysis::PromptNumber number = analysis::readPromptNumber(text);
    const std::string_view refusal = analysis::scanLimitProblem(limit, number);
    if (!refusal.empty()) {
        problem = std::string(name) + " " + quoted(text) + ": " + std::string(refusal);
        return std::nullopt;
    }
    return number.value;
}

std::optional<analysis::RichScanKind> richKindOf(std::string_view text)
{
    const std::string kind = lowerAscii(text);
    if (kind == "gc") {
        return analysis::gcRichKind;
    }
    if (kind == "at") {
        return analysis::atRichKind;
    }
    if (kind == "purine") {
        return analysis::purineRichKind;
    }
    if (kind == "pyrimidine") {
        return analysis::pyrimidineRichKind;
    }
    return std::nullopt;
}

// SGC0..SGC9 as the menu names them (there is no SGC7), or the bare number.
std::optional<std::size_t> geneticCodeOf(std::string_view text)
{
    std::string code = lowerAscii(text);
    if (code.starts_with("sgc")) {
        code.erase(0, 3);
    }
    const auto& codes = analysis::geneticCodes();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // The item text begins "SGCn - ".
        const std::string_view item = codes[i].itemText;
        if (item.size() > 4 && code.size() == 1 && code[0] == item[3]) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> startCodonOf(std::string_view text)
{
    std::string codon = lowerAscii(text);
    std::replace(codon.begin(), codon.end(), 't', 'u');
    const auto& starts = analysis::startCodons();
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (starts[i].codon == codon) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<workspace::GeneKind> layoutOf(std::string_view text)
{
    const std::string layout = lowerAscii(text);
    if (layout == "fasta") {
        return workspace::GeneKind::Fasta;
    }
    if (layout == "raw") {
        return workspace::GeneKind::RawData;
    }
    if (layout == "genbank") {
        return workspace::GeneKind::GenBank;
    }
    return std::nullopt;
}

bool looksLikeOption(std::string_view arg)
{
    return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

bool isHelpOption(std::string_view arg)
{
    return arg == "-h" || arg == "--help";
}

ParsedCommandLine parseSubcommand(const SubcommandInfo& info, std::span<const std::string_view> args)
{
    for (const std::string_view arg : args) {
        if (arg == "--") {
            break;
        }
        if (isHelpOption(arg)) {
            return helpOf(subcommandHelp(info.command));
        }
    }

    BatchRequest request;
    request.command = info.command;
    std::optional<GeneReading> reading;
    std::optional<std::string_view> output, code, start, to;
    std::vector<std::string_view> operands;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !looksLikeOption(arg)) {
            operands.push_back(arg);
            continue;
        }

        std::string_view name = arg;
        std::optional<std::string_view> value;
        if (arg.starts_with("--")) {
            if (const auto eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
            }
        } else if (arg.starts_with("-o") && arg.size() > 2) {
            name = "-o";
            value = arg.substr(2);
        }

        std::optional<GeneReading> flag;
        if (name == "--fasta") {
            flag = GeneReading::Fasta;
        } else if (name == "--raw") {
            flag = GeneReading::RawData;
        } else if (name == "--genbank") {
            flag = GeneReading::GenBank;
        }
        if (flag) {
            if (!info.readsGene) {
                return usageError(&info, "unknown option " + quoted(name));
            }
            if (value) {
                return usageError(&info, "option " + quoted(name) + " takes no value");
            }
            if (reading && *reading != *flag) {
                return usageError(&info, "choose only one of --fasta, --raw and --genbank");
            }
            reading = flag;
            continue;
        }

        std::optional<std::string_view>* slot = nullptr;
        if (name == "-o" || name == "--output") {
            slot = &output;
        } else if (name == "--code" && info.command == Subcommand::Translate) {
            slot = &code;
        } else if (name == "--start" && info.command == Subcommand::Translate) {
            slot = &start;
        } else if (name == "--to" && info.command == Subcommand::Convert) {
            slot = &to;
        } else {
            return usageError(&info, "unknown option " + quoted(name));
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                return usageError(&info, "option " + quoted(name) + " needs a value");
            }
            value = args[++i];
        }
        if (*slot) {
            return usageError(&info, "option " + quoted(name) + " given twice");
        }
        *slot = *value;
    }

    const auto operandCount = static_cast<std::size_t>(
        std::count_if(info.operands.begin(), info.operands.end(), [](std::string_view n) { return !n.empty(); }));
    if (operands.size() < operandCount) {
        return usageError(&info, "missing " + std::string(info.operands[operands.size()]));
    }
    if (operands.size() > operandCount) {
        return usageError(&info, "unexpected argument " + quoted(operands[operandCount]));
    }

    request.reading = reading.value_or(GeneReading::Text);
    if (output) {
        if (output->empty()) {
            return usageError(&info, "option '-o' needs a file name");
        }
        if (*output != "-") { // "-o -" is standard output, as without -o
            request.outputPath = std::string(*output);
        }
    }
    request.input = std::string(operands.back());
    if (request.input.empty()) {
        return usageError(&info, std::string(info.operands[operandCount - 1]) + " is an empty name");
    }

    switch (info.command) {
    case Subcommand::Search:
    case Subcommand::FlatFile: {
        const std::string_view given = operands[0];
        const std::string_view rest = given.substr(std::min(given.find_first_not_of(' '), given.size()));
        if (rest.substr(0, rest.find(' ')).size() > analysis::maxPatternLength) {
            return usageError(&info, "PATTERN is longer than 128 characters");
        }
        request.pattern = analysis::searchPattern(given).str();
        break;
    }
    case Subcommand::Rich: {
        const auto kind = richKindOf(operands[0]);
        if (!kind) {
            return usageError(&info, "unknown KIND " + quoted(operands[0]) + " (gc, at, purine or pyrimidine)");
        }
        request.richKind = *kind;
        std::string problem;
        const auto minLength = scanLimit("MINLENGTH", operands[1], analysis::ScanLimit::MinimumLength, problem);
        if (!minLength) {
            return usageError(&info, problem);
        }
        const auto minPercentage =
            scanLimit("MINPERCENT", operands[2], analysis::ScanLimit::MinimumPercentage, problem);
        if (!minPercentage) {
            return usageError(&info, problem);
        }
        request.minLength = *minLength;
        request.minPercentage = *minPercentage;
        break;
    }
    case Subcommand::Translate:
        if (code) {
            const auto index = geneticCodeOf(*code);
            if (!index) {
                return usageError(&info, "unknown genetic code " + quoted(*code) +
                                             " (SGC0, SGC1, SGC2, SGC3, SGC4, SGC5, SGC6, SGC8 or SGC9)");
            }
            request.geneticCode = *index;
        }
        if (start) {
            const auto index = startCodonOf(*start);
            if (!index) {
                return usageError(&info, "unknown start codon " + quoted(*start) +
                                             " (AUG, AUA, AUU, AUC, GUG, UUA, UUG, CUG, AAG, ACG or GUA)");
            }
            request.startCodon = *index;
        }
        break;
    case Subcommand::Convert: {
        if (!to) {
            return usageError(&info, "missing --to fasta|raw|genbank");
        }
        const auto layout = layoutOf(*to);
        if (!layout) {
            return usageError(&info, "unknown layout " + quoted(*to) + " (fasta, raw or genbank)");
        }
        request.layout = *layout;
        break;
    }
    case Subcommand::Sites:
        break;
    }

    ParsedCommandLine parsed;
    parsed.action = ParsedCommandLine::Action::Run;
    parsed.request = std::move(request);
    return parsed;
}

} // namespace

ParsedCommandLine parseCommandLine(std::span<const std::string_view> args)
{
    if (args.empty()) {
        return usageError(nullptr, "no command given");
    }
    const std::string_view first = args[0];
    if (isHelpOption(first)) {
        return helpOf(toolHelp());
    }
    if (first == "--version") {
        ParsedCommandLine parsed;
        parsed.action = ParsedCommandLine::Action::ShowVersion;
        parsed.text = versionText();
        return parsed;
    }
    if (first == "help") {
        if (args.size() == 1) {
            return helpOf(toolHelp());
        }
        const SubcommandInfo* info = findSubcommand(args[1]);
        if (info == nullptr || args.size() > 2) {
            return usageError(nullptr, info == nullptr ? "unknown command " + quoted(args[1])
                                                       : "unexpected argument " + quoted(args[2]));
        }
        return helpOf(subcommandHelp(info->command));
    }
    const SubcommandInfo* info = findSubcommand(first);
    if (info == nullptr) {
        return usageError(nullptr, (looksLikeOption(first) ? "unknown option " : "unknown command ") + quoted(first));
    }
    return parseSubcommand(*info, args.subspan(1));
}

std::string toolHelp()
{
    std::string text;
    text.append("Usage: ").append(programName).append(" COMMAND [OPTIONS] ARGUMENTS\n");
    text.append(
        "\n"
        "Runs one Helixbench analysis for a script, without the screen, and writes\n"
        "byte for byte the result file that the matching menu command writes for\n"
        "the same gene and the same answers (every line ends in CR LF).\n"
        "\n"
        "Commands:\n"
        "  search PATTERN GENE        the positions of PATTERN in the gene\n"
        "  flatfile PATTERN FLATFILE  PATTERN in every entry of a GenBank flat file\n"
        "  rich gc|at|purine|pyrimidine MINLENGTH MINPERCENT GENE\n"
        "                             GC-, AT-, purine- or pyrimidine-rich regions\n"
        "  sites GENE                 the restriction-site map of the 93 enzymes\n"
        "  translate [--code CODE] [--start CODON] GENE\n"
        "                             every protein from each start codon\n"
        "  convert --to fasta|raw|genbank GENE\n"
        "                             the gene as a gene file of that layout\n"
        "  help [COMMAND]             this help, or the help of one command\n"
        "\n"
        "Options:\n"
        "  -o FILE, --output FILE     write the result to FILE (replaced only once\n"
        "                             the whole result is written) instead of\n"
        "                             standard output\n"
        "  --fasta, --raw, --genbank  read GENE as a gene file of that layout\n"
        "  -h, --help                 show this help (after COMMAND: its help)\n"
        "  --version                  show the version\n"
        "\n");
    text.append(geneReadingHelp);
    text.append(
        "\n"
        "Exit status: 0 on success, 1 when a file cannot be read or written, 2 on a\n"
        "usage error. Messages go to standard error, never into the result.\n");
    return text;
}

std::string subcommandHelp(Subcommand command)
{
    const SubcommandInfo& info = infoOf(command);
    std::string text;
    text.append("Usage: ").append(programName).append(" ").append(info.usage).append("\n\n");
    text.append(info.details);
    text.append("\nOptions:\n").append(commonOptionsHelp);
    if (info.readsGene) {
        text.append(geneOptionsHelp).append("\n").append(geneReadingHelp);
    }
    text.append("\nExit status: 0 on success, 1 when a file cannot be read or written, 2 on a\n"
                "usage error.\n");
    return text;
}

std::string versionText()
{
    std::string text(programName);
    text.append(" ").append(helix::version).append("\n");
    return text;
}

} // namespace batch
