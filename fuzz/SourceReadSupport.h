// What the fuzz targets of the byte sources read: a source to its end, in
// reads of a given size, within 64 MiB (beyond it the target fails).
#pragma once

#include <cstddef>

#include "FuzzSupport.h"
#include "io/ByteSource.h"
#include "tests/support/SourceReads.h"

namespace fuzz {

inline testsupport::SourceRead readWholeSource(io::ByteSource& source, std::size_t readSize)
{
    testsupport::SourceRead all = testsupport::readWholeSource(source, readSize, std::size_t{64} << 20);
    FUZZ_REQUIRE(!all.overLimit);
    return all;
}

} // namespace fuzz
