#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
};

// Reads the records of a file one at a time from a byte source it does not own
// (so gzip input too), in blocks, holding only the record being read: any
// number of records of any length. Lines end at LF, CR LF or CR; a Ctrl-Z ends the text, as everywhere
// in Helixbench. Never throws on any input.
class SequenceRecordReader {
public:
    // `layout` none: detected from the first bytes. `textId` is the id of the
    // one record of a Text layout. `blockSize`: the size of each read (tests
    // use tiny ones).
    SequenceRecordReader(ByteSource& source, std::optional<RecordLayout> layout, std::string textId,
                         std::size_t blockSize = std::size_t{1} << 20);

    // The next record into `record`; false at the end of the file, after a
    // read error (the source's failed() says why) or once a stop signal came
    // (stopped()). A record cut short by an error or a stop is not given.
    bool next(SequenceRecord& record);

    RecordLayout layout();
    bool failed() const { return source_.failed(); }
    bool stopped() const { return stopped_; }

private:
    bool fill();                                  // reads more; false at the end or on an error
    bool ensure(std::size_t count);               // at least `count` unread bytes, unless the text ends first
    std::string_view unread() const { return {buffer_.data() + begin_, end_ - begin_}; }
    bool startsWith(std::string_view prefix);     // does the line at hand begin so? (a line start only)
    template <typename PieceUse>
    void consumeLine(PieceUse use);               // the line at hand with its end, each piece read given to `use`
    void takeLine(std::string* into);             // consumes the line at hand with its end, keeping up to 64 KiB
    void appendLine(std::string& bases, const unsigned char* keep); // consumes the line, keeping its bases
    bool leadingLineIsNoHeader();                 // FASTA: a blank line or a ";" comment before the first header
    bool nextFasta(SequenceRecord& record);
    bool nextGenBank(SequenceRecord& record);
    bool nextText(SequenceRecord& record);

    ByteSource& source_;
    std::optional<RecordLayout> layout_;
    std::string textId_;
    std::vector<char> buffer_;
    std::size_t blockSize_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool inputEnded_ = false;   // nothing more to read: end of file, Ctrl-Z or an error
    bool recordsEnded_ = false;
    bool started_ = false;
    bool afterCarriageReturn_ = false; // a CR ended the last line: a LF right after it belongs to it
    std::string pendingId_;            // GenBank: the LOCUS name of the entry begun
    bool entryOpen_ = false;
    bool stopped_ = false;
};

} // namespace genefiles
