#pragma once

#include <cstdint>
#include <string_view>

namespace genefiles {

// The lines of a FASTA text: a header (">" and the record's name), a comment
// (";", the old form some tools still write), or a line of the sequence.
// Every reader of FASTA text tells them apart here; a line is looked at
// without its line end.
enum class FastaLine : std::uint8_t { sequence, header, comment };

constexpr bool isFastaHeader(std::string_view line)
{
    return line.starts_with('>');
}

constexpr bool isFastaComment(std::string_view line)
{
    return line.starts_with(';');
}

// A header of the Helixbench FASTA layout, which writes the name between "<"
// and ">"; the tables read such a line as a header too.
constexpr bool isBracketedFastaHeader(std::string_view line)
{
    return line.starts_with('<');
}

constexpr FastaLine classifyFastaLine(std::string_view line)
{
    if (isFastaHeader(line)) {
        return FastaLine::header;
    }
    return isFastaComment(line) ? FastaLine::comment : FastaLine::sequence;
}

} // namespace genefiles
