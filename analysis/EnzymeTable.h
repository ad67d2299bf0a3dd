#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/NucleotideLetters.h"

namespace analysis {

// The site letters: the four bases and the eleven IUPAC ambiguity letters.
inline constexpr std::string_view iupacLetters = "acgtrymkswbdhvn";

static_assert(iupacLetters.size() == util::baseLetters.size() - 1 + util::ambiguityLetters.size() &&
              std::all_of(iupacLetters.begin(), iupacLetters.end(), util::isNucleotideCode));

// For every byte, bit i is set when that sequence character passes site letter
// iupacLetters[i] under the IUPAC comparison. The blank and any other byte pass
// only b, d, h, v and n; u passes only those too, never t, y, k or w.
constexpr std::array<std::uint16_t, 256> makeIupacPassTable()
{
    // The first ten pass the bases they stand for; b, d, h and v pass every
    // character but one; n passes every character.
    constexpr std::string_view allBut = "acgt";  // the one refused by b, d, h, v

    std::array<std::uint16_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(static_cast<unsigned char>(byte));
        std::uint16_t bits = 0;
        for (std::size_t i = 0; i < 10; ++i) {
            if (c == iupacLetters[i] || util::basesOf(iupacLetters[i]).find(c) != std::string_view::npos) {
                bits = static_cast<std::uint16_t>(bits | (1u << i));
            }
        }
        for (std::size_t i = 10; i < 14; ++i) {
            if (c != allBut[i - 10]) {
                bits = static_cast<std::uint16_t>(bits | (1u << i));
            }
        }
        bits = static_cast<std::uint16_t>(bits | (1u << 14));
        table[static_cast<std::size_t>(byte)] = bits;
    }
    return table;
}

inline constexpr std::array<std::uint16_t, 256> iupacPassTable = makeIupacPassTable();

// True when `siteLetter` is one of the fifteen site letters (lower case only).
constexpr bool isIupacLetter(char siteLetter)
{
    return siteLetter != '\0' && iupacLetters.find(siteLetter) != std::string_view::npos;
}

// The IUPAC comparison of one site letter with one sequence character: equal
// characters always pass; otherwise the site letter must be an IUPAC letter
// that stands for the character.
constexpr bool iupacPasses(char siteLetter, char sequenceChar)
{
    if (siteLetter == sequenceChar) {
        return true;
    }
    const std::size_t i = iupacLetters.find(siteLetter);
    return siteLetter != '\0' && i != std::string_view::npos &&
           ((iupacPassTable[static_cast<unsigned char>(sequenceChar)] >> i) & 1u) != 0;
}

static_assert(iupacPasses('a', 'a') && !iupacPasses('a', 'g') && !iupacPasses('t', 'u'));
static_assert(iupacPasses('r', 'a') && iupacPasses('r', 'g') && !iupacPasses('r', 'c'));
static_assert(iupacPasses('y', 'c') && iupacPasses('y', 't') && !iupacPasses('y', 'u'));
static_assert(iupacPasses('w', 'a') && iupacPasses('w', 't') && !iupacPasses('w', 'u') && !iupacPasses('w', ' '));
static_assert(!iupacPasses('k', 'u') && iupacPasses('k', 'g') && iupacPasses('s', 'c') && iupacPasses('m', 'c'));
static_assert(!iupacPasses('b', 'a') && iupacPasses('b', 'u') && iupacPasses('b', ' ') && iupacPasses('b', 't'));
static_assert(!iupacPasses('d', 'c') && !iupacPasses('h', 'g') && !iupacPasses('v', 't') && iupacPasses('v', 'u'));
static_assert(iupacPasses('n', ' ') && iupacPasses('n', 'u') && iupacPasses('n', 'x'));
static_assert(!iupacPasses('x', 'a') && iupacPasses('x', 'x') && !iupacPasses('\0', 'a'));

// How the characters of a sequence that are no base are compared: as the
// gene's blanks and letters are (the menu's map and search), or, in a table of
// whole records, where n, the other ambiguity letters and gaps are positions
// too, as standing for no known base, so that no IUPAC letter passes them.
enum class NonBases : std::uint8_t { AsInGene, PassNoLetter };

// True for the bases a sequence may hold: a, c, g, t and u.
constexpr bool isBase(char c)
{
    return util::isBaseLetter(c);
}

// iupacPasses under `nonBases`: with PassNoLetter, a sequence character that is
// no base passes none of the fifteen site letters (any other pattern character
// still passes itself).
constexpr bool iupacPasses(char siteLetter, char sequenceChar, NonBases nonBases)
{
    if (nonBases == NonBases::PassNoLetter && !isBase(sequenceChar) && isIupacLetter(siteLetter)) {
        return false;
    }
    return iupacPasses(siteLetter, sequenceChar);
}

static_assert(iupacPasses('n', '-', NonBases::AsInGene) && !iupacPasses('n', '-', NonBases::PassNoLetter));
static_assert(!iupacPasses('n', 'n', NonBases::PassNoLetter) && !iupacPasses('r', 'r', NonBases::PassNoLetter));
static_assert(iupacPasses('n', 'u', NonBases::PassNoLetter) && iupacPasses('-', '-', NonBases::PassNoLetter));

// How a row's site is compared with the gene.
enum class SiteMatcher : std::uint8_t { Exact, Iupac };

// One restriction enzyme. Positions reported for it are 1-based: the start of a
// match plus cutOffset, i.e. the first base after the cut on the given strand.
struct EnzymeEntry {
    std::string_view label;  // heading line: name, " --", 1 to 5 blanks, site in capitals with "^" at the cut
    std::string_view site;   // lower-case site letters as searched
    std::int16_t siteLength; // letters in site
    std::int16_t cutOffset;  // site letters before the cut, 0 to 8
    SiteMatcher matcher;
};

inline constexpr std::size_t enzymeCount = 93;
using EnzymeTable = std::array<EnzymeEntry, enzymeCount>;

// The 93 built-in enzymes, in the order in which the map is searched and written.
const EnzymeTable& enzymeTable();

} // namespace analysis
