#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "util/AsciiCase.h"

namespace util {

// The letters of nucleotide sequences, written once for every reader, kernel
// and analysis: the bases a, c, g, t and u, and IUPAC's ambiguity codes, each
// standing for more than one base. Lower case; the tables below fold case.
inline constexpr std::string_view baseLetters = "acgtu";
inline constexpr std::string_view ambiguityLetters = "bdhkmnrsvwy";

// What a byte is, read in either case: a base, an ambiguity code, or neither.
// The values are bits, so that a reader may keep several classes at once.
enum LetterClass : std::uint8_t {
    noLetter = 0,
    baseLetter = 1,
    ambiguityLetter = 2,
    nucleotideCode = baseLetter | ambiguityLetter,
};

// True for a, c, g, t and u (lower case only).
constexpr bool isBaseLetter(char lower)
{
    return lower == 'a' || lower == 'c' || lower == 'g' || lower == 't' || lower == 'u';
}

// True for the eleven ambiguity codes (lower case only).
constexpr bool isAmbiguityLetter(char lower)
{
    return lower != '\0' && ambiguityLetters.find(lower) != std::string_view::npos;
}

// True for a base or an ambiguity code (lower case only).
constexpr bool isNucleotideCode(char lower)
{
    return isBaseLetter(lower) || isAmbiguityLetter(lower);
}

// The bases a code stands for, as a, c, g and t (t for u too); empty for
// what is no code (lower case only).
constexpr std::string_view basesOf(char lower)
{
    switch (lower) {
    case 'a': return "a";
    case 'c': return "c";
    case 'g': return "g";
    case 't':
    case 'u': return "t";
    case 'r': return "ag";
    case 'y': return "ct";
    case 'm': return "ac";
    case 'k': return "gt";
    case 's': return "cg";
    case 'w': return "at";
    case 'b': return "cgt";
    case 'd': return "agt";
    case 'h': return "act";
    case 'v': return "acg";
    case 'n': return "acgt";
    default: return "";
    }
}

constexpr std::array<std::uint8_t, 256> makeLetterClasses()
{
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        const char lower = lowerAscii(static_cast<char>(static_cast<unsigned char>(b)));
        table[static_cast<std::size_t>(b)] = isBaseLetter(lower)        ? baseLetter
                                             : isAmbiguityLetter(lower) ? ambiguityLetter
                                                                        : noLetter;
    }
    return table;
}

// For every byte its LetterClass, in either case.
inline constexpr std::array<std::uint8_t, 256> letterClasses = makeLetterClasses();

constexpr LetterClass letterClassOf(char c)
{
    return static_cast<LetterClass>(letterClasses[static_cast<unsigned char>(c)]);
}

// For every byte: its lower-cased form when its class is one of `kept`, else
// 0. Lets a filter store every byte's image and advance by (image != 0)
// without branches.
constexpr std::array<char, 256> keptLetterTable(std::uint8_t kept)
{
    std::array<char, 256> table{};
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(static_cast<unsigned char>(b));
        table[static_cast<std::size_t>(b)] = (letterClassOf(c) & kept) != 0 ? lowerAscii(c) : '\0';
    }
    return table;
}

// Each code's complement, the code of the complements of its bases: a pairs
// with t (with u in RNA), c with g, r with y, k with m, b with v, d with h;
// s, w and n are their own. Every other byte stays as it is.
constexpr std::array<char, 256> makeComplements(bool rna)
{
    constexpr std::string_view from = "acgturykmbdhvswn";
    constexpr std::string_view to = "tgcaayrmkvhdbswn";
    std::array<char, 256> table{};
    for (int b = 0; b < 256; ++b) {
        table[static_cast<std::size_t>(b)] = static_cast<char>(static_cast<unsigned char>(b));
    }
    for (std::size_t i = 0; i < from.size(); ++i) {
        table[static_cast<unsigned char>(from[i])] = to[i];
    }
    if (rna) {
        table['a'] = 'u';
    }
    return table;
}

// Whether `to` is what makeComplements gives for every code: the code whose
// bases are the complements of the code's own.
constexpr bool complementsPairBases()
{
    constexpr std::string_view codes = "acgtrykmbdhvswn";
    for (const char code : codes) {
        const std::string_view bases = basesOf(code);
        const std::string_view other = basesOf(makeComplements(false)[static_cast<unsigned char>(code)]);
        if (bases.size() != other.size()) {
            return false;
        }
        for (const char base : bases) {
            const char pair = base == 'a' ? 't' : base == 't' ? 'a' : base == 'c' ? 'g' : 'c';
            if (other.find(pair) == std::string_view::npos) {
                return false;
            }
        }
    }
    return true;
}

inline constexpr std::array<char, 256> dnaComplements = makeComplements(false);
inline constexpr std::array<char, 256> rnaComplements = makeComplements(true);

static_assert(complementsPairBases());
static_assert(letterClassOf('A') == baseLetter && letterClassOf('u') == baseLetter && letterClassOf('N') == ambiguityLetter);
static_assert(letterClassOf('x') == noLetter && letterClassOf('e') == noLetter && letterClassOf('\0') == noLetter &&
              letterClassOf('-') == noLetter && letterClassOf('\xC3') == noLetter);
static_assert(isNucleotideCode('r') && !isNucleotideCode('R') && !isNucleotideCode('\0') && !isBaseLetter('n'));
static_assert(keptLetterTable(baseLetter)['G'] == 'g' && keptLetterTable(baseLetter)['n'] == '\0' &&
              keptLetterTable(nucleotideCode)['Y'] == 'y' && keptLetterTable(nucleotideCode)['j'] == '\0');
static_assert(dnaComplements['a'] == 't' && dnaComplements['u'] == 'a' && dnaComplements['r'] == 'y' &&
              dnaComplements['A'] == 'A' && rnaComplements['a'] == 'u' && rnaComplements['t'] == 'a');

} // namespace util
