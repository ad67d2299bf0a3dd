/*
 * Parses the batch tool's arguments into a ParsedCommandLine and builds its help texts and manual
 * page. Parsing has two stages: parseCommandLine handles the tool's own options and finds the
 * subcommand, then parseSubcommand sets up a second CLI11 parser from that row and fills a
 * BatchRequest through the apply and check functions of the tables. Nothing is printed here: help,
 * version and errors come back as text with an action. Parser, help and manual page all read
 * batchSubcommands() and batchOptions(), so a new row there reaches all three.
 */
#include "batch/BatchCommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <limits>
#include <cstdint>
#include <vector>

#include "batch/BatchSubcommands.h"
#include "helix/Version.h"

namespace batch {

namespace {

constexpr std::string_view programName = batchProgramName;
constexpr std::size_t helpWidth = 79;

// The text is put between the quotes as it is; a quote inside it is not escaped.
std::string inQuotes(std::string_view text)
{
    std::string q = "'";
    q.append(text).append("'");
    return q;
}

// A lone "-" and negative numbers such as "-5" count as operands, while "-o" and "--output" count
// as options. Used only to word error messages; the parsing itself is left to CLI11.
bool looksLikeOption(std::string_view arg)
{
    return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

// "--code=SGC1" names the option "--code".
std::string_view optionNameOf(std::string_view arg)
{
    // A short option is its first two characters, so "-ofile" gives "-o". A long one without '='
    // stays whole, because find then returns npos and substr takes everything.
    return arg.starts_with("--") ? arg.substr(0, arg.find('=')) : arg.substr(0, std::min<std::size_t>(arg.size(), 2));
}

// Without a subcommand the usage lines are those of the whole tool; with one they show its
// synopsis and point to its own help.
ParsedCommandLine usageError(const BatchSubcommand* subcommand, std::string_view message)
{
    ParsedCommandLine parsed;
    parsed.action = ParsedCommandLine::Action::UsageError;
    std::string& text = parsed.text;
    text.append(programName).append(": ").append(message).append("\n");
    if (subcommand != nullptr) {
        text.append("Usage: ").append(programName).append(" ").append(subcommand->name).append(" ");
        text.append(subcommand->synopsis).append("\n");
        text.append("Try '").append(programName).append(" ").append(subcommand->name).append(" --help' for more.\n");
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

// Names match exactly, without abbreviations or a change of case. The pointer refers to the row in
// the table and owns nothing; null means that no such command exists.
const BatchSubcommand* findSubcommand(std::string_view name)
{
    for (const BatchSubcommand& row : batchSubcommands()) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

// Splits the comma-separated list that CLI11 also takes: "-o,--output" gives "-o" and then
// "--output". Every option needs at least one name, since typedName and parseSubcommand use the
// front or back of the result unchecked.
std::vector<std::string> namesOf(const BatchOption& option)
{
    std::vector<std::string> names;
    std::string_view rest = option.names;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        names.emplace_back(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return names;
}

// The spelling of `option` that the user typed, for a message about it.
std::string typedName(const BatchOption& option, std::span<const std::string> args)
{
    // Arguments after "--" are operands and are not looked at. For "--output=a -o b" the first
    // match wins and the result is "--output"; if nothing matches, the first name in the table
    // stands in.
    const std::vector<std::string> names = namesOf(option);
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        for (const std::string& name : names) {
            if (optionNameOf(arg) == name) {
                return name;
            }
        }
    }
    return names.front();
}

// One subcommand's options as CLI11 sees them, with what each collected.
struct OptionSlot {
    // Points to the row in batchOptions(); it is not owned.
    const BatchOption* option = nullptr;
    // Set once the option is registered; the parser owns the object.
    CLI::Option* parsed = nullptr;
    std::vector<std::string> values;  // valued options: every value given
    std::int64_t count = 0;           // flags: how often given
};

// Works in fixed steps: register the row's options and operands, let CLI11 parse, turn its
// exceptions into usage errors, then apply the values to the request and run the row's own check.
// The first problem ends it, so a BatchRequest is returned only when every step has passed.
ParsedCommandLine parseSubcommand(const BatchSubcommand& row, std::vector<std::string> args)
{
    CLI::App app{std::string(row.description), std::string(row.name)};
    app.set_help_flag("-h,--help");

    std::vector<OptionSlot> slots;
    for (const BatchOption& option : batchOptions()) {
        // Each option has a bit of its own, and the row's mask says which ones the subcommand
        // takes. The others are never registered, so CLI11 reports them as extras.
        if ((row.options & option.bit) != 0) {
            slots.push_back(OptionSlot{&option, nullptr, {}, 0});
        }
    }
    // After the push_backs: the targets must not move while CLI11 holds them.
    for (OptionSlot& slot : slots) {
        const std::string names(slot.option->names);
        if (slot.option->valueName.empty()) {
            // Without the override a flag written with a value, "--flag=x", is refused; the
            // ArgumentMismatch handler below words that as "takes no value".
            slot.parsed = app.add_flag(names, slot.count)->disable_flag_override();
        } else {
            // Each occurrence takes exactly one value, so an operand after it is not swallowed.
            // TakeAll keeps the values of all occurrences, which is how a repeated option is
            // noticed later and reported as "given twice".
            slot.parsed = app.add_option(names, slot.values)
                              ->type_name(std::string(slot.option->valueName))
                              ->expected(1)
                              ->allow_extra_args(false)
                              ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        }
    }
    std::array<std::string, 4> operandValues;
    std::vector<std::string> repeatedValues; // the values of a repeated (last) operand
    std::array<CLI::Option*, 4> operandOptions{};
    // The operands end at the first empty name. From there on operandOptions stays null, and the
    // later loops stop at that null. The arrays have four places, so a row can have no more than
    // four operands.
    for (std::size_t i = 0; i < row.operands.size() && !row.operands[i].name.empty(); ++i) {
        const std::string name(row.operands[i].name);
        // All repeated values go into one shared vector, so a row can have just one repeated
        // operand. None of the operands is marked as required here; a missing one is found after
        // the parse and reported by its own name.
        operandOptions[i] = row.operands[i].repeated
                                ? app.add_option(name, repeatedValues)->expected(1, std::numeric_limits<int>::max())
                                : app.add_option(name, operandValues[i]);
    }

    // A copy, because the parse consumes its vector, while typedName still needs args in the order
    // typed.
    std::vector<std::string> reversed(args.rbegin(), args.rend()); // CLI11 takes them last first
    try {
        // The handlers go from special to general: the three types named first all derive from
        // CLI::ParseError, so with that handler in front they would never be reached.
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        return helpOf(subcommandHelp(row));
    } catch (const CLI::ExtrasError&) {
        const std::vector<std::string> extras = app.remaining();
        const std::string_view first = extras.empty() ? std::string_view() : std::string_view(extras.front());
        if (looksLikeOption(first)) {
            return usageError(&row, "unknown option " + inQuotes(optionNameOf(first)));
        }
        return usageError(&row, "unexpected argument " + inQuotes(first));
    } catch (const CLI::ArgumentMismatch& error) {
        // CLI11 names the option by its long name, "--output: 1 required TEXT missing".
        for (const OptionSlot& slot : slots) {
            // The exception is tied to an option only through the wording of its message, so these
            // two tests depend on CLI11's texts. The ':' or blank after the name keeps one name
            // from matching a longer one that starts the same way.
            const std::string what = error.what();
            const std::vector<std::string> names = namesOf(*slot.option);
            if (std::any_of(names.begin(), names.end(),
                            [&](const std::string& n) { return what.starts_with(n + ":"); })) {
                return usageError(&row, "option " + inQuotes(typedName(*slot.option, args)) + " needs a value");
            }
            // This message carries the name without its dashes, so the last name is stripped
            // first: "--fasta" is compared as "fasta ".
            const std::string bare = names.back().substr(names.back().find_first_not_of('-'));
            if (what.starts_with(bare + " ")) {
                return usageError(&row, "option " + inQuotes(names.back()) + " takes no value");
            }
        }
        return usageError(&row, error.what());
    } catch (const CLI::ParseError& error) {
        return usageError(&row, error.what());
    }

    BatchRequest request;
    request.subcommand = &row;
    for (std::size_t i = 0; i < operandOptions.size() && operandOptions[i] != nullptr; ++i) {
        // Operands fill from left to right, so the first one without a value is the one to name.
        if (operandOptions[i]->count() == 0) {
            return usageError(&row, "missing " + std::string(row.operands[i].name));
        }
    }
    // The slots follow the order of batchOptions(), not the order typed. Options are therefore
    // applied in the same order however the user arranges them, and of several problems the one
    // earliest in the table is reported.
    for (const OptionSlot& slot : slots) {
        // Only valued options fill this vector. A flag counts in slot.count instead, so repeating
        // a flag is accepted and applied once.
        if (slot.values.size() > 1) {
            return usageError(&row, "option " + inQuotes(typedName(*slot.option, args)) + " given twice");
        }
        if (slot.values.empty() && slot.count == 0) {
            continue;
        }
        // Set before apply runs, so apply and the later check can see in the request which options
        // were given.
        request.given |= slot.option->bit;
        const std::string problem = slot.option->apply(slot.values.empty() ? "" : slot.values.front(), request);
        if (!problem.empty()) {
            return usageError(&row, problem);
        }
    }
    // Operands come after all options, so their apply functions find the options already in the
    // request. A single operand is viewed as a span of one, which lets the loop below treat both
    // forms alike.
    for (std::size_t i = 0; i < operandOptions.size() && operandOptions[i] != nullptr; ++i) {
        const std::span<const std::string> values =
            row.operands[i].repeated ? std::span<const std::string>(repeatedValues)
                                     : std::span<const std::string>(&operandValues[i], 1);
        for (const std::string& value : values) {
            const std::string problem = row.operands[i].apply(value, request);
            if (!problem.empty()) {
                return usageError(&row, problem);
            }
        }
    }
    // Runs last because it judges the request as a whole, with options and operands in place. A
    // null pointer means the row has no such rule.
    if (row.check != nullptr) {
        const std::string problem = row.check(request);
        if (!problem.empty()) {
            return usageError(&row, problem);
        }
    }

    ParsedCommandLine parsed;
    parsed.action = ParsedCommandLine::Action::Run;
    parsed.request = std::move(request);
    return parsed;
}

// --- help texts ---

// Appends `text` wrapped to helpWidth, every line but the first indented by
// `indent`; `column` is where the first line starts. Ends with a line end.
void appendWrapped(std::string& out, std::string_view text, std::size_t indent, std::size_t column)
{
    // True while the current line has no word yet. It stops a word wider than the line from
    // wrapping again and again: such a word is written whole and runs past the margin.
    bool lineEmpty = true;
    while (!text.empty()) {
        const auto blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
        // Two blanks in a row give an empty word; skipping it reduces them to one.
        if (word.empty()) {
            continue;
        }
        // The 1 is the blank before the word. At column 70 a word of 8 letters ends at 79 and
        // stays, while one of 9 goes to the next line.
        if (!lineEmpty && column + 1 + word.size() > helpWidth) {
            out.append("\n").append(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out.append(" ");
            ++column;
        }
        out.append(word);
        column += word.size();
        lineEmpty = false;
    }
    out.append("\n");
}

// Paragraphs separated by "\n\n", each wrapped.
void appendParagraphs(std::string& out, std::string_view text)
{
    // The blank line is written between paragraphs only, so callers add their own before or after
    // the block. An empty text writes nothing at all.
    while (!text.empty()) {
        const auto end = text.find("\n\n");
        appendWrapped(out, text.substr(0, end), 0, 0);
        if (end == std::string_view::npos) {
            break;
        }
        out.append("\n");
        text = text.substr(end + 2);
    }
}

// "  NAMES   help", the help starting at `column` or on the next line.
void appendEntry(std::string& out, std::string_view names, std::string_view help, std::size_t column)
{
    std::string head = "  ";
    head.append(names);
    out.append(head);
    // At least two blanks separate names and help. With column 26, names of 22 characters make a
    // head of 24 and still fit; with 23 the help moves to the next line. The test also keeps the
    // unsigned subtraction below from wrapping round.
    if (head.size() + 2 > column) {
        out.append("\n").append(column, ' ');
    } else {
        out.append(column - head.size(), ' ');
    }
    appendWrapped(out, help, column, column);
}

// "-o FILE, --output FILE" for one option; with the rows after it that share
// its help, "--fasta, --raw, --genbank".
std::string shownNames(std::span<const BatchOption> rows, std::size_t first, unsigned taken)
{
    std::string shown;
    // A row with an empty help text belongs to the nearest row above that has one, so the next row
    // with a help text ends the group. Rows whose bit is not in `taken` are left out of it.
    for (std::size_t i = first; i < rows.size(); ++i) {
        if (i > first && !rows[i].help.empty()) {
            break;
        }
        if ((rows[i].bit & taken) == 0) {
            continue;
        }
        for (const std::string& name : namesOf(rows[i])) {
            if (!shown.empty()) {
                shown.append(", ");
            }
            shown.append(name);
            if (!rows[i].valueName.empty()) {
                shown.append(" ").append(rows[i].valueName);
            }
        }
    }
    return shown;
}

// The entries of the options named by `taken` (or those of the tool's help).
void appendOptions(std::string& out, unsigned taken, bool toolHelp, std::size_t column)
{
    const std::span<const BatchOption> rows = batchOptions();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool wanted = toolHelp ? rows[i].inToolHelp : (rows[i].bit & taken) != 0;
        // Rows without help are shown through the row that holds their help, and only if that row
        // itself is wanted. A subcommand that takes one of them must therefore take the first row
        // of the group too, or its help will not list it.
        if (rows[i].help.empty() || !wanted) {
            continue;
        }
        appendEntry(out, shownNames(rows, i, toolHelp ? ~0u : taken), rows[i].help, column);
    }
}

std::string listedSynopsis(const BatchSubcommand& row)
{
    std::string synopsis(row.synopsis);
    // The trailing blank is part of the searched text, so no double blank is left behind:
    // "[OPTIONS] FILE" becomes "FILE". A synopsis without it stays unchanged.
    constexpr std::string_view options = "[OPTIONS] ";
    if (const auto at = synopsis.find(options); at != std::string::npos) {
        synopsis.erase(at, options.size());
    }
    return std::string(row.name) + " " + synopsis;
}

// "rich" or "search, flatfile": the subcommands that write `table`.
std::string writersOf(const TableLayout* table)
{
    std::string names;
    for (const BatchSubcommand& row : batchSubcommands()) {
        // Compares addresses, not contents: subcommands count as writing the same table only if
        // they share one TableLayout object.
        if (row.table == table) {
            names.append(names.empty() ? "" : ", ").append(row.name);
        }
    }
    return names;
}

// What BED's six columns hold for `table`.
std::string bedColumnsText(const TableLayout& table)
{
    // The strand is looked for only as the fourth column, and the size is tested before that
    // column is read. Without one, the text says "+" if the score is the constant "0" and "."
    // otherwise.
    const bool stranded = table.columns.size() > 3 && table.columns[3].name == "strand";
    return "--format bed: chrom the record id, chromStart the start - 1, chromEnd the end, name " +
           std::string(table.bedName) + ", score " + std::string(table.bedScore) + ", strand " +
           (stranded ? "+ or -" : table.bedScore == "0" ? "+" : ".") + ".";
}

void appendTableHelp(std::string& out, const TableLayout& table, std::size_t column)
{
    out.append("\nColumns of --format tsv (a header line of their names, then one row each):\n");
    for (const TableColumn& c : table.columns) {
        appendEntry(out, c.name, c.meaning, column);
    }
    // An empty bedName marks a table without a BED form, so nothing about BED is said.
    if (!table.bedName.empty()) {
        out.append("\n");
        appendParagraphs(out, bedColumnsText(table));
    }
}

// --- the manual page ---

// Text for roff: minus signs and backslashes escaped, no line starting with a
// control character.
std::string roff(std::string_view text)
{
    // "a-b" becomes "a\-b" and a backslash becomes "\e".
    std::string out;
    for (const char c : text) {
        if (c == '-') {
            out.append("\\-");
        } else if (c == '\\') {
            out.append("\\e");
        } else {
            out.push_back(c);
        }
    }
    // A '.' or quote at the start of a line would be read as a request; "\&" prints nothing but
    // moves it off the first place. Only the start of the whole text is tested, so the text should
    // hold no line ends of its own.
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

// Paragraphs as roff, the later ones of an indented entry as .IP.
std::string roffParagraphs(std::string_view text, std::string_view between)
{
    std::string out;
    while (!text.empty()) {
        const auto end = text.find("\n\n");
        // Each paragraph goes through roff separately, so each gets the check of its first
        // character. `between` is the request that joins them, such as ".IP", which keeps the next
        // one indented.
        out.append(roff(text.substr(0, end))).append("\n");
        if (end == std::string_view::npos) {
            break;
        }
        out.append(between).append("\n");
        text = text.substr(end + 2);
    }
    return out;
}

// Bold words and italic upper-case operands, as a synopsis is set.
std::string roffSynopsis(std::string_view synopsis)
{
    std::string out;
    std::string_view rest = synopsis;
    while (!rest.empty()) {
        const auto blank = rest.find(' ');
        const std::string_view word = rest.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        if (!out.empty()) {
            out.append(" ");
        }
        // Brackets are dropped only for the test, and the word is printed with them: "[OPTIONS]"
        // and "FILE..." come out italic, "-o" bold. The test for empty is needed because all_of is
        // true for an empty range.
        std::string bare(word);
        std::erase_if(bare, [](char c) { return c == '[' || c == ']'; });
        const bool operand = !bare.empty() && std::all_of(bare.begin(), bare.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
        });
        const std::string escaped = roff(word);
        out.append(operand ? "\\fI" : "\\fB").append(escaped).append("\\fR");
    }
    return out;
}

} // namespace

// Lets a problem found after the parse be reported in the same form as one found during it.
std::string usageErrorText(const BatchSubcommand& subcommand, std::string_view message)
{
    return usageError(&subcommand, message).text;
}

// The first parser knows only the help and version options. "--help" before a command therefore
// shows the tool's help, while after the command it is passed on and shows that command's help.
ParsedCommandLine parseCommandLine(std::span<const std::string_view> args)
{
    CLI::App tool{"", std::string(programName)};
    tool.set_help_flag("-h,--help");
    // The empty string is never shown; the handler of CallForVersion below fills in the text.
    tool.set_version_flag("--version", [] { return std::string(); });
    tool.prefix_command(); // the first operand is the command; what follows is its own
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        tool.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        return helpOf(toolHelp());
    } catch (const CLI::CallForVersion&) {
        ParsedCommandLine parsed;
        parsed.action = ParsedCommandLine::Action::ShowVersion;
        parsed.text = versionText();
        return parsed;
    } catch (const CLI::ParseError& error) {
        return usageError(nullptr, error.what());
    }

    std::vector<std::string> rest = tool.remaining();
    if (rest.empty()) {
        return usageError(nullptr, "no command given");
    }
    // A copy, since the erase moves the other arguments down and a reference would then name the
    // next one.
    const std::string first = rest.front();
    rest.erase(rest.begin());
    // Tested before the table is searched, so "help" cannot serve as the name of a subcommand. An
    // unknown command is reported before a surplus argument.
    if (first == "help") {
        if (rest.empty()) {
            return helpOf(toolHelp());
        }
        const BatchSubcommand* row = findSubcommand(rest.front());
        if (row == nullptr || rest.size() > 1) {
            return usageError(nullptr, row == nullptr ? "unknown command " + inQuotes(rest.front())
                                                      : "unexpected argument " + inQuotes(rest[1]));
        }
        return helpOf(subcommandHelp(*row));
    }
    const BatchSubcommand* row = findSubcommand(first);
    if (row == nullptr) {
        // An option that the tool does not know also ends up first in the remaining arguments, so
        // the message tells the two apart: "--foo=1" is reported as unknown option '--foo'.
        return usageError(nullptr, (looksLikeOption(first) ? "unknown option " : "unknown command ") +
                                       inQuotes(looksLikeOption(first) ? optionNameOf(first) : first));
    }
    return parseSubcommand(*row, std::move(rest));
}

std::string toolHelp()
{
    constexpr std::size_t column = 29;
    std::string text;
    text.append("Usage: ").append(programName).append(" COMMAND [OPTIONS] ARGUMENTS\n\n");
    appendParagraphs(text, "Runs one Helixbench analysis for a script, without the screen, and writes byte for byte "
                           "the result file that the matching menu command writes for the same gene and the same "
                           "answers (every line ends in CR LF). With --format tsv or bed it writes instead a table "
                           "of every record, for pipelines (see TABLES in the manual page, and each command's "
                           "help).");
    text.append("\nCommands:\n");
    for (const BatchSubcommand& row : batchSubcommands()) {
        appendEntry(text, listedSynopsis(row), row.summary, column);
    }
    appendEntry(text, "help [COMMAND]", "this help, or the help of one command", column);
    text.append("\nOptions:\n");
    // In this mode the rows are chosen by inToolHelp and the mask of 0 is ignored.
    appendOptions(text, 0, true, column);
    appendEntry(text, "-h, --help", "show this help (after COMMAND: its help)", column);
    appendEntry(text, "--version", "show the version", column);
    text.append("\n");
    appendParagraphs(text, geneReadingText());
    text.append("\n");
    appendParagraphs(text, endMarkText());
    text.append("\n");
    appendParagraphs(text, std::string("Exit status: ") + std::string(exitStatusText()));
    return text;
}

// The sections depend on the row: the table part appears only for a command with a TableLayout,
// and the text on reading genes only if the command takes at least one of the geneLayouts options.
std::string subcommandHelp(const BatchSubcommand& row)
{
    constexpr std::size_t column = 26;
    std::string text;
    text.append("Usage: ").append(programName).append(" ").append(row.name).append(" ");
    text.append(row.synopsis).append("\n\n");
    appendParagraphs(text, row.description);
    text.append("\nOptions:\n");
    appendOptions(text, row.options, false, column);
    appendEntry(text, "-h, --help", "show this help", column);
    if (row.table != nullptr) {
        appendTableHelp(text, *row.table, column);
        text.append("\n");
        appendParagraphs(text, tableModeText());
    }
    if ((row.options & options::geneLayouts) != 0) {
        text.append("\n");
        appendParagraphs(text, geneReadingText());
    }
    text.append("\n");
    appendParagraphs(text, endMarkText());
    text.append("\n");
    appendParagraphs(text, std::string("Exit status: ") + std::string(exitStatusText()));
    return text;
}

std::string versionText()
{
    std::string text(programName);
    text.append(" ").append(helix::version).append("\n");
    return text;
}

// Returns the page as roff source. Texts from the tables pass through roff() or its two relatives,
// whereas the literals here are already escaped and must not be escaped again.
std::string manualPage()
{
    std::string page;
    page.append(".TH HELIXBENCH\\-BATCH 1 \"\" \"Helixbench ").append(helix::version).append("\" \"User Commands\"\n");
    page.append(".SH NAME\nhelixbench\\-batch \\- the analyses of Helixbench for scripts\n");
    page.append(".SH SYNOPSIS\n");
    bool firstRow = true;
    for (const BatchSubcommand& row : batchSubcommands()) {
        // Roff fills lines, so without a break between them the synopses would run together into
        // one paragraph.
        if (!firstRow) {
            page.append(".br\n");
        }
        firstRow = false;
        page.append(".B helixbench\\-batch ").append(roff(row.name)).append("\n");
        page.append(roffSynopsis(row.synopsis)).append("\n");
    }
    page.append(".SH DESCRIPTION\n");
    page.append("Runs one analysis of\n.BR helixbench (1)\n");
    page.append("without the screen and writes, byte for byte, the result file that the matching menu command "
                "writes for the same gene and the same answers. Every line of a result ends in CR LF. The result "
                "goes to standard output, or with \\fB\\-o\\fR to a file. With \\fB\\-\\-format\\fR it is a "
                "table of every record instead (see TABLES).\n");
    for (const BatchSubcommand& row : batchSubcommands()) {
        page.append(".TP\n.B ").append(roff(row.name)).append("\n");
        page.append(roffParagraphs(row.description, ".IP"));
    }
    page.append(".SH OPTIONS\n");
    const std::span<const BatchOption> rows = batchOptions();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].help.empty()) {
            continue;
        }
        page.append(".TP\n");
        bool firstName = true;
        // Takes the row with the help and the rows without help that follow it, as shownNames
        // does, but without a mask, because the page covers every subcommand.
        for (std::size_t j = i; j < rows.size() && (j == i || rows[j].help.empty()); ++j) {
            for (const std::string& name : namesOf(rows[j])) {
                page.append(firstName ? "" : ", ").append("\\fB").append(roff(name)).append("\\fR");
                if (!rows[j].valueName.empty()) {
                    page.append(" \\fI").append(roff(rows[j].valueName)).append("\\fR");
                }
                firstName = false;
            }
        }
        page.append("\n").append(roff(rows[i].help));
        std::string takenBy;
        for (const BatchSubcommand& row : batchSubcommands()) {
            // The list of commands goes by the bit of the row that holds the help, not by those of
            // the rows sharing it.
            if ((row.options & rows[i].bit) != 0) {
                takenBy.append(takenBy.empty() ? "" : ", ").append(row.name);
            }
        }
        page.append(" (").append(roff(takenBy)).append(").\n");
    }
    page.append(".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nThe help of the tool, or after a command the help of that "
                "command.\n");
    page.append(".TP\n\\fB\\-\\-version\\fR\nThe version.\n");
    page.append(".PP\n").append(roff(geneReadingText())).append(" \\fB\\-\\-\\fR ends the options.\n");
    page.append(".PP\n").append(roff(endMarkText())).append("\n");
    page.append(".SH TABLES\n").append(roff(tableModeText())).append("\n");
    // Layouts already described. Several subcommands may share one, and it is described once,
    // under a heading from writersOf that names them all.
    std::vector<const TableLayout*> documented;
    for (const BatchSubcommand& row : batchSubcommands()) {
        if (row.table == nullptr || std::find(documented.begin(), documented.end(), row.table) != documented.end()) {
            continue;
        }
        documented.push_back(row.table);
        page.append(".SS ").append(roff(writersOf(row.table))).append("\n");
        page.append("Columns of \\fB\\-\\-format tsv\\fR:\n");
        for (const TableColumn& c : row.table->columns) {
            page.append(".TP\n.B ").append(roff(c.name)).append("\n").append(roff(c.meaning)).append("\n");
        }
        if (!row.table->bedName.empty()) {
            page.append(".PP\n").append(roff(bedColumnsText(*row.table))).append("\n");
        }
    }
    page.append(".SH EXIT STATUS\n").append(roff(exitStatusText())).append("\n");
    // ".nf" turns filling off, so each example keeps its own line until ".fi".
    page.append(".SH EXAMPLES\n.nf\n");
    for (const std::string_view line : exampleLines()) {
        page.append(roff(line)).append("\n");
    }
    page.append(".fi\n.SH SEE ALSO\n.BR helixbench (1)\n");
    return page;
}

} // namespace batch
