#pragma once

// Plain models of the system's reading rules, written for clarity and not for
// speed, which the tests and the fuzz targets hold the real readers against.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// The lines of a text as every reader of the system takes them: a line ends at
// CR, LF or CR LF, only its first 80 characters count, the text ends at the
// first Ctrl-Z, and a text ending right after a line end has no further line.
// Deliberately simple: one pass, no blocks, no buffers of fixed size.
// `keep` other than 80 keeps that many characters of each line instead
// (wholeLines: all of them, as where bases are read).
inline constexpr std::size_t wholeLines = std::string_view::npos;

inline std::vector<std::string> referenceLines(std::string_view text, std::size_t keep = 80)
{
    std::vector<std::string> lines;
    const std::size_t stop = std::min(text.find('\x1a'), text.size());
    std::size_t i = 0;
    while (i < stop) {
        std::size_t end = i;
        while (end < stop && text[end] != '\r' && text[end] != '\n') {
            ++end;
        }
        lines.emplace_back(text.substr(i, std::min<std::size_t>(end - i, keep)));
        if (end < stop && text[end] == '\r' && end + 1 < stop && text[end + 1] == '\n') {
            ++end;
        }
        i = end + 1;
    }
    return lines;
}

// a, c, g, t and u in either case, lower-cased; everything else is no letter (0).
inline char referenceLetter(char c)
{
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    switch (lower) {
    case 'a':
    case 'c':
    case 'g':
    case 't':
    case 'u':
        return lower;
    default:
        return 0;
    }
}

// What a gene keeps: the sequence letters and the IUPAC ambiguity letters
// (b d h k m n r s v w y) in either case, lower-cased; else 0.
inline char referenceGeneLetter(char c)
{
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (referenceLetter(lower) != 0) {
        return lower;
    }
    switch (lower) {
    case 'b': case 'd': case 'h': case 'k': case 'm': case 'n':
    case 'r': case 's': case 'v': case 'w': case 'y':
        return lower;
    default:
        return 0;
    }
}

// The gene letters of lines[first..], in order, unlimited.
inline std::string referenceGeneLetters(const std::vector<std::string>& lines, std::size_t first = 0)
{
    std::string letters;
    for (std::size_t i = first; i < lines.size(); ++i) {
        for (const char c : lines[i]) {
            if (const char letter = referenceGeneLetter(c)) {
                letters.push_back(letter);
            }
        }
    }
    return letters;
}

// The sequence letters of lines[first..], in order, unlimited.
inline std::string referenceLetters(const std::vector<std::string>& lines, std::size_t first = 0)
{
    std::string letters;
    for (std::size_t i = first; i < lines.size(); ++i) {
        for (const char c : lines[i]) {
            if (const char letter = referenceLetter(c)) {
                letters.push_back(letter);
            }
        }
    }
    return letters;
}
} // namespace testsupport
