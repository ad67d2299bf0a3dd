#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "io/AtomicFile.h"

#include "workspace/GeneWorkspace.h"

namespace genefiles {

// A sequence as other tools read it: FASTA and GenBank in their usual form,
// with LF line ends (unlike the gene-file layouts, which keep their own).

// ">" and `id`, a blank and `description` when there is one, then the bases in
// lines of 60.
void writeStandardFasta(std::string_view id, std::string_view description, std::string_view bases,
                        std::ostream& out);

// One GenBank entry. For a gene that keeps the record it was read from, that
// record's header lines in NCBI's order (the LOCUS line giving the length of
// `bases`), ORIGIN (none without bases), the numbered lines of six groups of
// ten bases, and "//". Otherwise a LOCUS line in NCBI's columns (the name from
// column 13, the length right-aligned to column 40 however long the name, as
// far as it leaves a blank between them; "bp", DNA or RNA, the record's
// topology or linear), DEFINITION (`definition`, or "."), ACCESSION, VERSION,
// KEYWORDS, SOURCE and ORGANISM, an empty FEATURES table, ORIGIN, the
// numbered lines, and "//".
void writeStandardGenBank(std::string_view name, std::string_view definition, std::string_view bases,
                          std::ostream& out, const workspace::GenBankRecord& record = {});

// The id and description a slot is written under in the standard layouts:
// the FASTA name's first word and the rest, or the LOCUS name and the
// DEFINITION; the id is `fallbackId` when the slot gives none.
struct StandardName {
    std::string id;
    std::string description;
};
StandardName standardNameOf(workspace::GeneKind kind, const workspace::GeneWorkspace& genes,
                            std::string_view fallbackId);

// The FASTA or GenBank slot in its standard layout (writeStandardFasta or
// writeStandardGenBank, the GenBank gene with the record it keeps), through
// the crash-safe writer; the id falls back to the file's name without its
// extension. The Raw Data slot is written as standard FASTA.
io::WriteResult saveStandardGeneFile(workspace::GeneKind kind, const workspace::GeneWorkspace& genes,
                                     const std::string& path);

} // namespace genefiles
