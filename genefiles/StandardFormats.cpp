#include "genefiles/StandardFormats.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace genefiles {

namespace {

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
    for (std::size_t i = 0; i < bases.size(); i += 60) {
        out << bases.substr(i, 60) << '\n';
    }
}

void writeStandardGenBank(std::string_view name, std::string_view definition, std::string_view bases,
                          std::ostream& out)
{
    const bool rna = bases.find('u') != std::string_view::npos && bases.find('t') == std::string_view::npos;
    // Columns 13-28 the name, 30-40 the length, 42-43 "bp", 48-53 the molecule,
    // 56-63 the topology, 65-67 the division, 69-79 the date. A longer name
    // pushes the rest right by what it needs, as NCBI does.
    std::string locus = "LOCUS       " + leftAligned(name, 16);
    locus += ' ' + rightAligned(bases.size(), name.size() > 16 ? 1 : 11) + " bp    ";
    locus += leftAligned(rna ? "RNA" : "DNA", 6);
    locus += "  linear   UNK 01-JAN-1980";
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
    for (std::size_t i = 0; i < bases.size(); i += 60) {
        out << rightAligned(i + 1, 9);
        for (std::size_t g = i; g < std::min(bases.size(), i + 60); g += 10) {
            out << ' ' << bases.substr(g, 10);
        }
        out << '\n';
    }
    out << "//\n";
}

} // namespace genefiles
