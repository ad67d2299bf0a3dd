/*
 * Writes the batch tool's tables for a byte source that is already open or for a gene held in
 * memory. A gene is first turned into the text of its file and that text is read back, so record
 * names come from the same readers a file on disk would pass through. writeGeneTable hands the
 * text to writeInputTable, which wraps it as an input given out once, lets writeTableRows pull
 * records from it and then reports how the reading ended.
 */
#include "batch/GeneTables.h"

#include <memory>
#include <sstream>

#include "batch/BatchRunner.h"
#include "batch/BatchTables.h"
#include "analysis/GeneDrawing.h"
#include "genefiles/GeneFileFormat.h"

namespace batch {

namespace {

// One input, read once.
class OneInput final : public TableRecordSource {
public:
    OneInput(io::ByteSource& source, std::optional<genefiles::RecordLayout> layout, std::string textId)
        : reader_(source, layout, std::move(textId))
    {
    }

    // The reader goes out once and later calls give null. The pointer is to a member, so it is
    // good only while this object lives.
    genefiles::SequenceRecordReader* nextInput() override
    {
        if (given_) {
            return nullptr;
        }
        given_ = true;
        return &reader_;
    }

    // Copies the reader's final state into `end`, which writeInputTable returns, and answers true
    // only if the reading neither failed nor stopped.
    bool inputDone(genefiles::SequenceRecordReader& records, bool anyRecord) override
    {
        end.anyRecord = anyRecord;
        end.failed = records.failed();
        end.bytesAfterEndMark = records.bytesAfterEndMark();
        return !records.failed() && !records.stopped();
    }

    InputTableEnd end;

private:
    genefiles::SequenceRecordReader reader_;
    bool given_ = false;
};

genefiles::RecordLayout layoutOf(workspace::GeneKind kind)
{
    switch (kind) {
    case workspace::GeneKind::Fasta: return genefiles::RecordLayout::Fasta;
    case workspace::GeneKind::GenBank: return genefiles::RecordLayout::GenBank;
    // Raw Data leaves the switch and takes Text below. With no default label, compilers can warn
    // when an enumerator is added.
    case workspace::GeneKind::RawData: break;
    }
    return genefiles::RecordLayout::Text;
}

// The gene's file as Save a Gene writes it.
std::string geneFileOf(const workspace::GeneWorkspace& genes, workspace::GeneKind kind)
{
    std::ostringstream file;
    genefiles::writeGeneFile(kind, genes, file);
    return std::move(file).str();
}

} // namespace

void writeTableHeader(const BatchRequest& request, std::ostream& out)
{
    std::string header;
    for (const TableColumn& column : request.subcommand->table->columns) {
        if (columnWritten(column, request)) {
            // The tab goes before each name but the first one written, so a skipped column leaves
            // no empty field: a, b, c without b gives a, tab, c.
            header.append(header.empty() ? "" : "\t").append(column.name);
        }
    }
    out << header << '\n';
}

const BatchSubcommand* findSubcommand(std::string_view name)
{
    for (const BatchSubcommand& row : batchSubcommands()) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

InputTableEnd writeInputTable(const BatchRequest& request, io::ByteSource& source,
                              std::optional<genefiles::RecordLayout> layout, std::string textId, std::ostream& out,
                              const std::function<bool()>& keepGoing)
{
    if (request.format == TableFormat::Tsv) {
        // Written before any record is read, so an input without records still gets its header
        // line.
        writeTableHeader(request, out);
    }
    OneInput input(source, layout, std::move(textId));
    const bool rows = writeTableRows(request, input, out, tableWindowBases, keepGoing);
    input.end.completed = rows && !input.end.failed;
    return input.end;
}

bool writeGeneTable(BatchRequest request, const workspace::GeneWorkspace& genes, workspace::GeneKind kind,
                    const std::string& fileName, std::ostream& out)
{
    // The gene's file, read back as the tool reads GENE.
    const std::string bytes = geneFileOf(genes, kind);
    const std::unique_ptr<io::ByteSource> source = io::memorySource(bytes);
    // This only ever switches the flag on, and `request` is a copy, so the caller's own stays as
    // it was.
    request.circular = request.circular || genes.circular(kind);
    request.format = TableFormat::Tsv;
    return writeInputTable(request, *source, layoutOf(kind), nameOfInput(fileName), out).completed;
}

void writeGeneFragmentTable(const workspace::GeneWorkspace& genes, workspace::GeneKind kind,
                            std::span<const analysis::Fragment> fragments, std::ostream& out)
{
    // Three slots of 14000 bases: too large for a comfortable stack frame.
    const auto read = std::make_unique<workspace::GeneWorkspace>();
    std::istringstream file(geneFileOf(genes, kind));
    genefiles::readGeneFile(kind, file, *read);
    // Only the name comes from the gene read back; the fragments are the caller's.
    analysis::writeFragmentTable(analysis::geneSketchOf(*read, kind).name, fragments, out);
}

} // namespace batch
