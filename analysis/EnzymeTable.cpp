/*
 * Holds the fixed table of restriction enzymes: for each a display label, the recognition site in
 * lower case, its length, the cut offset and the way the site is matched. The offset counts the
 * bases of the site before the cut, so EcoRI, with offset 1 in "gaattc", cuts between g and a. The
 * functions below the table run only while compiling and stop the build when a row breaks the
 * rules. At run time enzymeTable() just hands out the table. Callers name an enzyme by its row
 * number, so moving rows changes what a stored number means.
 */
#include "analysis/EnzymeTable.h"

#include <algorithm>

namespace analysis {

namespace {

// label, site, site length, cut offset, matcher
constexpr EnzymeTable enzymes = {
    EnzymeEntry{"AatI --    AGG^CCT", "aggcct", 6, 3, SiteMatcher::Exact},
    EnzymeEntry{"AatII --   GACGT^C", "gacgtc", 6, 5, SiteMatcher::Exact},
    EnzymeEntry{"AccI --    GT^MKAC", "gtmkac", 6, 2, SiteMatcher::Iupac},
    EnzymeEntry{"AccII --   CG^CG", "cgcg", 4, 2, SiteMatcher::Exact},
    EnzymeEntry{"AccIII --  T^CCGGA", "tccgga", 6, 1, SiteMatcher::Exact},
    EnzymeEntry{"AcyI --    GR^CGYC", "grcgyc", 6, 2, SiteMatcher::Iupac},
    EnzymeEntry{"AflII --   C^TTAAG", "cttaag", 6, 1, SiteMatcher::Exact},
    EnzymeEntry{"AflIII --  A^CRYGT", "acrygt", 6, 1, SiteMatcher::Iupac},
    EnzymeEntry{"AluI --    AG^CT", "agct", 4, 2, SiteMatcher::Exact},
    EnzymeEntry{"ApaI --    GGGCC^C", "gggccc", 6, 5, SiteMatcher::Exact},
    EnzymeEntry{"ApaLI --   G^TGCAC", "gtgcac", 6, 1, SiteMatcher::Exact},
    EnzymeEntry{"ApyI --    CCWGG", "ccwgg", 5, 2, SiteMatcher::Iupac},
    EnzymeEntry{"AsuII --   TT^CGAA", "ttcgaa", 6, 2, SiteMatcher::Exact},
    EnzymeEntry{"AvaI --    C^YCGRG", "cycgrg", 6, 1, SiteMatcher::Iupac},
    EnzymeEntry{"AvaII --   G^GWCC", "ggwcc", 5, 1, SiteMatcher::Iupac},
    EnzymeEntry{"BalI --    TGG^CCA", "tggcca", 6, 3, SiteMatcher::Exact},
    EnzymeEntry{"BamHI --   G^GATCC", "ggatcc", 6, 1, SiteMatcher::Exact},
    EnzymeEntry{"BanI --    G^GYRCC", "ggyrcc", 6, 1, SiteMatcher::Iupac},
    EnzymeEntry{"BanII --   GRGCY^C", "grgcyc", 6, 5, SiteMatcher::Iupac},
    EnzymeEntry{"BclI --    T^GATCA", "tgatca", 6, 1, SiteMatcher::Exact},
    EnzymeEntry{"BglI --     GCCNNNN^NGGC", "gccnnnnnggc", 11, 7, SiteMatcher::Iupac},
    EnzymeEntry{"BglII --   A^GATCT", "agatct", 6, 1, SiteMatcher::Exact},
    EnzymeEntry{"Bsp1286I -- GDGCH^C", "gdgchc", 6, 5, SiteMatcher::Iupac},
    EnzymeEntry{"BssHII --  G^CGCGC", "gcgcgc", 6, 1, SiteMatcher::Exact},
    EnzymeEntry{"BstEII -- G^GTNACC", "ggtnacc", 7, 1, SiteMatcher::Iupac},
    EnzymeEntry{"BstXI --   CCANNNNN^NTGG", "ccannnnnntgg", 12, 8, SiteMatcher::Iupac},
    EnzymeEntry{"Cfr10I --   R^CCGGY", "rccggy", 6, 1, SiteMatcher::Iupac},
    EnzymeEntry{"ClaI --    AT^CGAT", "atcgat", 6, 2, SiteMatcher::Exact},
    EnzymeEntry{"DdeI --    C^TNAG", "ctnag", 5, 1, SiteMatcher::Iupac},
    EnzymeEntry{"DpnI --    GA^TC", "gatc", 4, 2, SiteMatcher::Exact},
    EnzymeEntry{"DraI --    TTT^AAA", "tttaaa", 6, 3, SiteMatcher::Exact},
    EnzymeEntry{"DraII --  RG^GNCCY", "rggnccy", 7, 2, SiteMatcher::Iupac},
    EnzymeEntry{"DraIII --  CACNNN^GTG", "cacnnngtg", 9, 6, SiteMatcher::Iupac},
    EnzymeEntry{"EaeI --    Y^GGCCR", "yggccr", 6, 1, SiteMatcher::Iupac},
    EnzymeEntry{"Eco47III -- AGC^GCT", "agcgct", 6, 3, SiteMatcher::Exact},
    EnzymeEntry{"Eco52I --   C^GGCCG", "cggccg", 6, 1, SiteMatcher::Exact},
    EnzymeEntry{"Eco81I --   CC^TNAGG", "cctnagg", 7, 2, SiteMatcher::Iupac},
    EnzymeEntry{"EcoRI --   G^AATTC", "gaattc", 6, 1, SiteMatcher::Exact},
    EnzymeEntry{"EcoRII --    ^CCWGG", "ccwgg", 5, 0, SiteMatcher::Iupac},
    EnzymeEntry{"EcoRV --   GAT^ATC", "gatatc", 6, 3, SiteMatcher::Exact},
    EnzymeEntry{"EcoT22I --   ATGCA^T", "atgcat", 6, 5, SiteMatcher::Exact},
    EnzymeEntry{"EspI --    GC^TNAGC", "gctnagc", 7, 2, SiteMatcher::Iupac},
    EnzymeEntry{"HaeI --    WGG^CCW", "wggccw", 6, 3, SiteMatcher::Iupac},
    EnzymeEntry{"HaeII --   RGCGC^Y", "rgcgcy", 6, 5, SiteMatcher::Iupac},
    EnzymeEntry{"HaeIII --  GG^CC", "ggcc", 4, 2, SiteMatcher::Exact},
    EnzymeEntry{"HhaI --    GCG^C", "gcgc", 4, 3, SiteMatcher::Exact},
    EnzymeEntry{"HincII --  GTY^RAC", "gtyrac", 6, 3, SiteMatcher::Iupac},
    EnzymeEntry{"HindIII -- A^AGCTT", "aagctt", 6, 1, SiteMatcher::Exact},
    EnzymeEntry{"HinfI --   G^ANTC", "gantc", 5, 1, SiteMatcher::Iupac},
    EnzymeEntry{"HpaI --    GTT^AAC", "gttaac", 6, 3, SiteMatcher::Exact},
    EnzymeEntry{"HpaII --   C^CGG", "ccgg", 4, 1, SiteMatcher::Exact},
    EnzymeEntry{"KpnI --    GGTAC^C", "ggtacc", 6, 5, SiteMatcher::Exact},
    EnzymeEntry{"MboI --    ^GATC", "gatc", 4, 0, SiteMatcher::Exact},
    EnzymeEntry{"MluI --    A^CGCGT", "acgcgt", 6, 1, SiteMatcher::Exact},
    EnzymeEntry{"MspI --    C^CGG", "ccgg", 4, 1, SiteMatcher::Exact},
    EnzymeEntry{"NaeI --    GCC^GGC", "gccggc", 6, 3, SiteMatcher::Exact},
    EnzymeEntry{"NarI --    GG^CGCC", "ggcgcc", 6, 2, SiteMatcher::Exact},
    EnzymeEntry{"NciI --    CC^SGG", "ccsgg", 5, 2, SiteMatcher::Iupac},
    EnzymeEntry{"NcoI --    C^CATGG", "ccatgg", 6, 1, SiteMatcher::Exact},
    EnzymeEntry{"NdeI --    CA^TATG", "catatg", 6, 2, SiteMatcher::Exact},
    EnzymeEntry{"NheI --    G^CTAGC", "gctagc", 6, 1, SiteMatcher::Exact},
    EnzymeEntry{"NotI --  GC^GGCCGC", "gcggccgc", 8, 2, SiteMatcher::Exact},
    EnzymeEntry{"NruI --    TCG^CGA", "tcgcga", 6, 3, SiteMatcher::Exact},
    EnzymeEntry{"NsiI --    ATGCA^T", "atgcat", 6, 5, SiteMatcher::Exact},
    EnzymeEntry{"NspI --    RCATG^Y", "rcatgy", 6, 5, SiteMatcher::Iupac},
    EnzymeEntry{"PstI --    CTGCA^G", "ctgcag", 6, 5, SiteMatcher::Exact},
    EnzymeEntry{"PvuI --    CGAT^CG", "cgatcg", 6, 4, SiteMatcher::Exact},
    EnzymeEntry{"PvuII --   CAG^CTG", "cagctg", 6, 3, SiteMatcher::Exact},
    EnzymeEntry{"RsaI --    GT^AC", "gtac", 4, 2, SiteMatcher::Exact},
    EnzymeEntry{"RsrII --    CG^GWCCG", "cggwccg", 7, 2, SiteMatcher::Iupac},
    EnzymeEntry{"SacI --    GAGCT^C", "gagctc", 6, 5, SiteMatcher::Exact},
    EnzymeEntry{"SacII --   CCGC^GG", "ccgcgg", 6, 4, SiteMatcher::Exact},
    EnzymeEntry{"SalI --    G^TCGAC", "gtcgac", 6, 1, SiteMatcher::Exact},
    EnzymeEntry{"Sau96I --  G^GNCC", "ggncc", 5, 1, SiteMatcher::Iupac},
    EnzymeEntry{"Sau3AI --  ^GATC", "gatc", 4, 0, SiteMatcher::Exact},
    EnzymeEntry{"ScaI --    AGT^ACT", "agtact", 6, 3, SiteMatcher::Exact},
    EnzymeEntry{"ScrFI --   CC^NGG", "ccngg", 5, 2, SiteMatcher::Iupac},
    EnzymeEntry{"SfiI --    GGCCNNNN^NGGCC", "ggccnnnnnggcc", 13, 8, SiteMatcher::Iupac},
    EnzymeEntry{"SmaI --    CCC^GGG", "cccggg", 6, 3, SiteMatcher::Exact},
    EnzymeEntry{"SnaBI --   TAC^GTA", "tacgta", 6, 3, SiteMatcher::Exact},
    EnzymeEntry{"SpeI --    A^CTAGT", "actagt", 6, 1, SiteMatcher::Exact},
    EnzymeEntry{"SphI --    GCATG^C", "gcatgc", 6, 5, SiteMatcher::Exact},
    EnzymeEntry{"SspI --    AAT^ATT", "aatatt", 6, 3, SiteMatcher::Exact},
    EnzymeEntry{"StuI --    AGG^CCT", "aggcct", 6, 3, SiteMatcher::Exact},
    EnzymeEntry{"StyI --    C^CWWGG", "ccwwgg", 6, 1, SiteMatcher::Iupac},
    EnzymeEntry{"TaqI --    T^CGA", "tcga", 4, 1, SiteMatcher::Exact},
    EnzymeEntry{"Tth111I --  GACN^NNGTC", "gacnnngtc", 9, 4, SiteMatcher::Iupac},
    EnzymeEntry{"XbaI --    T^CTAGA", "tctaga", 6, 1, SiteMatcher::Exact},
    EnzymeEntry{"XhoI --    C^TCGAG", "ctcgag", 6, 1, SiteMatcher::Exact},
    EnzymeEntry{"XhoII --   R^GATCY", "rgatcy", 6, 1, SiteMatcher::Iupac},
    EnzymeEntry{"XmaI --    C^CCGGG", "cccggg", 6, 1, SiteMatcher::Iupac},
    EnzymeEntry{"XmaIII --   C^GGCCG", "cggccg", 6, 1, SiteMatcher::Exact},
    EnzymeEntry{"XmnI --    GAANN^NNTTC", "gaannnnttc", 10, 5, SiteMatcher::Iupac},
};

// Checks one row by itself: first the length, then the offset, then the letters. The order
// matters, because the last test reads the final letter of the site, and the length test has by
// then refused an empty one. Being constexpr, it can be used in the static_assert below.
constexpr bool rowIsSound(const EnzymeEntry& e)
{
    // The length is written by hand beside the site, and this catches the two drifting apart, as
    // when a letter is added to "gaattc" but the 6 stays. The limits are the shortest and longest
    // sites in the table, 4 for "gatc" and 13 for SfiI. The lower limit is tested first, so a
    // negative length never reaches the cast to an unsigned type. A longer site needs the upper
    // limit raised.
    if (e.siteLength < 4 || e.siteLength > 13 || static_cast<std::size_t>(e.siteLength) != e.site.size()) {
        return false;
    }
    // Zero is a proper offset: MboI, Sau3AI and EcoRII cut before the first base of their site.
    // Eight is the largest in use, by BstXI and SfiI. The last test ties the offset to the row's
    // own site: 6 is in the general range but is refused for "gatc", which has only 4 bases.
    if (e.cutOffset < 0 || e.cutOffset > 8 || e.cutOffset > e.siteLength) {
        return false;
    }
    // Every site letter is an IUPAC letter, and the last one refuses the blank, so
    // no match can reach past the end of a gene.
    return std::all_of(e.site.begin(), e.site.end(), isIupacLetter) && !iupacPasses(e.site.back(), ' ');
}

// Tells whether a site has a letter that stands for more than one base, by looking for the first
// character outside a, c, g and t. In "gtmkac" it stops at m and gives true; "gaattc" has none and
// gives false. The comparison is with lower case letters, so a site typed in capitals would count
// as ambiguous.
constexpr bool hasAmbiguityLetter(std::string_view site)
{
    return site.find_first_not_of("acgt") != std::string_view::npos;
}

// Counts the rows of the table that use one matcher, for the check of the totals below.
constexpr std::size_t countMatcher(SiteMatcher m)
{
    return static_cast<std::size_t>(
        std::count_if(enzymes.begin(), enzymes.end(), [m](const EnzymeEntry& e) { return e.matcher == m; }));
}

// Puts every row through rowIsSound during compilation, so a bad row stops the build and code that
// uses the table need not test the rows again.
static_assert(std::all_of(enzymes.begin(), enzymes.end(), rowIsSound));
// An exact row never holds an ambiguity letter; XmaI is the one IUPAC row without one.
static_assert(std::all_of(enzymes.begin(), enzymes.end(), [](const EnzymeEntry& e) {
    // The comparison works in both directions. AccI has ambiguity letters and the IUPAC matcher,
    // EcoRI has neither, and both pass; an exact row with an n, or an IUPAC row of plain letters,
    // fails. XmaI, with "cccggg" and the IUPAC matcher, passes only through its label. The blank
    // after the name in that test matters, since without it XmaIII would be excused as well.
    return hasAmbiguityLetter(e.site) == (e.matcher == SiteMatcher::Iupac) || e.label.starts_with("XmaI ");
}));
// Fixes the totals, 93 rows together. Adding or removing a row, or changing the matcher of one,
// stops the build until these numbers are changed too. It also notices a change the test above
// lets through: making XmaI exact would satisfy that test but give 59 and 34 here.
static_assert(countMatcher(SiteMatcher::Exact) == 58 && countMatcher(SiteMatcher::Iupac) == 35);

} // namespace

// Returns a reference to the one constant table, which lives as long as the program, so callers
// can keep the reference and nothing is copied. The row order is the order in which the enzymes
// are written above, and digests and cut tables rely on it.
const EnzymeTable& enzymeTable()
{
    return enzymes;
}

} // namespace analysis
