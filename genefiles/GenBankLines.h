#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace genefiles {

// The lines that give a GenBank text its shape: the LOCUS line that opens an
// entry, the ORIGIN line after which its bases stand, and the "//" line that
// closes it. Every reader of GenBank text tells them apart here; a line is
// looked at without its line end.
enum class GenBankLine : std::uint8_t { other, locus, origin, entryEnd };

// Which lines open an entry. The readers differ in this by design:
enum class LocusRule : std::uint8_t {
    // "LOCUS" and seven blanks, the name in column 13 as a release file writes
    // it: the flat-file search and the cutter of a file into parts, which must
    // agree on every line so that the parts search as the whole file does.
    columns,
    // "LOCUS" as a word: alone, or followed by a space or a tab (the tables of
    // the batch tool, which read what other tools write).
    keyword,
    // Any line beginning "LOCUS" (Add a Gene, and the count of the further
    // records of a text handed in).
    prefix,
};

// As arrays, for the line reader's fixed-length prefix loops.
inline constexpr char locusKeyword[] = "LOCUS";
inline constexpr char locusColumns[] = "LOCUS       ";
inline constexpr char originKeyword[] = "ORIGIN";
inline constexpr char entryEndMark[] = "//";

// The most characters at a line's beginning that classifyGenBankLine looks at
// (a reader with random access needs no more of the line).
inline constexpr std::size_t genBankLineKeyLength = sizeof locusColumns - 1;

constexpr bool isBlankCharacter(char c)
{
    return c == ' ' || c == '\t';
}

constexpr bool isLocusLine(std::string_view line, LocusRule rule)
{
    switch (rule) {
    case LocusRule::columns: return line.starts_with(locusColumns);
    case LocusRule::keyword:
        return line.starts_with(locusKeyword) &&
               (line.size() == sizeof locusKeyword - 1 || isBlankCharacter(line[sizeof locusKeyword - 1]));
    case LocusRule::prefix: break;
    }
    return line.starts_with(locusKeyword);
}

constexpr bool isOriginLine(std::string_view line)
{
    return line.starts_with(originKeyword);
}

constexpr bool isEntryEnd(std::string_view line)
{
    return line.starts_with(entryEndMark);
}

// A header line's value: columns 13 to 79 (at most 67 characters).
constexpr std::string_view headerValue(std::string_view line)
{
    return line.size() > 12 ? line.substr(12, 67) : std::string_view{};
}

// The value of a BASE COUNT line: this program writes it after a
// 15-character keyword, so a line of that form is read from column 16; any
// other (NCBI's) from column 13.
constexpr std::string_view baseCountValue(std::string_view line)
{
    for (std::size_t i = 10; i < 15 && i < line.size(); ++i) {
        if (line[i] != ' ') {
            return headerValue(line);
        }
    }
    return line.size() > 15 ? line.substr(15, 64) : std::string_view{};
}

static_assert(headerValue("DEFINITION  a gene") == "a gene" && headerValue("SOURCE") == "");
static_assert(baseCountValue("BASE COUNT        3 a") == "   3 a" && baseCountValue("BASE COUNT  1234 a") == "1234 a");

// What `line` is, by the LOCUS rule given. "//" is tested first, then ORIGIN,
// then LOCUS (no line can be two of them).
constexpr GenBankLine classifyGenBankLine(std::string_view line, LocusRule rule)
{
    if (isEntryEnd(line)) {
        return GenBankLine::entryEnd;
    }
    if (isOriginLine(line)) {
        return GenBankLine::origin;
    }
    return isLocusLine(line, rule) ? GenBankLine::locus : GenBankLine::other;
}

} // namespace genefiles
