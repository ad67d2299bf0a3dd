#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/GeneWorkspace.h"

namespace genefiles {

// A GenBank record's header (LOCUS up to the line before ORIGIN) read by its
// keywords, as today's records are laid out, beside the program's own layout.

// Whether the header lines are in the program's own GenBank layout: LOCUS,
// DEFINITION, ACCESSION, KEYWORDS, SOURCE, ORGANISM with at most two
// continuation lines, one REFERENCE with AUTHORS, TITLE (at most two
// continuation lines), JOURNAL and STANDARD, COMMENT with at most one
// continuation line, and BASE COUNT, each once and in that order. Such a
// header is read by place, as the program always has; any other by keyword.
// With `cutShort` (the text ended inside the header) the first lines of that
// layout are enough: a saved file cut short still reads as it always did.
bool isOwnGenBankLayout(const std::vector<std::string>& header, bool cutShort = false);

// Fills the 18 fields from a header by its keywords (each value columns 13 to
// 79 of its line): 1 LOCUS, 2 DEFINITION (its first line), 3 ACCESSION, 4
// KEYWORDS, 5 SOURCE, 6 to 8 ORGANISM and its next two lines, 9 the first
// REFERENCE, 10 its AUTHORS, 11 to 13 its TITLE and next two lines, 14 its
// JOURNAL, 15 its STANDARD, 16 and 17 the first COMMENT and its next line,
// 18 BASE COUNT. A field whose keyword is missing keeps what it holds.
void readHeaderByKeyword(const std::vector<std::string>& header, workspace::GenBankHeader& fields);

// "circular" or "linear" among the words of a LOCUS line (after the name),
// else Unknown.
workspace::Topology locusTopology(std::string_view locusLine);

// The LOCUS line saying `topology`: as it is when it says so already or
// `topology` is Unknown (so a linear gene's line never changes); else its
// word linear or circular replaced (in the 8 columns NCBI gives it when the
// word has blanks enough after it), or " circular" added after its last word
// (after the name "unnamed" on a line that has none), within its first 79
// characters (the line is left as it is when that cannot be).
std::string locusLineWithTopology(std::string_view locusLine, workspace::Topology topology);

// The header lines in NCBI's order of keywords (LOCUS, DEFINITION,
// ACCESSION, VERSION, DBLINK, KEYWORDS, SEGMENT, SOURCE, REFERENCE, COMMENT,
// PRIMARY, FEATURES, BASE COUNT, CONTIG); a keyword block keeps its own lines
// in their order, and a block of another keyword stays after the one before
// it. A header already in that order comes back as it is.
std::vector<std::string_view> headerInNcbiOrder(const std::vector<std::string>& header);

// The LOCUS line with the number before " bp" (or " aa") made `length`,
// right-aligned where the old number ended; a line without one is returned
// as it is.
std::string locusLineWithLength(std::string_view locus, std::size_t length);

} // namespace genefiles
