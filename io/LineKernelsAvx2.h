#pragma once

// The AVX2 loops of the block line reader, built in a file of their own with
// AVX2 code generation. Call them only when util::avx2Available() (util/SimdPaths.h)
// says the processor has AVX2. This header includes nothing that the AVX2 file
// could compile into shared inline code.

#include <cstddef>

namespace io {

// How takeSequenceLineBytes reads the bytes of sequence lines: CR and LF end
// a line and are never kept; every other byte is kept, A to Z lower-cased,
// NUL too. With `numbered` (a GenBank entry's lines) blanks, tabs, VT, FF and
// the digits are no part of what is kept. Without it a blank, tab, VT or FF is
// kept as a blank, but those that end a line are left out. A line that holds a
// Ctrl-Z or one of the two stop bytes is left to the caller (a header, a
// comment, the end of an entry).
struct SequenceLineRule {
    bool numbered = false;
    char stops[2] = {'\x1A', '\x1A'};
};

} // namespace io

namespace io::avx2 {

// Bytes a line must leave before `end` for takeNumberedLetterLines to look at
// it; its loads (and those of skipLinesWithoutPrefix) may read up to 19 bytes
// past `end`, which the caller's buffer must keep readable.
constexpr std::ptrdiff_t numberedLineRoom = 97;
constexpr std::size_t loadOverrun = 19;

// Passes the whole lines in [p, end) that do not begin with the `length`
// characters of `prefix` (length >= 2): looks, 64 bytes at a time, for the
// prefix's first two characters right after a CR or an LF and compares the
// rest there. `p` must be a line start. Returns the start of the first line
// that begins with `prefix`, or the start of a line at or before the first
// byte not looked at: near the end of the range, or a window that holds a
// Ctrl-Z. Returns `p` itself when it is a Ctrl-Z or begins with `prefix`.
const char* skipLinesWithoutPrefix(const char* p, const char* end, const char* prefix, std::size_t length);

// A prefix of skipLinesWithoutPrefixes: `length` characters, two at least.
struct LinePrefix {
    const char* text;
    std::size_t length;
};

// The same for lines that begin with none of three prefixes: stops before a
// line that begins with any of them.
const char* skipLinesWithoutPrefixes(const char* p, const char* end, const LinePrefix (&prefixes)[3]);

// Takes up to maxLines consecutive lines from `p` of the numbered shape: a
// position number in the first ten characters and six groups of ten letters
// (a c g t u or an IUPAC ambiguity letter b d h k m n r s v w y, in either
// case), each group after one blank (75 characters, then
// a CR or an LF; a line beginning "//" never counts). Stores their 60 letters
// each, lower-cased, from `out` on; each line's stores reach 6 bytes past its
// 60 letters. Returns the number of lines taken and moves `p` past them and
// their line ends (CR, LF or CR LF).
std::size_t takeNumberedLetterLines(const char*& p, const char* end, char* out, std::size_t maxLines);

// takeSequenceLineBytesPortable (LineKernels.h) 32 bytes at a time; loads
// stay before `end`, stores reach 32 bytes past the bytes stored.
std::size_t takeSequenceLineBytes(const char*& p, const char* end, char* out, std::size_t room,
                                  const SequenceLineRule& rule);

} // namespace io::avx2
