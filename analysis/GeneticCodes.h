#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace analysis {

// One genetic code the user can choose. `table` holds 64 one-letter residues
// ("*" for a stop) ordered by the second base, then the first, then the third,
// each in the order u, c, a, g; codonIndex gives the 1-based position in it.
struct GeneticCode {
    std::string_view itemText;     // the choice as the dialog lists it
    std::string_view resultLine;   // the line naming the code in the result file
    std::string_view secondLine;   // a second such line, or empty when one line is enough
    std::string_view table;        // 64 characters
};

// One start codon the user can choose.
struct StartCodon {
    std::string_view itemText;  // upper case, as the dialog lists it
    std::string_view codon;     // three lower-case RNA letters
};

inline constexpr std::size_t geneticCodeCount = 9;
inline constexpr std::size_t startCodonCount = 11;

// The nine codes in the order of the dialog's items (index = the dialog's value).
// There is no SGC7; SGC3 and SGC6 share one table.
const std::array<GeneticCode, geneticCodeCount>& geneticCodes();

// The eleven start codons in the order of the dialog's items.
const std::array<StartCodon, startCodonCount>& startCodons();

// The item texts of the two option dialogs, in the order of their values.
const std::array<std::string_view, geneticCodeCount>& geneticCodeItems();
const std::array<std::string_view, startCodonCount>& startCodonItems();

// The 1-based table position of the codon b1 b2 b3, each letter one of u, c,
// a, g (valued 0 to 3): 16 * value(b2) + 4 * value(b1) + value(b3) + 1, so
// 1 to 64. Returns 0 when a letter is anything else, t included (translation
// reads an RNA copy in which t has become u).
constexpr int codonIndex(char b1, char b2, char b3)
{
    constexpr auto value = [](char b) {
        switch (b) {
        case 'u': return 0;
        case 'c': return 1;
        case 'a': return 2;
        case 'g': return 3;
        default: return -1;
        }
    };
    const int v1 = value(b1);
    const int v2 = value(b2);
    const int v3 = value(b3);
    if (v1 < 0 || v2 < 0 || v3 < 0) {
        return 0;
    }
    return 16 * v2 + 4 * v1 + v3 + 1;
}

static_assert(codonIndex('u', 'u', 'u') == 1 && codonIndex('a', 'u', 'g') == 12 && codonIndex('g', 'g', 'g') == 64);
static_assert(codonIndex('u', 'a', 'a') == 35 && codonIndex('u', 'g', 'a') == 51 && codonIndex('c', 'u', 'u') == 5);
static_assert(codonIndex('a', 't', 'g') == 0 && codonIndex(' ', 'u', 'g') == 0);

} // namespace analysis
