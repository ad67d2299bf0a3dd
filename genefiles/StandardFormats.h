#pragma once

#include <ostream>
#include <string_view>

namespace genefiles {

// A sequence as other tools read it: FASTA and GenBank in their usual form,
// with LF line ends (unlike the gene-file layouts, which keep their own).

// ">" and `id`, a blank and `description` when there is one, then the bases in
// lines of 60.
void writeStandardFasta(std::string_view id, std::string_view description, std::string_view bases,
                        std::ostream& out);

// One GenBank entry: a LOCUS line in its fixed columns (name, length, "bp",
// DNA or RNA, linear), DEFINITION (`definition`, or "."), ACCESSION, VERSION,
// KEYWORDS, SOURCE and ORGANISM, an empty FEATURES table, ORIGIN, the numbered
// lines of six groups of ten bases, and "//".
void writeStandardGenBank(std::string_view name, std::string_view definition, std::string_view bases,
                          std::ostream& out);

} // namespace genefiles
