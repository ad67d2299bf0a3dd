#pragma once

// The tables of --format tsv and --format bed, one layout per subcommand that
// has one: its columns (for the header line and the help) and its rows.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>

#include "batch/BatchSubcommands.h"
#include "genefiles/SequenceRecords.h"
#include "io/ByteSource.h"

namespace batch {

extern const TableLayout searchTable;     // search: flatfile's columns and, with --mismatches, mismatches
extern const TableLayout flatFileTable;
extern const TableLayout richTable;
extern const TableLayout sitesTable;
extern const TableLayout translateTable;  // tsv only

// A regular, uncompressed FASTA or GenBank file whose records the workers of
// a table run may read in parts, each part from a record's first line (a
// header, a LOCUS line) with a record reader of its own.
struct TableFileParts {
    int fd = -1;             // open until the input is done
    std::uint64_t begin = 0; // where the text begins
    std::uint64_t size = 0;  // and ends
    genefiles::RecordLayout layout = genefiles::RecordLayout::Fasta; // Fasta or GenBank
    std::uint64_t partBytes = 0; // the parts' size; 0: a few parts a thread, none on one thread
    std::size_t readBlock = 0;   // the size of each read of a part (tests use tiny ones); 0: the run's
};

// How the reading of an input in parts ended.
struct TablePartsEnd {
    bool anyRecord = false;
    bool stopped = false;                   // a stop signal ended it
    const io::ByteSource* failed = nullptr; // the source whose read failed, when one did
    std::uint64_t bytesAfterEndMark = 0;    // after a Ctrl-Z that ended the text
};

// Where a table run takes its records from: the inputs in order, each opened
// when its turn comes. Called on the thread that writes the rows.
class TableRecordSource {
public:
    virtual ~TableRecordSource() = default;
    // The reader of the next input; null when none is left, or when the next
    // could not be opened (said by the source itself).
    virtual genefiles::SequenceRecordReader* nextInput() = 0;
    // The reader has no more records (`anyRecord`: it gave one); false ends
    // the run there (a read failure or a stop, said by the source).
    virtual bool inputDone(genefiles::SequenceRecordReader& reader, bool anyRecord) = 0;
    // Asked once nextInput() gave a reader, before it reads a record: the
    // input as a file that may be read in parts instead, when it is one. When
    // the run reads it so, the reader goes unused and inputPartsDone takes
    // inputDone's place, once every part is written.
    virtual std::optional<TableFileParts> inputParts() { return std::nullopt; }
    // The parts are read; false ends the run there, as for inputDone.
    virtual bool inputPartsDone(const TablePartsEnd&) { return false; }
};

// Bases of a window of writeTableRows: several short records share one, and a
// long record is searched one window after the other.
inline constexpr std::size_t tableWindowBases = std::size_t{1} << 20;

// Writes the rows of request's table for every record the source gives, on
// request.jobs threads (0: every online processor): each record a window of
// about `windowBases` bases at a time (tests use tiny ones), the windows of
// one record or of several at once, and the
// rows in the order that one record after the other gives. An input that
// the source offers in parts (inputParts) is read part after part, each by a
// worker, the part's records window after window there. Memory stays
// bounded whatever the records' lengths and the number of rows. False when
// the run ended early: the source ended it, a stop signal came, or
// `keepGoing` (asked now and then on the calling thread, when given) returned
// false; a failed write is in `out`'s state.
bool writeTableRows(const BatchRequest& request, TableRecordSource& records, std::ostream& out,
                    std::size_t windowBases = tableWindowBases, const std::function<bool()>& keepGoing = {});

// The genetic code for NCBI table `number`, or none when ours has no
// counterpart; and the numbers that have one, for messages and help.
std::optional<std::size_t> geneticCodeOfNcbiTable(int number);
std::string_view acceptedNcbiTables();

} // namespace batch
