#include "analysis/Translation.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <string>

namespace analysis {

namespace {

constexpr std::string_view lineEnd = "\r\n";

} // namespace

workspace::SequenceBuffer rnaCopyOf(const workspace::SequenceBuffer& gene)
{
    workspace::SequenceBuffer rna = gene;
    std::replace(rna.data(), rna.data() + workspace::SequenceBuffer::capacity, 't', 'u');
    return rna;
}

void forEachProtein(const workspace::SequenceBuffer& rna, std::string_view startCodon, std::string_view codeTable,
                    const ProteinVisitor& visit)
{
    forEachProtein(rna.sequence(), startCodon, codeTable, visit);
}

void forEachProtein(std::string_view bases, std::string_view startCodon, std::string_view codeTable,
                    const ProteinVisitor& visit)
{
    if (startCodon.size() != 3 || codeTable.size() != 64) {
        return;
    }
    const std::size_t length = bases.size();
    // One buffer for every protein; it only grows, to the longest protein met.
    std::string residues;
    std::size_t from = 0;
    while (from < length) {
        const std::size_t s = bases.find(startCodon, from);
        if (s == std::string_view::npos) {
            return;
        }
        residues.clear();
        for (std::size_t p = s; p + 2 < length; p += 3) {
            const int index = codonIndex(bases[p], bases[p + 1], bases[p + 2]);
            if (index == 0) {
                break;
            }
            const char residue = codeTable[static_cast<std::size_t>(index - 1)];
            residues.push_back(residue);
            if (residue == '*') {
                break;
            }
        }
        if (!residues.empty()) {
            visit(static_cast<int>(s) + 1, residues);
        }
        from = s + 1;
    }
}

void writeTranslationHeader(const GeneticCode& code, std::ostream& out)
{
    out << "This file contains a listing of possible proteins.  Helixbench" << lineEnd
        << "goes through the entire gene and looks for all possible open" << lineEnd << "reading frames."
        << lineEnd << ' ' << lineEnd << code.resultLine << lineEnd;
    if (!code.secondLine.empty()) {
        out << code.secondLine << lineEnd;
    }
    out << ' ' << lineEnd;
}

void writeProtein(int start, std::string_view residues, std::ostream& out)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, start).ptr;
    out << "Translation started at base ";
    out.write(digits, end - digits);
    out << lineEnd;
    constexpr auto perLine = static_cast<std::size_t>(residuesPerLine);
    for (std::size_t i = 0; i < residues.size(); i += perLine) {
        const std::string_view line = residues.substr(i, perLine);
        out << line;
        for (std::size_t pad = line.size(); pad < perLine; ++pad) {
            out.put(' ');
        }
        out << lineEnd;
    }
    out << ' ' << lineEnd;
}

std::size_t writeTranslation(const workspace::SequenceBuffer& gene, const GeneticCode& code,
                             std::string_view startCodon, std::ostream& out)
{
    writeTranslationHeader(code, out);
    const workspace::SequenceBuffer rna = rnaCopyOf(gene);
    std::size_t proteins = 0;
    forEachProtein(rna, startCodon, code.table, [&out, &proteins](int start, std::string_view residues) {
        writeProtein(start, residues, out);
        ++proteins;
    });
    return proteins;
}

} // namespace analysis
