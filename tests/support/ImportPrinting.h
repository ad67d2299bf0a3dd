/*
 * Lets GoogleTest print a sequence import's counters in readable form; it is found by
 * argument-dependent lookup, so it has to stay in the same namespace as SequenceImport.
 */
#pragma once

#include <ostream>

#include "genefiles/SequenceImport.h"
#include "genefiles/SequenceLetters.h"

namespace genefiles {

// Shows a read's report in test failures as its fields, not as raw bytes.
inline void PrintTo(const SequenceImport& r, std::ostream* out)
{
    *out << "{stored " << r.stored << (r.truncated ? ", truncated" : "") << ", skipped " << r.skippedLetters << " (";
    // Index 0 stands for the letter a, so a count of 2 at index 4 prints as "2e".
    for (std::size_t i = 0; i < r.skippedByLetter.size(); ++i) {
        if (r.skippedByLetter[i] > 0) {
            *out << r.skippedByLetter[i] << static_cast<char>('a' + i) << ' ';
        }
    }
    *out << "), kept (";
    // This index runs in step with ambiguityLetters, so both must keep the same order.
    for (std::size_t i = 0; i < r.keptAmbiguity.size(); ++i) {
        if (r.keptAmbiguity[i] > 0) {
            *out << r.keptAmbiguity[i] << ambiguityLetters[i] << ' ';
        }
    }
    *out << "), further records " << r.furtherRecords << " kind " << static_cast<int>(r.recordKind)
         << ", after a Ctrl-Z " << r.bytesAfterEndMark << "}";
}

} // namespace genefiles
