#pragma once

// The --format tsv tables of helixbench-batch for a gene held in memory and for
// one input the caller has opened, so that the menu's analyses can write the
// same table, byte for byte, as the tool does for the same gene and options.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <ostream>
#include <string>
#include <string_view>

#include "analysis/Digest.h"
#include "batch/BatchSubcommands.h"
#include "genefiles/SequenceRecords.h"
#include "io/ByteSource.h"
#include "workspace/GeneWorkspace.h"

namespace batch {

// The header line of the table of request.subcommand in tsv: the names of its
// columns that `request` writes (columnWritten) between tabs, then LF.
void writeTableHeader(const BatchRequest& request, std::ostream& out);

// The subcommand named `name` ("search"); null when there is none.
const BatchSubcommand* findSubcommand(std::string_view name);

// How the table of one input ended.
struct InputTableEnd {
    bool completed = false;           // the rows of every record are written
    bool anyRecord = false;           // the input held a record
    bool failed = false;              // a read failed: the source's failed() says why
    std::uint64_t bytesAfterEndMark = 0; // left unread after a Ctrl-Z that ended the text
};

// The table that request.subcommand writes with --format (the header line in
// tsv, then the rows) for the records that `source` gives, laid out as
// `layout` (none: detected), `textId` naming a Text record: what
// helixbench-batch writes for that one GENE or FILE. `keepGoing`, asked now and
// then on the calling thread while the rows are made, ends the table early by
// returning false (completed is then false). A failed write is in `out`'s state.
InputTableEnd writeInputTable(const BatchRequest& request, io::ByteSource& source,
                              std::optional<genefiles::RecordLayout> layout, std::string textId, std::ostream& out,
                              const std::function<bool()>& keepGoing = {});

// The same for the gene of `kind` in `genes`, read as the tool reads the gene's
// file in that kind's layout (GENE with --fasta, --raw or --genbank) named
// `fileName`, whose name a Raw Data gene's record takes (nameOfInput). A
// circular gene is read as with --circular. Returns whether every row was written.
bool writeGeneTable(BatchRequest request, const workspace::GeneWorkspace& genes, workspace::GeneKind kind,
                    const std::string& fileName, std::ostream& out);

// The table of helixbench-batch digest --format tsv for the fragments of the
// gene of `kind` in `genes`: its record named as the tool names it when it
// reads that gene's file in that kind's layout.
void writeGeneFragmentTable(const workspace::GeneWorkspace& genes, workspace::GeneKind kind,
                            std::span<const analysis::Fragment> fragments, std::ostream& out);

} // namespace batch
