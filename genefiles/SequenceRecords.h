#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
    bool circular = false; // the LOCUS line says "circular", or the FASTA header "[topology=circular]"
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

    // The same a window at a time, for records of any length: nextRecord()
    // begins the next record (its id into `id`; false as next() is), passing
    // over what is left of the one before; moreBases() then appends its bases
    // to `bases` until that holds at least `atLeast` of them (true: there may
    // be more) or the record ends (false, its last bases appended).
    bool nextRecord(std::string& id);
    bool moreBases(std::string& bases, std::size_t atLeast);
    // Whether the record begun is circular: its LOCUS line says "circular", or
    // its FASTA header "[topology=circular]" (fastaHeaderTopology); never for text.
    bool circular() const { return circular_; }

    RecordLayout layout();
    bool failed() const { return source_.failed(); }
    bool stopped() const { return stopped_ || lines_.cancelled(); }
    // Once next() is false: the bytes after a Ctrl-Z that ended the text, left
    // unread (the source is read on to count them); else 0.
    std::uint64_t bytesAfterEndMark() { return lines_.bytesAfterEndMark(); }
    // Whether a Ctrl-Z ended the text (also as the data's last byte).
    bool endMarkFound() const { return lines_.endMarkFound(); }

private:
    // The line begun by `start` (from readLineStart()), its first 64 KiB into `into`.
    void keepLine(std::string_view start, std::string& into);
    bool beginFasta(std::string& id);
    bool beginGenBank(std::string& id);
    // Reads the next line of the record begun: false once it ends there.
    bool nextLineOfRecord(std::string& bases);
    void appendBases(std::string_view piece, std::string& bases);

    io::ByteSource& source_;
    io::BlockLineReader lines_;
    std::optional<RecordLayout> layout_;
    std::string textId_;
    bool recordsEnded_ = false;
    bool started_ = false;
    bool markPassed_ = false;      // a byte-order mark at the text's start looked for
    std::string pendingId_;        // the id of the next record, read where the one before ended
    bool pendingCircular_ = false; // and whether its LOCUS line says "circular"
    bool idPending_ = false;
    bool circular_ = false;        // of the record begun
    bool recordOpen_ = false;      // a record begun whose bases are not all read
    bool inSequence_ = false;      // GenBank: past the entry's ORIGIN line
    bool lineOpen_ = false;        // a line whose rest moreOfLine() still holds
    const std::uint16_t* keep_ = nullptr;
    std::uint64_t blanksHeld_ = 0;  // blanks of the open line that may yet end it
    std::unique_ptr<char[]> taken_; // for the whole lines read a vector at a time
    bool stopped_ = false;
};

} // namespace genefiles
