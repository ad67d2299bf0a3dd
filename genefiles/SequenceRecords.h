#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/BlockLineReader.h"
#include "io/ByteSource.h"

namespace genefiles {

// How the records of a sequence file are laid out.
enum class RecordLayout {
    Fasta,    // ">id description" lines, each followed by its sequence lines (";" lines are comments)
    GenBank,  // entries from a LOCUS line to "//", the bases after ORIGIN
    Text,     // one record: the sequence letters of every line but ">" and ";" lines, as Add a Gene reads it
};

// The layout a file's first bytes show: ">" or "<" (the FASTA gene-file
// layout) opens FASTA, also after blank lines and ";" comments; a line
// "LOCUS ..." among them GenBank (also after a release header); anything else
// Text. The reader looks at 64 KiB.
RecordLayout detectRecordLayout(std::string_view firstBytes);

// One record, whole: its id and its bases, lower-cased. In FASTA and GenBank
// records every character of a sequence line counts as one position except
// blanks, tabs (and, in GenBank, the digits of the position numbers), so that
// n, other IUPAC letters and gaps keep their places; a Text record keeps only
// the letters a, c, g, t and u.
struct SequenceRecord {
    std::string id;     // FASTA: the header's first word; GenBank: the LOCUS name
    std::string bases;
    bool circular = false; // GenBank: the LOCUS line says "circular"
};

// Reads the records of a file one at a time from a byte source it does not own
// (so gzip input too), in blocks, holding only the record being read: any
// number of records of any length. Its lines are those of io::BlockLineReader
// (ended by LF, CR LF or CR; a Ctrl-Z ends the text), read whole however long.
// Never throws on any input.
class SequenceRecordReader {
public:
    // `layout` none: detected from the first bytes. `textId` is the id of the
    // one record of a Text layout. `blockSize`: the size of each read (tests
    // use tiny ones).
    SequenceRecordReader(io::ByteSource& source, std::optional<RecordLayout> layout, std::string textId,
                         std::size_t blockSize = std::size_t{1} << 20);

    // The next record into `record`; false at the end of the file, after a
    // read error (the source's failed() says why) or once a stop signal came
    // (stopped()). A record cut short by an error or a stop is not given.
    bool next(SequenceRecord& record);

    RecordLayout layout();
    bool failed() const { return source_.failed(); }
    bool stopped() const { return stopped_ || lines_.cancelled(); }

private:
    // The line begun by `start` (from readLineStart()), its first 64 KiB into `into`.
    void keepLine(std::string_view start, std::string& into);
    // The line begun by `start`, every character `keep` gives a base for appended to `bases`.
    void appendLine(std::string_view start, std::string& bases, const unsigned char* keep);
    bool nextFasta(SequenceRecord& record);
    bool nextGenBank(SequenceRecord& record);
    bool nextText(SequenceRecord& record);

    io::ByteSource& source_;
    io::BlockLineReader lines_;
    std::optional<RecordLayout> layout_;
    std::string textId_;
    bool recordsEnded_ = false;
    bool started_ = false;
    std::string pendingId_;            // the id of the record begun (FASTA header, GenBank LOCUS name)
    bool pendingCircular_ = false;     // and whether its LOCUS line says "circular"
    bool entryOpen_ = false;
    bool stopped_ = false;
};

} // namespace genefiles
