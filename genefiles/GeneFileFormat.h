#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "io/AtomicFile.h"
#include "io/FileResult.h"
#include "genefiles/SequenceImport.h"
#include "genefiles/TextLineReader.h"
#include "workspace/GeneWorkspace.h"

namespace genefiles {

// Writes the slot of `kind` in its layout, every line ending in CR LF, nothing
// after the last line. An empty slot is written too.
// - FASTA: "<" + the name up to its first blank + ">", then the bases in lines of 60.
// - Raw Data: the bases in lines of 60 (the last padded with blanks to 60; an
//   empty sequence gives one line of 60 blanks).
// - GenBank: the keyword lines (12-character keywords, "BASE COUNT" 15; the
//   continuation lines of fields 7, 8, 12, 13 and 17 only when their text does
//   not begin with a blank), "ORIGIN", then lines of 76 characters: the number
//   of the first base right-aligned in 9 columns, a blank, six groups of 10
//   bases each followed by a blank. No "//" line. A gene read from a record
//   of today's layout (its header kept) is written as that record instead:
//   its header lines in NCBI's order, the LOCUS line giving the gene's
//   length, ORIGIN and the numbered lines (none without bases), and "//".
// Stream errors are left in the stream's state.
void writeGeneFile(workspace::GeneKind kind, const workspace::GeneWorkspace& genes, std::ostream& out);

// Reads the slot of `kind` from `lines`, positioned at the first line. The
// reader is positional and rejects nothing; the bases always pass the
// sequence-letter filter, whole lines however long. The caller has cleared the
// slot first; fields the reader does not reach keep what they hold. Header
// values are stored with their own length.
// - FASTA: the first line is the name: "<abc>" gives abc, ">abc def" gives
//   "abc def", any other line is taken whole. The rest are bases, where a line
//   beginning with ";" is a comment and one beginning with ">" ends the record
//   (further records are counted, not read).
// - Raw Data: every line is bases.
// - GenBank: a header in the program's own layout (isOwnGenBankLayout) gives
//   fields 1 to 18 by place, as below; any other is read by keyword
//   (readHeaderByKeyword) and kept whole with the gene (GenBankRecord), so
//   that it is written back as it was. Either way the LOCUS line's topology
//   is noted. By place: fields 1 to 18 from their lines (columns 13 to 79; the BASE
//   COUNT value from column 16 when columns 11 to 15 are blank). The header
//   ends at the ORIGIN line or a "//" line wherever it comes, so a field whose
//   line is missing (no COMMENT, no BASE COUNT) keeps what it holds; past the
//   end of the text, fixed-place fields become empty. The bases are the lines
//   after ORIGIN up to the first "//"; without ORIGIN there are none. The
//   GenBank bases are always blanked first, so a cut file never leaves old
//   bases under a new header.
// Returns what the filter stored and left out. A read error ends the text
// early; the caller checks lines.failed().
SequenceImport readGeneFile(workspace::GeneKind kind, TextLineReader& lines, workspace::GeneWorkspace& genes);

// Why a text named `name` whose first line is `firstLine` is not read as a
// gene of `kind`, or empty when it may be: a FASTA or Raw Data gene file does
// not begin with a GenBank LOCUS line, a Raw Data or GenBank one not with a
// FASTA header (">"), and a GenBank one not with the "<name>" line of the
// FASTA gene file. Every other first line is read as today, whatever it holds.
std::string otherLayoutMessage(workspace::GeneKind kind, std::string_view firstLine, std::string_view name);

// The same for the next line of `lines`, which is not read.
std::string otherLayoutMessage(workspace::GeneKind kind, TextLineReader& lines, std::string_view name);

// What Add a Gene tells of a text named `name` read into the slot of `kind`,
// whose first line is `firstLine`, when that line shows a layout of its own:
// the "<name>" line of the FASTA gene file is refused for every slot, since
// the name's letters would be taken as bases (for the GenBank slot with
// otherLayoutMessage); in the GenBank slot a FASTA record (">") or a GenBank
// record (LOCUS) gives a note that its bases were read under the header typed.
// Empty for every other text.
struct AddedLayout {
    bool refused = false;
    std::string message;
};
AddedLayout addedLayout(workspace::GeneKind kind, std::string_view firstLine, std::string_view name);

// The same over a stream positioned at its first line.
SequenceImport readGeneFile(workspace::GeneKind kind, std::istream& in, workspace::GeneWorkspace& genes);

// Opens the named file (regular files only) and reads the slot of `kind` from
// it as readGeneFile does into an emptied slot, which then replaces the slot of
// `genes`. A file of another layout gives otherLayoutMessage; a file that cannot be opened or read gives "Cannot read <path>:
// <reason>" and leaves `genes` untouched, as does a read that `watch`
// stops ("Reading <path> was stopped.").
io::FileResult<SequenceImport> loadGeneFile(workspace::GeneKind kind, const std::string& path,
                                        workspace::GeneWorkspace& genes, const ReadWatcher& watch = {});

// Writes the slot of `kind` to the named file through writeFileAtomically:
// the old file stays whole unless every byte of the new one was written.
io::WriteResult saveGeneFile(workspace::GeneKind kind, const workspace::GeneWorkspace& genes, const std::string& path);

// What a file of sequences holds: its records (FASTA records, GenBank
// entries, or one for any other text) and their bases, as the batch tool's
// tables read them. Nothing (both 0) for a file that cannot be read.
struct FileHoldings {
    std::uint64_t records = 0;
    std::uint64_t bases = 0;
};
FileHoldings fileHoldings(const std::string& path);

} // namespace genefiles
