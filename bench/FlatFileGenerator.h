#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

namespace bench {

struct FlatFileShape {
    std::uint64_t targetBytes = 64u << 20;  // stops after the first entry that reaches it
    std::uint32_t seed = 1;
    std::string_view lineEnd = "\n";        // "\n" as NCBI ships them, "\r\n" as Helixbench writes, or "\r"
    int minBases = 300;                     // entry lengths, uniform in [minBases, maxBases]
    int maxBases = 13860;                   // 231 lines of 60: every base of every entry is searched
};

// Writes a multi-entry GenBank flat file: a release header, then entries with
// LOCUS, DEFINITION, ACCESSION, VERSION, KEYWORDS, SOURCE, REFERENCE, FEATURES
// (source, gene and CDS with qualifiers and wrapped translations), ORIGIN,
// numbered sequence lines of 60 bases in groups of 10, and "//". The same shape
// and seed always give the same bytes. Returns the number of bytes written.
std::uint64_t writeFlatFile(std::ostream& out, const FlatFileShape& shape);

} // namespace bench
