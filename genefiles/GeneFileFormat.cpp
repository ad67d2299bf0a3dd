#include "genefiles/GeneFileFormat.h"

#include <array>
#include <charconv>
#include <sstream>
#include <vector>

#include "genefiles/FastaLines.h"
#include "genefiles/GenBankLines.h"
#include "genefiles/GenBankRecord.h"
#include "genefiles/SequenceRecords.h"
#include "io/ByteSource.h"
#include "io/ReadableFile.h"
#include "workspace/SlotHistory.h"

namespace genefiles {

using workspace::GeneKind;
using workspace::GeneWorkspace;
using workspace::GenBankHeader;
using workspace::SequenceBuffer;

namespace {

constexpr std::string_view lineEnd = "\r\n";
constexpr int basesPerLine = 60;
constexpr int basesPerGroup = 10;
constexpr std::size_t numberedLineLength = 76;
constexpr std::size_t numberColumns = 9;

struct GenBankLine {
    std::string_view keyword;
    int field;
    bool optional; // written only when the field's text does not begin with a blank
};

constexpr std::string_view continuationKeyword = "            ";

// The header lines in file order; ORIGIN follows them.
constexpr std::array<GenBankLine, 18> genBankLines{{
    {"LOCUS       ", 1, false},
    {"DEFINITION  ", 2, false},
    {"ACCESSION   ", 3, false},
    {"KEYWORDS    ", 4, false},
    {"SOURCE      ", 5, false},
    {"  ORGANISM  ", 6, false},
    {continuationKeyword, 7, true},
    {continuationKeyword, 8, true},
    {"REFERENCE   ", 9, false},
    {"  AUTHORS   ", 10, false},
    {"  TITLE     ", 11, false},
    {continuationKeyword, 12, true},
    {continuationKeyword, 13, true},
    {"  JOURNAL   ", 14, false},
    {"  STANDARD  ", 15, false},
    {"COMMENT     ", 16, false},
    {continuationKeyword, 17, true},
    {"BASE COUNT     ", 18, false},
}};

void writeLine(std::ostream& out, std::string_view text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.write(lineEnd.data(), static_cast<std::streamsize>(lineEnd.size()));
}

// Lines of 60 positions (blanks included) from position 1, until the next
// line would start at a blank or past 14000. An empty sequence gives one line.
void writeSequenceLines(std::ostream& out, const SequenceBuffer& bases)
{
    std::array<char, basesPerLine> line{};
    int position = 1;
    do {
        for (int i = 0; i < basesPerLine; ++i) {
            line[static_cast<std::size_t>(i)] = bases.at(position + i);
        }
        writeLine(out, {line.data(), line.size()});
        position += basesPerLine;
    } while (bases.at(position) != ' ');
}

void writeNumberedLines(std::ostream& out, const SequenceBuffer& bases)
{
    std::array<char, numberedLineLength> line{};
    int position = 1;
    do {
        line.fill(' ');
        std::array<char, 16> digits{};
        const auto printed = std::to_chars(digits.data(), digits.data() + digits.size(), position);
        const auto width = static_cast<std::size_t>(printed.ptr - digits.data());
        std::copy(digits.data(), printed.ptr, line.data() + (numberColumns - width));
        for (int group = 0; group < 6; ++group) {
            for (int i = 0; i < basesPerGroup; ++i) {
                const auto column = numberColumns + 1 + static_cast<std::size_t>(group * (basesPerGroup + 1) + i);
                line[column] = bases.at(position + group * basesPerGroup + i);
            }
        }
        writeLine(out, {line.data(), line.size()});
        position += basesPerLine;
    } while (bases.at(position) != ' ');
}

// A gene read from a record of today's layout: the record's header lines in
// NCBI's order (the LOCUS line giving the gene's length), its bases after
// ORIGIN, and "//", as other tools expect it. A gene without bases (a CON
// entry's record, say) has no ORIGIN.
void writeKeptGenBank(const GeneWorkspace& genes, std::ostream& out)
{
    const SequenceBuffer& bases = genes.genBankSequence;
    const int length = bases.length();
    bool first = true;
    for (const std::string_view line : headerInNcbiOrder(genes.genBankHeader.record.headerLines)) {
        if (first && isLocusLine(line, LocusRule::prefix)) {
            const std::string locus = locusLineWithTopology(line, genes.genBankHeader.record.topology);
            writeLine(out, length > 0 ? locusLineWithLength(locus, static_cast<std::size_t>(length)) : locus);
        } else {
            writeLine(out, line);
        }
        first = false;
    }
    if (length > 0) {
        writeLine(out, "ORIGIN");
        writeNumberedLines(out, bases);
    }
    writeLine(out, "//");
}

void writeGenBank(const GeneWorkspace& genes, std::ostream& out)
{
    if (genes.genBankHeader.record.kept()) {
        writeKeptGenBank(genes, out);
        return;
    }
    for (const GenBankLine& row : genBankLines) {
        const auto& text = genes.genBankHeader.field(row.field);
        if (row.optional && text.startsWithBlank()) {
            continue;
        }
        if (row.field == 1 && genes.genBankHeader.record.topology == workspace::Topology::Circular) {
            // A circular gene says so on its LOCUS line; a linear one's line is the field as it is.
            writeLine(out, locusLineWithTopology(std::string(row.keyword) + std::string(text.view()),
                                                 workspace::Topology::Circular));
            continue;
        }
        out.write(row.keyword.data(), static_cast<std::streamsize>(row.keyword.size()));
        writeLine(out, text.view());
    }
    writeLine(out, "ORIGIN");
    writeNumberedLines(out, genes.genBankSequence);
}

bool isContinuation(std::string_view line)
{
    return line.size() >= 6 && line.substr(0, 6) == "      ";
}

std::string_view fastaNameOf(std::string_view line)
{
    if (line.size() >= 2 && line.front() == '<' && line.back() == '>') {
        return line.substr(1, line.size() - 2);
    }
    // A name of 79 or 80 characters makes a header line longer than the 80 that
    // are read, so its closing '>' is cut off: take the name without the '<', or
    // every save and load would add one more '<' and lose a character.
    if (line.size() == TextLineReader::maxLineLength && line.front() == '<') {
        return line.substr(1);
    }
    if (!line.empty() && line.front() == '>') {
        return line.substr(1);
    }
    return line;
}

// Takes the GenBank header apart, line by place and by a few prefixes. The
// header ends at the record's ORIGIN line or at a "//" line wherever the
// reader meets one: the fields not read by then keep what they hold, and the
// bases follow ORIGIN. Past the end of the text every line reads as empty, so
// fixed-place fields reached there become empty and the searches fail.
class GenBankHeaderReader {
public:
    enum class End { Origin, RecordEnd, TextEnd };

    GenBankHeaderReader(TextLineReader& lines, GenBankHeader& header) : lines_(lines), header_(header) {}

    End read()
    {
        for (int field = 1; field <= 4; ++field) {
            next();
            take(field);
        }
        next();
        if (find("SOURCE")) {
            take(5);
        }
        next();
        take(6);
        next();
        takeTwoOptional(7, 8);
        skipContinuations();
        take(9);
        next();
        take(10);
        next();
        skipContinuations();
        take(11);
        next();
        takeTwoOptional(12, 13);
        skipContinuations();
        take(14);
        next();
        take(15);
        next();
        if (find("COMMENT")) {
            take(16);
        }
        next();
        if (!over() && isContinuation(line_)) {
            take(17);
            next();
        }
        if (find("BASE COUNT")) {
            header_.field(18).assign(baseCountValue(line_));
        }
        while (!over() && !textEnded_) {
            next(); // up to the ORIGIN line
        }
        return end_;
    }

private:
    bool over() const { return end_ != End::TextEnd; }

    void next()
    {
        if (over()) {
            return;
        }
        if (!lines_.nextLine(line_)) {
            textEnded_ = true;
        } else if (line_.starts_with("ORIGIN")) {
            end_ = End::Origin;
        } else if (line_.starts_with("//")) {
            end_ = End::RecordEnd;
        }
    }

    void take(int field)
    {
        if (!over()) {
            header_.field(field).assign(headerValue(line_));
        }
    }

    // Reads on from the current line to one that begins with `prefix`; false
    // when the header or the text ends first.
    bool find(std::string_view prefix)
    {
        while (!over() && !textEnded_ && !line_.starts_with(prefix)) {
            next();
        }
        return !over() && !textEnded_;
    }

    void skipContinuations()
    {
        while (!over() && isContinuation(line_)) {
            next();
        }
    }

    // The current line and the one after it fill `first` and `second` while
    // they are continuation lines; leaves the first other line current.
    void takeTwoOptional(int first, int second)
    {
        if (over() || !isContinuation(line_)) {
            return;
        }
        take(first);
        next();
        if (over() || !isContinuation(line_)) {
            return;
        }
        take(second);
        next();
    }

    TextLineReader& lines_;
    GenBankHeader& header_;
    std::string_view line_;
    bool textEnded_ = false;
    End end_ = End::TextEnd; // TextEnd while the header goes on
};

// A header of more lines than any record's is not kept (the text is then
// hardly a GenBank record); its lines are still read.
constexpr std::size_t maxKeptHeaderLines = 200000;

// The header's lines, whole, up to the ORIGIN or "//" line (not kept), or to
// the end of the text; past maxKeptHeaderLines lines they are read and dropped.
GenBankHeaderReader::End readHeaderLines(TextLineReader& lines, std::vector<std::string>& header)
{
    using End = GenBankHeaderReader::End;
    std::string_view line;
    while (lines.nextLine(line)) {
        if (isOriginLine(line)) {
            return End::Origin;
        }
        if (isEntryEnd(line)) {
            return End::RecordEnd;
        }
        if (header.size() > maxKeptHeaderLines) {
            continue;
        }
        std::string whole(line);
        std::string_view rest;
        while (lines.moreOfLine(rest)) {
            whole.append(rest);
        }
        header.push_back(std::move(whole));
    }
    return End::TextEnd;
}

} // namespace

void writeGeneFile(GeneKind kind, const GeneWorkspace& genes, std::ostream& out)
{
    switch (kind) {
    case GeneKind::Fasta: {
        std::string header = "<";
        header.append(genes.fastaName.beforeFirstBlank()).append(">");
        writeLine(out, header);
        writeSequenceLines(out, genes.fastaSequence);
        return;
    }
    case GeneKind::RawData:
        writeSequenceLines(out, genes.rawDataSequence);
        return;
    case GeneKind::GenBank:
        writeGenBank(genes, out);
        return;
    }
}

namespace {

SequenceImport readGeneLines(GeneKind kind, TextLineReader& lines, GeneWorkspace& genes)
{
    switch (kind) {
    case GeneKind::Fasta: {
        std::string_view first;
        if (lines.nextLine(first)) {
            genes.fastaName.assign(fastaNameOf(first));
            // A standard header may say the gene's shape, also past the 80
            // characters of the name.
            if (isFastaHeader(first)) {
                std::string header(first);
                std::string_view rest;
                while (lines.moreOfLine(rest)) {
                    header.append(rest);
                }
                if (fastaHeaderTopology(header) == workspace::Topology::Circular) {
                    genes.fastaTopology = workspace::Topology::Circular;
                }
            }
        }
        return keepFastaRecord(lines, genes.fastaSequence);
    }
    case GeneKind::RawData:
        return keepSequenceLetters(lines, genes.rawDataSequence);
    case GeneKind::GenBank:
        break;
    }
    using End = GenBankHeaderReader::End;
    std::vector<std::string> header;
    const End end = readHeaderLines(lines, header);
    GenBankHeader& fields = genes.genBankHeader;
    const bool byPlace = isOwnGenBankLayout(header, end == End::TextEnd) || header.size() > maxKeptHeaderLines;
    if (byPlace) {
        // By place, as ever: the same lines, ending as the file's header ended.
        std::string text;
        for (const std::string& line : header) {
            text.append(line).append(lineEnd);
        }
        text.append(end == End::Origin ? "ORIGIN\r\n" : end == End::RecordEnd ? "//\r\n" : "");
        std::istringstream again(text);
        TextLineReader headerLines(again);
        GenBankHeaderReader(headerLines, fields).read();
    }
    genes.genBankSequence.clear();
    SequenceImport result;
    if (end == End::Origin) {
        result = keepGenBankSequence(lines, genes.genBankSequence);
    } else if (end == End::RecordEnd) {
        countGenBankRecords(lines, result);
    }
    if (!byPlace) {
        // The record is kept as it will be written (NCBI's order, the LOCUS
        // line giving the bases read), so a save and a load give it back whole.
        std::vector<std::string> kept;
        kept.reserve(header.size());
        for (const std::string_view line : headerInNcbiOrder(header)) {
            kept.emplace_back(line);
        }
        const int length = genes.genBankSequence.length();
        if (!kept.empty() && length > 0 && isLocusLine(kept.front(), LocusRule::prefix)) {
            kept.front() = locusLineWithLength(kept.front(), static_cast<std::size_t>(length));
        }
        readHeaderByKeyword(kept, fields);
        fields.record.headerLines = std::move(kept);
    }
    const auto& kept = fields.record.headerLines;
    if (!kept.empty() && isLocusLine(kept.front(), LocusRule::prefix)) {
        fields.record.topology = locusTopology(kept.front());
    } else if (fields.field(1).length() > 0) {
        fields.record.topology = locusTopology("LOCUS       " + std::string(fields.field(1).view()));
    }
    return result;
}

} // namespace

std::string otherLayoutMessage(GeneKind kind, std::string_view firstLine, std::string_view name)
{
    if (firstLine.starts_with("\xef\xbb\xbf")) {
        firstLine.remove_prefix(3); // a byte-order mark
    }
    std::string_view found;
    if (kind != GeneKind::GenBank && isLocusLine(firstLine, LocusRule::prefix)) {
        found = "a GenBank record (its first line begins LOCUS)";
    } else if (kind != GeneKind::Fasta && isFastaHeader(firstLine)) {
        found = "a FASTA record (its first line begins \">\")";
    } else if (kind == GeneKind::GenBank && isBracketedFastaHeader(firstLine)) {
        found = "a FASTA gene file (its first line begins \"<\")";
    } else {
        return {};
    }
    std::string message(name);
    message.append(" is ").append(found).append(", not a ");
    message.append(workspace::geneKindName(kind)).append(" gene file.");
    return message;
}

std::string otherLayoutMessage(GeneKind kind, TextLineReader& lines, std::string_view name)
{
    return otherLayoutMessage(kind, lines.peekLine(), name);
}

AddedLayout addedLayout(GeneKind kind, std::string_view firstLine, std::string_view name)
{
    if (firstLine.starts_with("\xef\xbb\xbf")) {
        firstLine.remove_prefix(3); // a byte-order mark
    }
    if (isBracketedFastaHeader(firstLine)) {
        if (kind == GeneKind::GenBank) {
            return {true, otherLayoutMessage(GeneKind::GenBank, firstLine, name)};
        }
        std::string message(name);
        message += " is a FASTA gene file (its first line begins \"<\"): its first line is a gene's name, not "
                   "bases. Load a Gene reads it.";
        return {true, std::move(message)};
    }
    if (kind != GeneKind::GenBank) {
        return {};
    }
    std::string message(name);
    if (isFastaHeader(firstLine)) {
        message += " is a FASTA record (its first line begins \">\"): the bases of its first record were read, "
                   "under the header typed.";
    } else if (isLocusLine(firstLine, LocusRule::prefix)) {
        message += " is a GenBank record: its bases were read, under the header typed (Load a Gene reads the "
                   "record's header too).";
    } else {
        return {};
    }
    return {false, std::move(message)};
}

SequenceImport readGeneFile(GeneKind kind, TextLineReader& lines, GeneWorkspace& genes)
{
    SequenceImport result = readGeneLines(kind, lines, genes);
    result.bytesAfterEndMark = lines.bytesAfterEndMark();
    return result;
}

SequenceImport readGeneFile(GeneKind kind, std::istream& in, GeneWorkspace& genes)
{
    TextLineReader lines(in);
    return readGeneFile(kind, lines, genes);
}

io::FileResult<SequenceImport> loadGeneFile(GeneKind kind, const std::string& path, GeneWorkspace& genes,
                                        const ReadWatcher& watch)
{
    auto file = io::openForReading(path);
    if (!file) {
        return io::FileResult<SequenceImport>::failure(file.error());
    }
    // Read into an emptied copy of the slot, which replaces the slot only once
    // the whole file has been read.
    GeneWorkspace read;
    TextLineReader lines(file.value().fd());
    watchReading(lines, watch, file.value().size());
    if (std::string other = otherLayoutMessage(kind, lines, path); !other.empty()) {
        return io::FileResult<SequenceImport>::failure(std::move(other));
    }
    const SequenceImport result = readGeneFile(kind, lines, read);
    if (lines.failed()) {
        return io::FileResult<SequenceImport>::failure(readFailure(path, lines));
    }
    switch (kind) {
    case GeneKind::Fasta:
        genes.fastaName = read.fastaName;
        break;
    case GeneKind::GenBank:
        genes.genBankHeader = read.genBankHeader;
        break;
    case GeneKind::RawData:
        break;
    }
    genes.sequence(kind) = read.sequence(kind);
    // The loaded gene's shape, never the one of the gene it replaces.
    genes.setTopology(kind, read.topology(kind));
    return result;
}

io::WriteResult saveGeneFile(GeneKind kind, const GeneWorkspace& genes, const std::string& path)
{
    return io::writeFileAtomically(path, [&](std::ostream& out) {
        writeGeneFile(kind, genes, out);
        return true;
    });
}

FileHoldings fileHoldings(const std::string& path)
{
    FileHoldings holdings;
    auto file = io::openForReading(path);
    if (!file) {
        return holdings;
    }
    const std::unique_ptr<io::ByteSource> source = io::openByteSource(file.value().fd());
    SequenceRecordReader records(*source, std::nullopt, "gene");
    std::string id;
    std::string bases;
    while (records.nextRecord(id)) {
        ++holdings.records;
        bool more = true;
        while (more) {
            bases.clear();
            more = records.moreBases(bases, 1 << 16);
            holdings.bases += bases.size();
        }
    }
    return holdings;
}

} // namespace genefiles
