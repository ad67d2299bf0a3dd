#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "workspace/GeneWorkspace.h"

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

// The topology that a FASTA header states with NCBI's modifier
// "[topology=circular]" or "[topology=linear]" (key and value in either case,
// blanks allowed around "="; the last such modifier counts); Unknown when it
// states none. Only a header that begins with ">" states one.
workspace::Topology fastaHeaderTopology(std::string_view header);

// A standard FASTA description for a gene of `topology`: `description`
// without the topology modifiers it holds (and the blanks before them), then
// "[topology=circular]" for a circular gene, after a blank when there is text
// before it.
std::string descriptionWithTopology(std::string_view description, workspace::Topology topology);

} // namespace genefiles
