#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "io/BlockLineReader.h"
#include "workspace/SequenceBuffer.h"

namespace genefiles {

// Reads the entries of a multi-entry GenBank flat file one at a time from a
// block line reader: for each, its LOCUS line and its sequence letters.
// An entry starts at a line beginning "LOCUS" and seven blanks; its letters
// are those of the lines after the next line beginning "ORIGIN", up to a line
// beginning "//" and at most the first 231 of them, lower-cased, at most 14000
// (with whole entries: all of them). The letters a c g t u and the IUPAC
// ambiguity letters b d h k m n r s v w y are kept, each at its own position
// as in the entry, and no other byte. A sequence line
// gives the letters of the whole line, however long. An entry whose "//" (or
// the next entry's LOCUS line) comes before any ORIGIN line has no letters,
// and the next entry starts at its own LOCUS line; the letters of a last
// entry cut off before its "//" still count. Lines outside entries are skipped; nothing in the text
// is an error.
class GenBankEntryReader {
public:
    // With whole entries the letters are collected in a chunk that is handed
    // to this whenever it is full (with the number of the entry's letters
    // before it), keeping its last `overlap` letters for the next chunk;
    // returning false drops the rest of the entry's letters (chunkRefused()).
    using FullChunk = std::function<bool(std::string_view letters, std::size_t lettersBefore)>;

    // By default the letters are collected in `work`, which is cleared, and
    // which holds the last entry read, blank-filled behind its letters. With
    // whole entries `work` is left alone.
    GenBankEntryReader(io::BlockLineReader& lines, workspace::SequenceBuffer& work, bool wholeEntries,
                       std::size_t overlap = 0, FullChunk fullChunk = {});

    GenBankEntryReader(const GenBankEntryReader&) = delete;
    GenBankEntryReader& operator=(const GenBankEntryReader&) = delete;

    // Finds the next entry and reads its letters (after the entry before it
    // was finished: finishEntry()); false when the text ends before another
    // entry's ORIGIN line, "//" line or next LOCUS line.
    bool nextEntry();

    // The entry's LOCUS line, its first 80 characters at most.
    std::string_view locusLine() const { return {locus_.data(), locusLength_}; }

    // The entry's letters (with whole entries, those of its last chunk),
    // blank-filled behind; valid until the next nextEntry().
    std::string_view letters() const { return {cells_, filled_}; }

    // With whole entries: the entry's letters before letters(), else 0.
    std::size_t lettersBefore() const { return base_; }

    // With whole entries: whether the chunk handler refused a chunk of this entry.
    bool chunkRefused() const { return chunkRefused_; }

    // The most letters that letters() may hold.
    std::size_t capacity() const { return capacity_; }

    // Passes the rest of the entry, up to its "//". True when the entry was cut
    // short: letters past its 231 lines or its 14000 letters were left out.
    bool finishEntry();

    // Whether the entry is known to be cut short without reading on.
    bool cutSoFar() const { return lettersLeft_ || lettersDropped_; }

private:
    void collectLetters();
    int takeNumberedLines(int number);
    void keepLetters(std::string_view piece);
    void keepLettersOf(std::string_view line);
    void restoreBlanks();
    void fullChunk();
    bool keepLocusLine(std::string_view line);

    io::BlockLineReader& lines_;
    const bool whole_;
    const std::size_t overlap_;
    FullChunk fullChunk_;
    std::unique_ptr<char[]> ownCells_;
    char* cells_ = nullptr;
    std::size_t capacity_ = 0;
    std::array<char, io::BlockLineReader::maxLineLength> locus_{};
    std::size_t locusLength_ = 0;
    std::array<char, io::BlockLineReader::maxLineLength> pendingLocus_{};
    std::size_t pendingLocusLength_ = 0;
    bool nextLocusRead_ = false; // pendingLocus_ holds the next entry's LOCUS line, already read
    std::string_view line_;    // the last line read
    bool started_ = false;
    bool dataEnded_ = false;   // the text ended inside the entry
    bool lettersLeft_ = false; // letters after the line limit were left out
    std::size_t filled_ = 0;
    std::size_t dirty_ = 0;    // cells from filled_ up to here may hold stale bytes
    std::size_t base_ = 0;     // letters of the entry before cells_[0] (whole entries)
    bool lettersDropped_ = false;
    bool chunkRefused_ = false;
};

} // namespace genefiles
