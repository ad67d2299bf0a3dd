#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "util/NucleotideLetters.h"

namespace genefiles {

// What the readers keep of a sequence line, over the one alphabet of
// util/NucleotideLetters.h.

// The sequence letters after lower-casing: a, c, g, t and u. t and u are never converted.
constexpr bool isSequenceLetter(char lower)
{
    return util::isBaseLetter(lower);
}

// For every byte: its lower-cased form when that is a sequence letter, else 0.
// Lets a filter store every byte's image and advance by (image != 0) without branches.
inline constexpr std::array<char, 256> sequenceLetterTable = util::keptLetterTable(util::baseLetter);

static_assert(sequenceLetterTable['A'] == 'a' && sequenceLetterTable['u'] == 'u' && sequenceLetterTable['U'] == 'u');
static_assert(sequenceLetterTable['n'] == 0 && sequenceLetterTable[' '] == 0 && sequenceLetterTable['1'] == 0);

// The IUPAC ambiguity letters of nucleotides, each standing for more than one base.
using util::ambiguityLetters;

// The letters a gene keeps (lower-cased): the sequence letters and the
// ambiguity letters, so that every letter of a record stays at its own position.
constexpr bool isGeneLetter(char lower)
{
    return util::isNucleotideCode(lower);
}

// For every byte: its lower-cased form when a gene keeps it, else 0.
inline constexpr std::array<char, 256> geneLetterTable = util::keptLetterTable(util::nucleotideCode);

static_assert(geneLetterTable['N'] == 'n' && geneLetterTable['r'] == 'r' && geneLetterTable['U'] == 'u');
static_assert(geneLetterTable['x'] == 0 && geneLetterTable['e'] == 0 && geneLetterTable['-'] == 0);

} // namespace genefiles
