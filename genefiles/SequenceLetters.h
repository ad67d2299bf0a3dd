#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "util/AsciiCase.h"

namespace genefiles {

// The sequence letters after lower-casing: a, c, g, t and u. t and u are never converted.
constexpr bool isSequenceLetter(char lower)
{
    return lower == 'a' || lower == 'c' || lower == 'g' || lower == 't' || lower == 'u';
}

// For every byte: its lower-cased form when that is a sequence letter, else 0.
// Lets a filter store every byte's image and advance by (image != 0) without branches.
constexpr std::array<char, 256> makeSequenceLetterTable()
{
    std::array<char, 256> table{};
    for (int b = 0; b < 256; ++b) {
        const char lower = util::lowerAscii(static_cast<char>(static_cast<unsigned char>(b)));
        table[static_cast<std::size_t>(b)] = isSequenceLetter(lower) ? lower : '\0';
    }
    return table;
}

inline constexpr std::array<char, 256> sequenceLetterTable = makeSequenceLetterTable();

static_assert(sequenceLetterTable['A'] == 'a' && sequenceLetterTable['u'] == 'u' && sequenceLetterTable['U'] == 'u');
static_assert(sequenceLetterTable['n'] == 0 && sequenceLetterTable[' '] == 0 && sequenceLetterTable['1'] == 0);

// The IUPAC ambiguity letters of nucleotides, each standing for more than one base.
inline constexpr std::string_view ambiguityLetters = "bdhkmnrsvwy";

// The letters a gene keeps (lower-cased): the sequence letters and the
// ambiguity letters, so that every letter of a record stays at its own position.
constexpr bool isGeneLetter(char lower)
{
    return isSequenceLetter(lower) || (lower != '\0' && ambiguityLetters.find(lower) != std::string_view::npos);
}

constexpr std::array<char, 256> makeGeneLetterTable()
{
    std::array<char, 256> table{};
    for (int b = 0; b < 256; ++b) {
        const char lower = util::lowerAscii(static_cast<char>(static_cast<unsigned char>(b)));
        table[static_cast<std::size_t>(b)] = isGeneLetter(lower) ? lower : '\0';
    }
    return table;
}

// For every byte: its lower-cased form when a gene keeps it, else 0.
inline constexpr std::array<char, 256> geneLetterTable = makeGeneLetterTable();

static_assert(geneLetterTable['N'] == 'n' && geneLetterTable['r'] == 'r' && geneLetterTable['U'] == 'u');
static_assert(geneLetterTable['x'] == 0 && geneLetterTable['e'] == 0 && geneLetterTable['-'] == 0);

} // namespace genefiles
