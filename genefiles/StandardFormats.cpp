/*
 * Lays out a sequence as FASTA or GenBank text and saves a workspace slot in one of the two. The
 * save gathers the slot's id, description and bases first, then hands the atomic writer a callback
 * that streams them through the writer for that kind. Both layouts break the bases every 60. The
 * GenBank one either replays the header lines of a kept record or builds a minimal header from the
 * name and definition.
 */
#include "genefiles/StandardFormats.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string>

#include "genefiles/FastaLines.h"
#include "genefiles/GenBankLines.h"
#include "genefiles/GenBankRecord.h"

namespace genefiles {

namespace {

// A number already as wide as `width` comes back whole, never cut, so a width of 1 gives the bare
// digits. The 24 characters hold the 20 digits of the largest 64-bit value.
std::string rightAligned(std::size_t number, std::size_t width)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    const std::string text(digits, end);
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::string leftAligned(std::string_view text, std::size_t width)
{
    std::string padded(text);
    if (padded.size() < width) {
        padded.append(width - padded.size(), ' ');
    }
    return padded;
}

} // namespace

void writeStandardFasta(std::string_view id, std::string_view description, std::string_view bases,
                        std::ostream& out)
{
    out << '>' << id;
    if (!description.empty()) {
        out << ' ' << description;
    }
    out << '\n';
    // substr() stops at the end of the bases: 130 of them give lines of 60, 60 and 10, and none
    // leave the header line alone.
    for (std::size_t i = 0; i < bases.size(); i += 60) {
        out << bases.substr(i, 60) << '\n';
    }
}

namespace {

void writeNumberedLines(std::string_view bases, std::ostream& out)
{
    // With 125 bases the lines are numbered 1, 61 and 121, the last holding one group of five. The
    // inner bound stops at the end of the bases; without it the next group would start at 130,
    // where substr() throws.
    for (std::size_t i = 0; i < bases.size(); i += 60) {
        out << rightAligned(i + 1, 9);
        for (std::size_t g = i; g < std::min(bases.size(), i + 60); g += 10) {
            out << ' ' << bases.substr(g, 10);
        }
        out << '\n';
    }
}

} // namespace

void writeStandardGenBank(std::string_view name, std::string_view definition, std::string_view bases,
                          std::ostream& out, const workspace::GenBankRecord& record)
{
    // `name` and `definition` play no part here, since the kept lines carry their own.
    if (record.kept()) {
        bool first = true;
        for (const std::string_view line : headerInNcbiOrder(record.headerLines)) {
            // Only a LOCUS line that comes first gets the new length. Without bases it keeps the
            // length it was read with.
            if (first && !bases.empty() && isLocusLine(line, LocusRule::prefix)) {
                out << locusLineWithLength(line, bases.size()) << '\n';
            } else {
                out << line << '\n';
            }
            first = false;
        }
        if (!bases.empty()) {
            out << "ORIGIN\n";
            writeNumberedLines(bases, out);
        }
        out << "//\n";
        return;
    }
    // RNA needs a u and no t; a sequence with both, or with neither, is labelled DNA. Only
    // lower-case letters are looked at.
    const bool rna = bases.find('u') != std::string_view::npos && bases.find('t') == std::string_view::npos;
    // Columns 13 on the name, the length right-aligned to column 40, 42-43
    // "bp", 45-50 the molecule, 56-63 the topology, 65-67 the division, 69-79
    // the date. A name too long for that pushes the rest right by what it
    // needs, one blank before the length, as NCBI does.
    const std::string length = rightAligned(bases.size(), 1);
    constexpr std::size_t nameAndLength = 28; // columns 13 to 40
    const std::size_t used = name.size() + length.size();
    std::string locus = "LOCUS       " + std::string(name);
    // A name of 5 characters and a length of 4 digits leave 28 - 9 = 19 blanks. From 28 characters
    // on, one blank still keeps name and length apart.
    locus.append(used < nameAndLength ? nameAndLength - used : 1, ' ');
    locus += length + " bp    ";
    locus += leftAligned(rna ? "RNA" : "DNA", 6);
    // Both texts are 11 characters long, so the division starts at the same column either way.
    locus += record.topology == workspace::Topology::Circular ? "  circular " : "  linear   ";
    locus += "UNK 01-JAN-1980";
    out << locus << '\n';
    out << "DEFINITION  " << (definition.empty() ? std::string_view(".") : definition) << '\n';
    out << "ACCESSION   " << name << '\n';
    out << "VERSION     " << name << '\n';
    out << "KEYWORDS    .\n";
    out << "SOURCE      .\n";
    out << "  ORGANISM  .\n";
    out << "            .\n";
    out << "FEATURES             Location/Qualifiers\n";
    out << "ORIGIN\n";
    writeNumberedLines(bases, out);
    out << "//\n";
}

namespace {

} // namespace

StandardName standardNameOf(workspace::GeneKind kind, const workspace::GeneWorkspace& genes,
                            std::string_view fallbackId)
{
    StandardName name;
    if (kind == workspace::GeneKind::Fasta) {
        const std::string whole = std::string(genes.fastaName.trimmed());
        // "abc  some gene" gives the id "abc" and the description "some gene". With no blank the
        // whole name is the id, and the description is set apart because substr() from npos would
        // throw.
        const std::size_t blank = whole.find(' ');
        name.id = whole.substr(0, blank);
        name.description = blank == std::string::npos ? std::string() : std::string(workspace::trimBlanks(std::string_view(whole).substr(blank)));
    } else if (kind == workspace::GeneKind::GenBank) {
        const std::string locus = std::string(genes.genBankHeader.field(1).trimmed());
        name.id = locus.substr(0, locus.find(' '));
        name.description = std::string(genes.genBankHeader.field(2).trimmed());
    }
    // Other kinds arrive here with both parts empty, so they take the fallback id and no
    // description.
    if (name.id.empty()) {
        name.id = std::string(fallbackId);
    }
    return name;
}

io::WriteResult saveStandardGeneFile(workspace::GeneKind kind, const workspace::GeneWorkspace& genes,
                                     const std::string& path)
{
    const StandardName name = standardNameOf(kind, genes, std::filesystem::path(path).stem().string());
    const std::string_view bases = genes.sequence(kind).sequence();
    // The callback holds `name` and `bases` by reference, which works because it runs before this
    // call returns.
    return io::writeFileAtomically(path, [&](std::ostream& out) {
        if (kind == workspace::GeneKind::GenBank) {
            writeStandardGenBank(name.id, name.description, bases, out, genes.genBankHeader.record);
        } else {
            // NCBI's modifier in the definition line, as its submission tools read it.
            writeStandardFasta(name.id, descriptionWithTopology(name.description, genes.topology(kind)), bases, out);
        }
        // False would make the writer report a cancelled save; stream errors are found by the
        // writer itself when it flushes.
        return true;
    });
}

} // namespace genefiles
