#pragma once

#include <ostream>

#include "genefiles/SequenceImport.h"

namespace genefiles {

// Shows a read's report in test failures as its fields, not as raw bytes.
inline void PrintTo(const SequenceImport& r, std::ostream* out)
{
    *out << "{stored " << r.stored << (r.truncated ? ", truncated" : "") << ", skipped " << r.skippedLetters
         << " kinds " << r.skippedKinds << ", further records " << r.furtherRecords << " kind "
         << static_cast<int>(r.recordKind) << "}";
}

} // namespace genefiles
