/*
 * Holds the selectable genetic codes and start codons as compile-time constants and hands them out
 * by reference. The lists of item texts are derived from the same rows, so an index means the same
 * choice in a list and in its full table. Checks during compilation stop the build when a residue
 * table or a codon is malformed.
 */
#include "analysis/GeneticCodes.h"

#include <algorithm>

namespace analysis {

namespace {

// Ordered by the second base, then the first, then the third (u, c, a, g each).
constexpr std::string_view standardCode =
    "FFLLLLLLIIIMVVVVSSSSPPPPTTTTAAAAYY**HHQQNNKKDDEECC*WRRRRSSRRGGGG";
// Differs from the standard table in four codons: aua is M, uga is W, and aga and agg are stops.
constexpr std::string_view vertebrateMitochondrialCode =
    "FFLLLLLLIIMMVVVVSSSSPPPPTTTTAAAAYY**HHQQNNKKDDEECCWWRRRRSS**GGGG";
// The four codons cu* are T here, aua is M and uga is W.
constexpr std::string_view yeastMitochondrialCode =
    "FFLLTTTTIIMMVVVVSSSSPPPPTTTTAAAAYY**HHQQNNKKDDEECCWWRRRRSSRRGGGG";
// Only uga differs from the standard table: W at position 16 * 3 + 4 * 0 + 2 + 1 = 51.
constexpr std::string_view moldMitochondrialCode =
    "FFLLLLLLIIIMVVVVSSSSPPPPTTTTAAAAYY**HHQQNNKKDDEECCWWRRRRSSRRGGGG";
// Here aua is M, uga is W, and aga and agg are S.
constexpr std::string_view invertebrateMitochondrialCode =
    "FFLLLLLLIIMMVVVVSSSSPPPPTTTTAAAAYY**HHQQNNKKDDEECCWWRRRRSSSSGGGG";
// Here uaa and uag are Q, which leaves uga as the one stop.
constexpr std::string_view ciliateNuclearCode =
    "FFLLLLLLIIIMVVVVSSSSPPPPTTTTAAAAYYQQHHQQNNKKDDEECC*WRRRRSSRRGGGG";
// Here aaa is N, uga is W, and aga and agg are S; aua stays I.
constexpr std::string_view echinodermMitochondrialCode =
    "FFLLLLLLIIIMVVVVSSSSPPPPTTTTAAAAYY**HHQQNNNKDDEECCWWRRRRSSSSGGGG";
// Only uga differs from the standard table, as C.
constexpr std::string_view euplotidNuclearCode =
    "FFLLLLLLIIIMVVVVSSSSPPPPTTTTAAAAYY**HHQQNNKKDDEECCCWRRRRSSRRGGGG";

// The position counts, not the number in the text: SGC8 is at index 7 and SGC9 at 8. Moving a row
// changes what a stored choice means.
constexpr std::array<GeneticCode, geneticCodeCount> codes = {{
    {"SGC0 - The Standard Code", "You have chosen to use SGC0 - The Standard Code.", "", standardCode},
    {"SGC1 - The Vertebrate Mitochondrial Code",
     "You have chosen to use SGC1 - The Vertebrate Mitochondrial Code.", "", vertebrateMitochondrialCode},
    {"SGC2 - The Yeast Mitochondrial Code", "You have chosen to use SGC2 - The Yeast Mitochondrial Code.", "",
     yeastMitochondrialCode},
    {"SGC3 - Mold Mitochondrial & Mycoplasma Code",
     "You have chosen to use SGC3 - The Mold Mitochondrial and Mycoplasma Code.", "", moldMitochondrialCode},
    {"SGC4 - The Invertebrate Mitochondrial Code",
     "You have chosen to use SGC4 - The Invertebrate Mitochondrial Code.", "", invertebrateMitochondrialCode},
    {"SGC5 - Ciliate Macronuclear & Dasycladacean Code",
     "You have chosen to use SGC5 - The Ciliate Macronuclear and", "  Dasycladacean Nuclear Code.",
     ciliateNuclearCode},
    {"SGC6 - Protozoan Mitochondrial Code", "You have chosen to use SGC6 - The Protozoan Mitochondrial Code", "",
     moldMitochondrialCode},
    {"SGC8 - Echinoderm Mitochondrial Code", "You have chosen to use SGC8 - The Echinoderm Mitochondrial Code",
     "", echinodermMitochondrialCode},
    {"SGC9 - Euplotid Macronuclear Code", "You have chosen to use SGC9 - The Euplotid Macronuclear Code", "",
     euplotidNuclearCode},
}};

// Both spellings of a codon must be changed together, as the check below reads only the lower-case
// one.
constexpr std::array<StartCodon, startCodonCount> starts = {{
    {"AUG", "aug"},
    {"AUA", "aua"},
    {"AUU", "auu"},
    {"AUC", "auc"},
    {"GUG", "gug"},
    {"UUA", "uua"},
    {"UUG", "uug"},
    {"CUG", "cug"},
    {"AAG", "aag"},
    {"ACG", "acg"},
    {"GUA", "gua"},
}};

// With 64 characters, each nonzero codonIndex less 1 is a valid index. The order of the residues
// is not checked.
static_assert(std::all_of(codes.begin(), codes.end(), [](const GeneticCode& c) {
    return c.table.size() == 64 && c.table.find_first_not_of("ACDEFGHIKLMNPQRSTVWY*") == std::string_view::npos;
}));
// The size is tested first so that the three letters exist when read; a t in place of u gives 0
// and stops the build.
static_assert(std::all_of(starts.begin(), starts.end(), [](const StartCodon& s) {
    return s.codon.size() == 3 && codonIndex(s.codon[0], s.codon[1], s.codon[2]) != 0;
}));

// Works for any row type with an itemText. The views are copied, not the characters.
template <std::size_t N, typename Row>
constexpr std::array<std::string_view, N> itemTexts(const std::array<Row, N>& rows)
{
    std::array<std::string_view, N> items{};
    for (std::size_t i = 0; i < N; ++i) {
        items[i] = rows[i].itemText;
    }
    return items;
}

constexpr std::array<std::string_view, geneticCodeCount> codeItems = itemTexts(codes);
constexpr std::array<std::string_view, startCodonCount> startItems = itemTexts(starts);

} // namespace

const std::array<GeneticCode, geneticCodeCount>& geneticCodes()
{
    return codes;
}

const std::array<StartCodon, startCodonCount>& startCodons()
{
    return starts;
}

const std::array<std::string_view, geneticCodeCount>& geneticCodeItems()
{
    return codeItems;
}

const std::array<std::string_view, startCodonCount>& startCodonItems()
{
    return startItems;
}

} // namespace analysis
