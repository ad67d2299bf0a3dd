/*
 * Describes the tool's command line as constant tables: each option and operand is paired with a
 * function that checks its word and stores it in a BatchRequest, and each subcommand with its
 * help, its accepted option bits, a final check and its run routine. The take functions and final
 * checks share one protocol: an empty string means accepted, and other text is the wording of a
 * usage error. Order matters, because takeFormat reads request.subcommand, which must be set by
 * then, and the final checks compare several fields and the bits in request.given, so they need
 * every operand and option applied first. The functions at the end hand out the tables and the
 * help paragraphs common to several commands.
 */
#include "batch/BatchSubcommands.h"

#include <algorithm>

#include "analysis/GeneDrawing.h"
#include "analysis/GeneticCodes.h"
#include "analysis/MismatchSearch.h"
#include "analysis/RichScan.h"
#include "analysis/SequenceSearch.h"
#include "batch/BatchTables.h"
#include "genefiles/SequenceLetters.h"
#include "util/AsciiCase.h"
#include "util/NucleotideLetters.h"

namespace batch {

namespace {

using util::lowerAscii;

// Wraps a word from the command line for an error message. The word is copied as it stands, so a
// quote inside it is not escaped; the result is for reading, not for parsing again.
std::string inQuotes(std::string_view text)
{
    // Built with append because a std::string and a std::string_view cannot be joined with + in
    // C++20.
    std::string q = "'";
    q.append(text).append("'");
    return q;
}

// --- operands ---

std::string takePattern(std::string_view given, BatchRequest& request)
{
    // find_first_not_of gives npos for an empty or all-blank argument, and substr would throw
    // std::out_of_range for that start. The min turns npos into the size, so such a pattern
    // becomes an empty rest and passes on as an empty pattern.
    const std::string_view rest = given.substr(std::min(given.find_first_not_of(' '), given.size()));
    // Only the first word counts towards the limit, since the search uses no more than that. For "
    // gaattc xyz" rest is "gaattc xyz" and the measured word has 6 characters. Without a blank
    // find gives npos, and substr then takes the whole rest. The message spells the limit out as
    // 128, so it has to change together with maxPatternLength.
    if (rest.substr(0, rest.find(' ')).size() > analysis::maxPatternLength) {
        return "PATTERN is longer than 128 characters";
    }
    // The whole argument is handed over, leading blanks included, because searchPattern does the
    // cutting and lower-casing itself. An empty result is accepted here; tableOptionsFit refuses
    // it later, and only when a table is asked for.
    request.pattern = analysis::searchPattern(given).str();
    return {};
}

// Takes a single input operand. The operand's name is a template argument because the tables hold
// plain function pointers, which cannot carry a name along, yet the message has to say which
// operand was empty.
template <std::string_view const& name>
std::string takeInput(std::string_view given, BatchRequest& request)
{
    if (given.empty()) {
        return std::string(name) + " is an empty name";
    }
    // A "-" is stored like any other name, and nothing is opened at this point, so a file that
    // does not exist is not noticed while the arguments are checked.
    request.input = std::string(given);
    return {};
}

// Stands at namespace scope because takeInput takes it by reference as a template argument, which
// needs an object of static storage duration. A string literal could not be passed in its place.
constexpr std::string_view geneName = "GENE";

// One FILE of flatfile, in the order given; standard input at most once.
std::string takeFlatFile(std::string_view given, BatchRequest& request)
{
    if (given.empty()) {
        return "FILE is an empty name";
    }
    // Standard input can be read through only once, so a second "-" would find nothing left. Only
    // the exact text "-" is compared: an ordinary file named twice is accepted and stays in the
    // list twice.
    if (given == "-" && std::find(request.inputs.begin(), request.inputs.end(), "-") != request.inputs.end()) {
        return "standard input '-' given twice";
    }
    // Called once per FILE, so the list grows in command-line order, and that is the order in
    // which the results are promised.
    request.inputs.emplace_back(given);
    return {};
}

// Accepts the kind in any letter case and stores it twice, as the lower-cased word and as the
// value that the analysis takes. It serves both rich and plot, so a kind added here becomes
// available to both, and their usage lines and help need it too.
std::string takeRichKind(std::string_view given, BatchRequest& request)
{
    const std::string kind = lowerAscii(given);
    // The word is stored before it is known to be a kind, so after a refusal the request holds an
    // unknown name beside an unchanged richKind. A request must not be used once a message has
    // come back.
    request.richKindName = kind;
    if (kind == "gc") {
        request.richKind = analysis::gcRichKind;
    } else if (kind == "at") {
        request.richKind = analysis::atRichKind;
    } else if (kind == "purine") {
        request.richKind = analysis::purineRichKind;
    } else if (kind == "pyrimidine") {
        request.richKind = analysis::pyrimidineRichKind;
    } else {
        return "unknown KIND " + inQuotes(given) + " (gc, at, purine or pyrimidine)";
    }
    return {};
}

// A whole decimal number for a scan limit, read as the number prompt reads it.
std::string scanLimit(std::string_view name, std::string_view text, analysis::ScanLimit limit, int& value)
{
    // all_of is true for an empty range, hence the separate test for empty text. Signs, blanks and
    // decimal points are turned away here, before the prompt's own reading: "+5", "5 " and "1.5"
    // all get the message about a whole decimal number.
    const bool digitsOnly =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digitsOnly) {
        return std::string(name) + " " + inQuotes(text) + " is not a whole decimal number";
    }
    const analysis::PromptNumber number = analysis::readPromptNumber(text);
    // The range is judged by the shared rule for scan limits, from the complete PromptNumber and
    // not just its value, so the reason given for a refusal comes from the analysis code. This
    // function adds only the operand's name and the text as typed.
    const std::string_view refusal = analysis::scanLimitProblem(limit, number);
    if (!refusal.empty()) {
        return std::string(name) + " " + inQuotes(text) + ": " + std::string(refusal);
    }
    // Reached only when both checks have passed, so a refused number leaves the request's field as
    // it was.
    value = number.value;
    return {};
}

// Shares scanLimit with takeMinPercentage; the ScanLimit value picks which rule and which wording
// apply.
std::string takeMinLength(std::string_view given, BatchRequest& request)
{
    return scanLimit("MINLENGTH", given, analysis::ScanLimit::MinimumLength, request.minLength);
}

std::string takeMinPercentage(std::string_view given, BatchRequest& request)
{
    return scanLimit("MINPERCENT", given, analysis::ScanLimit::MinimumPercentage, request.minPercentage);
}

// --- options ---

std::string takeOutput(std::string_view given, BatchRequest& request)
{
    if (given.empty()) {
        return "option '-o' needs a file name";
    }
    // A file whose name really is "-" has to be written as "./-".
    if (given != "-") { // "-o -" is standard output, as without -o
        request.outputPath = std::string(given);
    }
    return {};
}

// One instance exists for each of --fasta, --raw and --genbank, so the table can name each as a
// plain function pointer. The options take no value, which is why the first parameter is unnamed.
template <GeneReading reading>
std::string takeReading(std::string_view, BatchRequest& request)
{
    // GeneReading::Text doubles as "nothing chosen yet". The same option given twice is accepted,
    // since the stored reading then equals the new one, while --fasta followed by --raw finds
    // Fasta stored and is refused.
    if (request.reading != GeneReading::Text && request.reading != reading) {
        return "choose only one of --fasta, --raw and --genbank";
    }
    request.reading = reading;
    return {};
}

// SGC0..SGC9 as the menu names them (there is no SGC7), or the bare number.
std::string takeCode(std::string_view given, BatchRequest& request)
{
    std::string code = lowerAscii(given);
    // Removing the prefix leaves one form to compare: "SGC1", "sgc1" and "1" all become "1". A
    // bare "sgc" becomes empty and fails the length test below.
    if (code.starts_with("sgc")) {
        code.erase(0, 3);
    }
    const auto& codes = analysis::geneticCodes();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // The item text begins "SGCn - ".
        const std::string_view item = codes[i].itemText;
        // The digit is the fourth character of the item text, so "1" matches the item that begins
        // "SGC1 - ". The size test on the item comes first because it protects item[3]. Requiring
        // exactly one character in code keeps "10" or "sgc12" from matching on its first digit
        // alone.
        if (item.size() > 4 && code.size() == 1 && code[0] == item[3]) {
            // The stored value is the position in the table, not the digit typed. The two cannot
            // agree throughout: with nine codes and no SGC7, the position of SGC9 is at most 8.
            request.geneticCode = i;
            return {};
        }
    }
    return "unknown genetic code " + inQuotes(given) + " (SGC0, SGC1, SGC2, SGC3, SGC4, SGC5, SGC6, SGC8 or SGC9)";
}

// Finds a start codon by its letters and stores its position in the table of start codons.
std::string takeStart(std::string_view given, BatchRequest& request)
{
    std::string codon = lowerAscii(given);
    // The comparison is made in RNA letters and lower case, so DNA spelling has to be converted
    // first: "GTG" becomes "gtg" and then "gug", which is looked up the same way as "GUG". Without
    // this step no codon typed with a t could match an entry spelled with u.
    std::replace(codon.begin(), codon.end(), 't', 'u');
    const auto& starts = analysis::startCodons();
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (starts[i].codon == codon) {
            request.startCodon = i;
            return {};
        }
    }
    return "unknown start codon " + inQuotes(given) + " (AUG, AUA, AUU, AUC, GUG, UUA, UUG, CUG, AAG, ACG or GUA)";
}

// A layout is stored as a gene kind plus a flag, not as five separate kinds: "fasta" and
// "fasta-standard" both give GeneKind::Fasta and differ in standardLayout alone. Code that writes
// the gene therefore has to look at both fields. Raw data has no standard form.
std::string takeLayout(std::string_view given, BatchRequest& request)
{
    const std::string layout = lowerAscii(given);
    if (layout == "fasta") {
        request.layout = workspace::GeneKind::Fasta;
    } else if (layout == "raw") {
        request.layout = workspace::GeneKind::RawData;
    } else if (layout == "genbank") {
        request.layout = workspace::GeneKind::GenBank;
    } else if (layout == "fasta-standard") {
        request.layout = workspace::GeneKind::Fasta;
        request.standardLayout = true;
    } else if (layout == "genbank-standard") {
        request.layout = workspace::GeneKind::GenBank;
        request.standardLayout = true;
    } else {
        return "unknown layout " + inQuotes(given) + " (fasta, raw, genbank, fasta-standard or genbank-standard)";
    }
    return {};
}

// What is accepted depends on the subcommand: tsv fits wherever --format is offered, while bed
// also needs a table description with a name for its BED rows. request.subcommand is dereferenced
// here, so it must be set before this option is applied.
std::string takeFormat(std::string_view given, BatchRequest& request)
{
    const std::string format = lowerAscii(given);
    if (format == "tsv") {
        request.format = TableFormat::Tsv;
    } else if (format == "bed" && request.subcommand->table != nullptr &&
               !request.subcommand->table->bedName.empty()) {
        request.format = TableFormat::Bed;
    } else {
        // The table pointer is tested because digest offers --format although its entry has no
        // table description. The refusal has two wordings: a known format that this command cannot
        // write, and a word that is no format at all, where bed is listed only if the command
        // could write it.
        const bool bedToo = request.subcommand->table != nullptr && !request.subcommand->table->bedName.empty();
        if (format == "bed") {
            return std::string(request.subcommand->name) + " writes no BED table; use --format tsv";
        }
        return "unknown format " + inQuotes(given) + (bedToo ? " (tsv or bed)" : " (tsv)");
    }
    return {};
}

// Sets which strands are searched. Whether the choice makes sense without a table depends on the
// subcommand and is left to tableOptionsFit, because --format may come later on the command line.
std::string takeStrand(std::string_view given, BatchRequest& request)
{
    const std::string strand = lowerAscii(given);
    if (strand == "both") {
        request.strands = Strands::Both;
    } else if (strand == "forward") {
        request.strands = Strands::Forward;
    } else if (strand == "reverse") {
        request.strands = Strands::Reverse;
    } else {
        return "unknown strand " + inQuotes(given) + " (both, forward or reverse)";
    }
    return {};
}

// A flag without a value: it cannot fail, and giving it twice changes nothing.
std::string takeStartMet(std::string_view, BatchRequest& request)
{
    request.startAsMet = true;
    return {};
}

// Can only switch circular reading on. When the flag is absent, request.circular says nothing
// about the record itself, which may still declare itself circular in its header.
std::string takeCircular(std::string_view, BatchRequest& request)
{
    request.circular = true;
    return {};
}

std::string takeEnzymes(std::string_view given, BatchRequest& request)
{
    // A list of nothing but blanks and commas names no enzyme. It is refused here because it would
    // yield no unknown name below and so would pass as valid.
    if (given.find_first_not_of(" ,") == std::string_view::npos) {
        return "option '--enzymes' needs enzyme names, unique or all";
    }
    // The gene has not been read yet, so the choice is tried against a cut table without entries,
    // purely to collect names that the enzyme table does not know. Which enzymes are chosen is of
    // no interest here, so the result is dropped.
    const analysis::CutPositionTable none{};
    std::vector<std::string> unknown;
    analysis::chooseEnzymes(given, none, unknown);
    if (!unknown.empty()) {
        // Only the first unknown name is reported, even when the list holds several.
        return "option '--enzymes': no enzyme of the table is called " + inQuotes(unknown.front());
    }
    // The text is kept rather than a list of enzymes, because "unique" and "all" can be resolved
    // only once the cuts of the gene are known, and in a digest table that differs from record to
    // record.
    request.enzymes = std::string(given);
    return {};
}

// A whole number from 1 to 32767 for --window or --step.
std::string plotNumber(std::string_view option, std::string_view given, int& value)
{
    int n = 0;
    const bool digitsOnly =
        !given.empty() && std::all_of(given.begin(), given.end(), [](char c) { return c >= '0' && c <= '9'; });
    // The loop stops once n has passed 32767, so n never exceeds 327679 and cannot overflow an int
    // of 32 bits, however many digits are given. For "99999999999" it goes 9, 99, 999, 9999, 99999
    // and stops there, already too large. Leading zeros do no harm: "0100" gives 100.
    for (std::size_t i = 0; digitsOnly && i < given.size() && n <= 32767; ++i) {
        n = n * 10 + (given[i] - '0');
    }
    // Zero is refused along with the numbers that are too large: a step of 0 would never move on
    // to the next window, and a window of 0 would have no bases to take a percentage of.
    if (!digitsOnly || n < 1 || n > 32767) {
        return "option '" + std::string(option) + "' " + inQuotes(given) + ": not a whole number from 1 to 32767";
    }
    value = n;
    return {};
}

std::string takeWindow(std::string_view given, BatchRequest& request)
{
    return plotNumber("--window", given, request.window);
}

std::string takeStep(std::string_view given, BatchRequest& request)
{
    return plotNumber("--step", given, request.step);
}

} // namespace

// Tells whether a table column appears for this request. A column with onlyWith 0 is written every
// time; another needs at least one of its option bits in request.given. The test is on the option
// having been given, not on its value, so "--mismatches 0" counts as given. It stands outside the
// unnamed namespace so that other source files can call it.
bool columnWritten(const TableColumn& column, const BatchRequest& request)
{
    return column.onlyWith == 0 || (request.given & column.onlyWith) != 0;
}

namespace {

// Reads the number of letters that may differ. Unlike the window, step and thread counts, 0 is a
// valid answer here and means exact hits.
std::string takeMismatches(std::string_view given, BatchRequest& request)
{
    int n = 0;
    const bool digitsOnly =
        !given.empty() && std::all_of(given.begin(), given.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Stops as soon as n exceeds the limit, which keeps the multiplication from overflowing on a
    // long run of digits. With a limit of 128, "1000" goes 1, 10, 100, 1000 and is refused by the
    // test below.
    for (std::size_t i = 0; digitsOnly && i < given.size() && n <= analysis::maxMismatches; ++i) {
        n = n * 10 + (given[i] - '0');
    }
    if (!digitsOnly || n > analysis::maxMismatches) {
        return "option '--mismatches' " + inQuotes(given) + ": not a whole number from 0 to " +
               std::to_string(analysis::maxMismatches);
    }
    request.mismatches = n;
    return {};
}

std::string takeIupac(std::string_view, BatchRequest& request)
{
    request.iupac = true;
    return {};
}

std::string takeTable(std::string_view given, BatchRequest& request)
{
    // Both options write request.geneticCode, so without this test one would silently replace the
    // other. It looks at the option bit, because the default code and an explicit "--code SGC0"
    // leave the same value in the field.
    if ((request.given & options::code) != 0) {
        return "choose only one of --code and --table";
    }
    // std::stoi throws std::invalid_argument on text without a number and std::out_of_range on one
    // too large. Digits only, and at most three of them, rule out both. The length counts leading
    // zeros: "011" is read as 11, while "0011" is refused.
    const bool digitsOnly = !given.empty() && given.size() <= 3 &&
                            std::all_of(given.begin(), given.end(), [](char c) { return c >= '0' && c <= '9'; });
    const auto code = digitsOnly ? geneticCodeOfNcbiTable(std::stoi(std::string(given))) : std::nullopt;
    if (!code) {
        return "NCBI table " + inQuotes(given) + " has no genetic code here (" + std::string(acceptedNcbiTables()) +
               ")";
    }
    request.geneticCode = *code;
    // The table number is kept beside the code because the code alone cannot give it back: tables
    // 1 and 11 both lead to SGC0, so "--table 11" stores the code of SGC0 and the number 11.
    request.ncbiTable = std::stoi(std::string(given));
    return {};
}

// What every subcommand with a table checks once its values are in.
std::string tableOptionsFit(const BatchRequest& request)
{
    // An engaged format is what marks a request for a table, since it stays empty unless --format
    // was given. Several rules below turn on this, so the check has to wait until all options are
    // in.
    const bool table = request.format.has_value();
    // These two commands can report the other strand in their ordinary result file too. Elsewhere
    // a strand choice would have no effect without a table, and the user is told so instead of
    // having it ignored.
    const bool strandsInFile = request.subcommand->name == "search" || request.subcommand->name == "translate";
    if (!table && !strandsInFile && (request.given & options::strand) != 0) {
        return "--strand needs --format tsv or bed";
    }
    // flatfile is the exception because it also spreads its ordinary search over threads; for the
    // other commands threads are used for tables only.
    if (!table && (request.given & options::jobs) != 0 && request.subcommand->name != "flatfile") {
        return "-j needs --format tsv or bed";
    }
    if (!table && (request.given & options::iupac) != 0 && request.subcommand->name == "flatfile") {
        return "--iupac with flatfile needs --format tsv or bed";
    }
    // Comparing the first operand's function picks out the commands that begin with PATTERN, at
    // present search and flatfile, without naming them. Their ordinary result files do accept an
    // empty pattern, which stands at every position; a table does not.
    if (table && (request.subcommand->operands[0].apply == takePattern) && request.pattern.empty()) {
        return "PATTERN is empty: a table needs a pattern to search for";
    }
    if (request.iupac) {
        // Runs only with --iupac, since otherwise characters that are no nucleotide code are used
        // as given. The first character without a letter class is named in the message: "gaaxtc"
        // is refused because of its x. An empty pattern passes this loop.
        for (const char c : request.pattern) {
            if (util::letterClassOf(c) == util::noLetter) {
                return "PATTERN " + inQuotes(request.pattern) + ": " + inQuotes(std::string(1, c)) +
                       " is no IUPAC nucleotide code (a, c, g, t, u, r, y, m, k, s, w, b, d, h, v, n)";
            }
        }
    }
    return {};
}

// flatfile: a table reads its records whole.
std::string flatFileOptionsFit(const BatchRequest& request)
{
    // Tested ahead of the general rules, so a command line that breaks both kinds of rule gets
    // this message. A table reads whole records anyway, so the option could change nothing there.
    if (request.format && request.wholeEntries) {
        return "--whole-entries is for the result file: a table always searches whole records";
    }
    return tableOptionsFit(request);
}

// -j N: a whole decimal number from 1 to 1024.
std::string takeJobs(std::string_view given, BatchRequest& request)
{
    constexpr unsigned most = 1024;
    unsigned value = 0;
    const bool digitsOnly =
        !given.empty() && std::all_of(given.begin(), given.end(), [](char c) { return c >= '0' && c <= '9'; });
    // value is at most 1024 when another digit is added, so it ends at 10249 or less and stays far
    // within an unsigned. "2048" goes 2, 20, 204, 2048 and is refused, and "0" is refused by the
    // test on zero.
    for (std::size_t i = 0; digitsOnly && i < given.size() && value <= most; ++i) {
        value = value * 10 + static_cast<unsigned>(given[i] - '0');
    }
    if (!digitsOnly || value == 0 || value > most) {
        return "option '-j' " + inQuotes(given) + ": not a whole number from 1 to 1024";
    }
    request.jobs = value;
    return {};
}

// A flag that only records the wish; flatFileOptionsFit later refuses it together with a table.
std::string takeWholeEntries(std::string_view, BatchRequest& request)
{
    request.wholeEntries = true;
    return {};
}

// Makes --enzymes compulsory for digest. The map command takes the same option but does not use
// this check, because it falls back to the unique cutters. The test looks at the option bit, not
// the text, so a default in request.enzymes would not count as a choice.
std::string enzymesChosen(const BatchRequest& request)
{
    return (request.given & options::enzymes) != 0
               ? std::string()
               : std::string("missing --enzymes NAME[,NAME...] (or unique, or all)");
}

// Makes --to compulsory for convert. The layout is optional in the request, so "none given" can be
// told apart from each of the real layouts.
std::string layoutChosen(const BatchRequest& request)
{
    return request.layout ? std::string()
                          : std::string("missing --to fasta|raw|genbank|fasta-standard|genbank-standard");
}

// The option names of the nine codes, with NCBI's numbers beside ours.
constexpr std::string_view codeHelp =
    "the genetic code: SGC0 (the default; NCBI table 1, the standard code), SGC1 (table 2, vertebrate "
    "mitochondrial), SGC2 (table 3, yeast mitochondrial), SGC3 (table 4, mold mitochondrial and mycoplasma), SGC4 "
    "(table 5, invertebrate mitochondrial), SGC5 (table 6, ciliate and dasycladacean nuclear), SGC6 (table 4 too, "
    "protozoan mitochondrial), SGC8 (table 9, echinoderm mitochondrial) or SGC9 (table 10, euplotid nuclear); the "
    "bare number (0 to 6, 8, 9) is accepted too";

// Each entry ties together the option's bit, its spellings, the placeholder of its value (empty
// for a flag), its help and the function that applies it. The empty help of --raw and --genbank is
// intended: the text beside --fasta speaks for all three. Limits and defaults are written out in
// the help, so a change to a take function or to a default needs the same change here. The array's
// length follows from its entries.
constexpr std::array optionTable = {
    BatchOption{options::output, "-o,--output", "FILE",
                "write the result to FILE (replaced only once the whole result is written) instead of standard "
                "output; \"-\" is standard output, and /dev/stderr or /dev/fd/N (a process substitution) that "
                "descriptor; a FILE that is one of the inputs, by any name, is refused before anything is written",
                takeOutput, true},
    BatchOption{options::fasta, "--fasta", "", "read GENE as a gene file of that layout, as Load a Gene reads it",
                takeReading<GeneReading::Fasta>, true},
    BatchOption{options::raw, "--raw", "", "", takeReading<GeneReading::RawData>, true},
    BatchOption{options::genBank, "--genbank", "", "", takeReading<GeneReading::GenBank>, true},
    BatchOption{options::code, "--code", "CODE", codeHelp, takeCode, false},
    BatchOption{options::table, "--table", "N",
                "the genetic code by NCBI's translation table number: 1 (SGC0), 2 (SGC1), 3 (SGC2), 4 (SGC3, the "
                "same table as SGC6), 5 (SGC4), 6 (SGC5), 9 (SGC8), 10 (SGC9), or 11 (bacterial and plant plastid, "
                "the codons of table 1: SGC0); any other number is refused",
                takeTable, false},
    BatchOption{options::start, "--start", "CODON",
                "the start codon by its letters, in either case and with t or u: AUG (the default), AUA, AUU, AUC, "
                "GUG, UUA, UUG, CUG, AAG, ACG or GUA",
                takeStart, false},
    BatchOption{options::to, "--to", "LAYOUT",
                "the layout written (required): fasta, raw or genbank as Save a Gene writes them (CR LF lines), or "
                "fasta-standard (\">\", the name, LF, then the bases in lines of 60) or genbank-standard (a LOCUS "
                "line with the length and molecule, the numbered sequence block and \"//\", LF lines), which other "
                "tools such as Biopython and EMBOSS read",
                takeLayout, false},
    BatchOption{options::format, "--format", "tsv|bed",
                "write a table of every record of GENE (of each FILE of flatfile) instead of the menu command's "
                "result file: tsv, "
                "tab-separated with a header line, or bed, BED6 (not for translate); each command's help lists the "
                "columns",
                takeFormat, true},
    BatchOption{options::strand, "--strand", "both|forward|reverse",
                "the strands searched (default forward): the other strand is searched as the reverse "
                "complement of PATTERN and its hits are reported on the forward strand, in a table with strand -, "
                "in search's result file as a line complement(START..END) beside the lines of the forward hits; a "
                "palindromic PATTERN is reported once per strand (flatfile: in a table only). translate reads the "
                "three frames of the strand or strands asked for: the proteins of the other strand follow, each "
                "\"Translation started at base N on the complementary strand\", N counted on the forward strand; "
                "in a table their frame is -1, -2 or -3 and their start the higher position",
                takeStrand, false},
    BatchOption{options::circular, "--circular", "",
                "read the gene (every record of a table) as circular, its last base joined to its first, so that "
                "hits, sites and proteins may run over the origin; each is reported at its start (1 to the "
                "length), a cut over the origin at its position, a protein read round the circle at most once. "
                "Without it a GenBank record whose LOCUS line says circular is read so, and a FASTA record whose "
                "header says [topology=circular] (NCBI's modifier, as convert writes it in fasta-standard); any "
                "other as linear",
                takeCircular, false},
    BatchOption{options::startMet, "--start-met", "",
                "translate the start codon of every protein as M, as a CDS that begins at an alternative start "
                "codon (GUG, UUG, ...) is translated; without it the code's own residue stands first",
                takeStartMet, false},
    BatchOption{options::enzymes, "--enzymes", "LIST",
                "the enzymes whose sites are drawn: names of the table separated by commas (any letter case), "
                "unique for those that cut the gene once (the default), or all for every one that cuts it",
                takeEnzymes, false},
    BatchOption{options::window, "--window", "N", "the bases of each window of the plot, 1 to 32767 (default 100)",
                takeWindow, false},
    BatchOption{options::step, "--step", "N",
                "the bases from one window's start to the next, 1 to 32767 (default 10)", takeStep, false},
    BatchOption{options::iupac, "--iupac", "",
                "PATTERN may hold the IUPAC letters r, y, m, k, s, w, b, d, h, v and n, matched as the restriction "
                "map matches them (n: any base; b: any but a; ...), but in a table a character of the record that is no "
                "base (n, r, a gap) matches none of them; flatfile takes it in a table only",
                takeIupac, false},
    BatchOption{options::mismatches, "--mismatches", "N",
                "let up to N letters of PATTERN (0 to 128, default 0) differ from the bases of a hit, as fuzznuc "
                "-pmismatch N does: a letter is replaced, never left out or put in, so a hit is as long as "
                "PATTERN; with --iupac an IUPAC letter differs where it stands for none of the bases. Each line "
                "of the result file then ends in the hit's mismatches, \"5 1 mismatch: 9 a for c\" (at base 9 "
                "the hit holds a, read on its own strand, where PATTERN has c), \"12 0 mismatches\" for an exact "
                "one; a table gains the column mismatches",
                takeMismatches, false},
    BatchOption{options::jobs, "-j,--jobs", "N",
                "search with N threads (default: the number of online processors): files at once, and a large "
                "uncompressed file in parts cut where an entry ends; in a table, records and windows of long "
                "records at once; the result is the same for every N; N is lowered, with a note, to what the "
                "open-file limit allows (two files a thread) once the soft limit is raised to the hard one",
                takeJobs, false},
    BatchOption{options::wholeEntries, "--whole-entries", "",
                "search each entry's whole sequence, of any length, with positions counted from 1 over the entry, "
                "instead of the letters of its first 231 sequence lines (at most 14000); as in the result file "
                "without it, the letters a, c, g, t and u and the IUPAC ambiguity letters (b, d, h, k, m, n, r, s, "
                "v, w, y) each count at their own place, so positions are the entry's own (an ambiguity letter "
                "matches no base of PATTERN); other characters of a sequence line are dropped, where --format tsv "
                "counts every one",
                takeWholeEntries, false},
};

// Shared by every subcommand that reads one gene, so they all check and store it alike; flatfile
// has its own operand because it takes a list.
constexpr BatchOperand gene{geneName, takeInput<geneName>};

// Operands stand in the order in which they are typed, and the true beside FILE marks the one that
// may be repeated. The option bits decide what a command accepts, so a new option must be added to
// optionTable and also to the bits of each command that is to take it. After them come the final
// check, the run routine and the table description. A null check means that no combination needs
// testing, and a null table description rules out bed, though not tsv, as digest shows.
constexpr std::array subcommandTable = {
    BatchSubcommand{
        "search", "[OPTIONS] PATTERN GENE", "the positions of PATTERN in the gene",
        "Writes every position (1-based, overlaps included) at which PATTERN stands in the gene, one per line, as "
        "Search for a Sequence does. PATTERN is its first word (leading blanks dropped, up to the next blank), "
        "lower-cased as the gene holds lower-case letters only; other characters are used as given. An empty "
        "PATTERN stands at every position. PATTERN has at most 128 characters.",
        {{{"PATTERN", takePattern}, gene}},
        options::output | options::geneLayouts | options::format | options::strand | options::iupac |
            options::mismatches | options::circular | options::jobs,
        tableOptionsFit, runSearch, &searchTable},
    BatchSubcommand{
        "flatfile", "[OPTIONS] PATTERN FILE...", "PATTERN in every entry of GenBank flat files",
        "Searches every entry of one or more multi-entry GenBank flat files for PATTERN, as Flat File Search "
        "does: for each occurrence, the entry's LOCUS line, the position and a line of one blank. PATTERN is used "
        "as in search. The result is what searching each FILE in turn and joining the results would give, in the "
        "order given. Each file is read once with a bounded amount of memory whatever its size; gzip files "
        "(one member, several, or BGZF) are read as they are, whatever their names; a FILE may be a pipe, and "
        "\"-\" (at most once) is standard input. A file that cannot be read or is damaged ends the search there, "
        "with a message, after the results of the files before it.",
        {{{"PATTERN", takePattern}, {"FILE", takeFlatFile, true}}},
        options::output | options::jobs | options::wholeEntries | options::format | options::strand | options::iupac,
        flatFileOptionsFit, runFlatFile, &flatFileTable},
    BatchSubcommand{
        "rich", "[OPTIONS] gc|at|purine|pyrimidine MINLENGTH MINPERCENT GENE",
        "GC-, AT-, purine- or pyrimidine-rich regions",
        "Writes the GC-, AT-, purine- or pyrimidine-rich regions of the gene, as the rich-region searches of the "
        "Search menu do: regions of at least MINLENGTH bases in which the two counted letters (G and C, A and T, A "
        "and G, or C and T) make up at least MINPERCENT percent. Both numbers are whole decimal numbers from 1 to "
        "32767 (a percentage above 100 finds nothing). The letter u is never counted. A circular gene (--circular, "
        "or a GenBank record whose LOCUS line says circular) is scanned round its origin: a region over it is "
        "written at its start, its finish counted again from 1 (below its start), and the regions the scan finds "
        "again at the first bases stand in place of the linear scan's there.",
        {{{"KIND", takeRichKind}, {"MINLENGTH", takeMinLength}, {"MINPERCENT", takeMinPercentage}, gene}},
        options::output | options::geneLayouts | options::format | options::circular | options::jobs, tableOptionsFit,
        runRich,
        &richTable},
    BatchSubcommand{
        "sites", "[OPTIONS] GENE", "the restriction-site map of the 93 enzymes",
        "Writes the restriction-site map of the gene over the 93 built-in enzymes, as Find Rest. Sites does: for "
        "each enzyme its heading line and the position of the first base after each cut on the given strand.",
        {{gene}}, options::output | options::geneLayouts | options::format | options::circular | options::jobs,
        tableOptionsFit, runSites, &sitesTable},
    BatchSubcommand{
        "translate", "[OPTIONS] [--code CODE | --table N] [--start CODON] GENE", "every protein from each start codon",
        "Reads the gene as RNA (t as u) and writes every protein that begins at an occurrence of the start codon, "
        "in any reading frame, as Translate does.",
        {{gene}},
        options::output | options::geneLayouts | options::code | options::table | options::start | options::format |
            options::strand | options::startMet | options::circular | options::jobs,
        tableOptionsFit, runTranslate, &translateTable},
    BatchSubcommand{
        "convert", "--to LAYOUT [OPTIONS] GENE", "the gene as a gene file of that layout",
        "Writes the gene in a gene-file layout, as Save a Gene does. The FASTA name comes from the input when it "
        "is read with --fasta, and the GenBank header fields when it is read with --genbank; otherwise they are "
        "blank, as in a new gene.",
        {{gene}}, options::output | options::geneLayouts | options::to | options::circular, layoutChosen, runConvert,
        nullptr},
    BatchSubcommand{
        "digest", "--enzymes NAME[,NAME...] [OPTIONS] GENE", "the fragments of a digest and a text gel",
        "Cuts the gene with the enzymes named (names of the table separated by commas, in any letter case; unique "
        "for those that cut it once, all for every one that cuts it) and writes the fragments, as Digest does: "
        "their start, end, length and the enzymes at each end, in order of position and again by length as a gel "
        "orders them, and a small text gel of the fragments beside NEB's 1 kb ladder on a log scale. A circular "
        "gene (--circular, or a GenBank record whose LOCUS line says circular) cut k times gives k fragments, one "
        "over the origin; a linear one k + 1. With --format tsv the fragments of every record of GENE, each read "
        "whole (with no limit of 14000 bases; circular with --circular or a circular LOCUS line; unique naming "
        "each record's own unique cutters), as a table: record, start, end, length, left_enzyme and right_enzyme "
        "(- for an end of a linear record).",
        {{gene}}, options::output | options::geneLayouts | options::enzymes | options::circular | options::format,
        enzymesChosen, runDigest, nullptr},
    BatchSubcommand{
        "cutters", "[OPTIONS] GENE", "the enzymes that cut the gene once, twice and three times",
        "Writes the enzymes of the table that cut the gene exactly once (unique cutters), twice and three times, "
        "each with its cut positions, as Unique Cutters does; on a circular gene cuts over the origin count too.",
        {{gene}}, options::output | options::geneLayouts | options::circular, nullptr, runCutters, nullptr},
    BatchSubcommand{
        "map", "[OPTIONS] GENE", "the map of the gene as an SVG picture",
        "Writes the map of the whole gene as the gene view's map mode draws it, as an SVG picture: a scaled line "
        "(its origin marked on a circular gene, whose sites may run over the origin), the cut sites of the chosen enzymes with their names "
        "placed without overlap, and the features of a GenBank record as arrows. The picture is self-contained, "
        "names its fonts by family only and is titled with the gene's name and length.",
        {{gene}}, options::output | options::geneLayouts | options::enzymes | options::circular, nullptr, runMap,
        nullptr},
    BatchSubcommand{
        "plot", "[OPTIONS] gc|at|purine|pyrimidine GENE", "base content in sliding windows as an SVG picture",
        "Writes the GC, AT, purine or pyrimidine content of the gene in sliding windows as a bar plot in an SVG "
        "picture, as the gene view's plot mode draws it: one bar a window, with the percent and position axes. A "
        "gene shorter than one window gives one bar over the whole gene.",
        {{{"KIND", takeRichKind}, gene}}, options::output | options::geneLayouts | options::window | options::step,
        nullptr, runPlot, nullptr},
};

// Complete command lines shown as they stand. Nothing ties them to the tables above, so an option
// or operand that is renamed there has to be renamed here as well.
constexpr std::array examples = {
    std::string_view("helixbench-batch search gaattc gene.txt"),
    std::string_view("helixbench-batch flatfile gaattc release.gb -o hits.txt"),
    std::string_view("helixbench-batch flatfile -j 8 gaattc gbbct*.seq.gz -o hits.txt"),
    std::string_view("helixbench-batch rich gc 20 70 --genbank saved.gb"),
    std::string_view("helixbench-batch translate --code SGC1 --start GUG gene.txt"),
    std::string_view("helixbench-batch convert --to genbank --fasta gene.fa -o gene.gb"),
    std::string_view("helixbench-batch search --format tsv --strand both gaattc genome.fa"),
    std::string_view("helixbench-batch flatfile --format bed --iupac gaanntc release.gb > hits.bed"),
    std::string_view("helixbench-batch translate --table 2 --format tsv mito.fa"),
    std::string_view("helixbench-batch convert --to fasta-standard --genbank saved.gb"),
};

} // namespace

// The span refers to a constant array that lives as long as the program, so callers may keep
// pointers to its entries.
std::span<const BatchOption> batchOptions()
{
    return optionTable;
}

// The entries have static storage, so a request can go on pointing to its subcommand for the whole
// run, as the checks above rely on when they read request.subcommand.
std::span<const BatchSubcommand> batchSubcommands()
{
    return subcommandTable;
}

// Describes the default reading of GENE once for every command that takes one. Adjacent literals
// are joined without a separator, so each piece has to carry its own blank at the break. The view
// refers to static text and stays valid.
std::string_view geneReadingText()
{
    return "GENE is read by default as Add a Gene reads a file: a text whose first line begins with LOCUS is a "
           "GenBank record, its bases after its ORIGIN line up to \"//\"; otherwise lines beginning with \">\" or "
           "\";\" are FASTA headers and comments, only the first FASTA record is read, and of every other line, "
           "however long, the letters a, c, g, t and u and the IUPAC ambiguity letters (b, d, h, k, m, n, r, s, v, "
           "w, y) in either case count, each at its own position; an ambiguity letter matches no base of a pattern "
           "or site, is counted by no rich scan and makes a codon read as the residue its readings share, else X. "
           "With --fasta, --raw or --genbank it is "
           "read as a gene file of that layout, as Load a Gene reads it. A gene holds at most 14000 bases: of a "
           "longer one the first 14000 are used. Notes on standard error tell when the gene holds no bases or more "
           "than 14000, which ambiguity letters it keeps, which letters that are no IUPAC code were skipped and "
           "when further records were not read; the exit status stays 0. GENE \"-\" is standard input.";
}

// Kept apart from the text on GENE because the rule holds for every kind of input, the files of
// flatfile and the records of a table included.
std::string_view endMarkText()
{
    return "The text of every input (GENE, FILE, in a table too) ends at its first Ctrl-Z character (0x1A), as the "
           "menu program reads its files: what follows is not read, and a note on standard error names the file and "
           "says how many bytes after the Ctrl-Z were not read; the exit status stays 0.";
}

// The numbers have to agree with the exit codes that the runner returns, since scripts depend on
// them. Notes about skipped letters or unread records do not change the status.
std::string_view exitStatusText()
{
    return "0 on success, 1 when a file cannot be read or written (the message names the file and the reason), 2 "
           "on a usage error (the message says what was wrong and shows the usage line). Messages go to standard "
           "error, never into the result.";
}

// Covers what all tables have in common; the columns differ from command to command and are not
// listed here. The two position conventions need care when this is edited: BED starts count from 0
// with an exclusive end, so a hit on bases 5 to 10 has chromStart 4 and chromEnd 10.
std::string_view tableModeText()
{
    return "With --format tsv or --format bed the result is a table instead, with LF line ends: rows for every "
           "record of GENE (every entry of each FILE of flatfile, in the order given), each searched whole, with "
           "no limit of 14000 bases or 231 "
           "lines. GENE's records are FASTA records (\">id ...\" lines; the id is the header's first word) or "
           "GenBank entries (LOCUS to \"//\"; the id is the LOCUS name), as --fasta or --genbank says or, without "
           "them, as the file's first bytes show (\">\" first, after any blank or \";\" lines, or a LOCUS line "
           "within the first 64 KiB); any other text is one record named after the file (gene.txt gives gene), "
           "of the letters a, c, g, t and u of its lines but those beginning with \">\" or \";\". A UTF-8 "
           "byte-order mark at the start of a file is passed over. In FASTA records every character of a sequence "
           "line is a position (n, gaps, blanks, tabs and NUL too), lower-cased, but the blanks and tabs that end "
           "the line; in GenBank records every character of a sequence line but its blanks, tabs and digits; no "
           "site of sites and no IUPAC letter of --iupac matches a character that is no base. A BED "
           "row is BED6: chrom (the record id), chromStart (0-based), chromEnd (exclusive), name, score and "
           "strand. The file is read as a stream, one record at a time; a file that holds no record (of the "
           "layout named) gives a note on standard error, and the exit status stays 0.";
}

// Hands out the example lines in the order of the array, as a view of constant data that needs no
// copying.
std::span<const std::string_view> exampleLines()
{
    return examples;
}

} // namespace batch
