#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/EnzymeTable.h"
#include "workspace/FixedText.h"
#include "workspace/SequenceBuffer.h"

namespace analysis {

// The longest pattern the prompt can give.
inline constexpr std::size_t maxPatternLength = 128;

// A search pattern, held in place.
using SearchPattern = workspace::FixedText<maxPatternLength>;

// The pattern to search for, taken from the text confirmed in the prompt:
// leading blanks dropped, then the text up to, not including, its next blank
// (the whole rest when it has none), cut to maxPatternLength characters and
// lower-cased A..Z only (the genes hold lower-case bases, so a capital could
// never be found). Other characters stay as they are. A text that is empty or
// all blanks (the untouched prompt) gives the empty pattern.
SearchPattern searchPattern(std::string_view confirmedText);

// Appends to `positions` every 1-based start position j (1 <= j <= bases.size())
// at which `pattern` stands in `bases`, in ascending order, overlaps included.
// Comparison is exact and case-sensitive. The empty pattern stands at every
// position; a pattern that would run past the end is not found there (the
// positions after the sequence are blanks, and a blank in the pattern never
// matches). `positions` is cleared first; once its capacity holds
// bases.size() + 1 entries, no call allocates.
void findMatches(std::string_view bases, std::string_view pattern, std::vector<int>& positions);

// As findMatches, with the pattern's letters compared by the IUPAC table of the
// restriction map (iupacPasses): r stands for a or g, n for any character, and
// so on; any other character of the pattern passes only itself. With
// NonBases::PassNoLetter a character of `bases` that is no base (n, another
// ambiguity letter, a gap) passes no IUPAC letter of the pattern.
void findIupacMatches(std::string_view bases, std::string_view pattern, std::vector<int>& positions,
                      NonBases nonBases = NonBases::AsInGene);

// An IUPAC pattern made ready once for findIupacMatches's comparison: the
// table of which pattern letters each byte passes is built here, not for
// every text searched.
class IupacPattern {
public:
    explicit IupacPattern(std::string_view pattern, NonBases nonBases = NonBases::AsInGene);

    // As findIupacMatches(bases, pattern, positions, nonBases).
    void find(std::string_view bases, std::vector<int>& positions) const;

private:
    std::string pattern_;
    NonBases nonBases_;
    std::vector<std::uint64_t> passes_; // 256 entries for a pattern of 1 to 64 letters, else none
    // The longest run of letters that each pass one byte only (gaatt of
    // gaattn), when it is long enough to look for first: those bytes, and
    // where the run starts in the pattern.
    std::string exactRun_;
    std::size_t exactRunAt_ = 0;
};

// The pattern of the other strand: reversed, each base and IUPAC letter
// replaced by its complement (a-t, c-g, r-y, k-m, b-v, d-h; s, w and n stay; u
// gives a). Any other character stays as it is. With `rna` (the strand of a
// record that holds u) a gives u instead of t.
std::string reverseComplement(std::string_view pattern, bool rna = false);

// The same over a gene: `bases` is the buffer's sequence (position 1 up to the
// first blank, or all 14000 positions when it has none).
void listMatches(const workspace::SequenceBuffer& buffer, std::string_view pattern, std::vector<int>& positions);

// As above, returning a new list.
std::vector<int> listMatches(const workspace::SequenceBuffer& buffer, std::string_view pattern);

// The sequence bases of a buffer: position 1 up to the first blank.
std::string_view bufferSequence(const workspace::SequenceBuffer& buffer);

// The sequence-search result file: one line per position, in decimal, each
// ending in CR LF, nothing else; no position writes nothing. The caller checks
// the stream's state.
void writeSequenceSearchResult(std::ostream& out, std::span<const int> positions);

} // namespace analysis
