#pragma once

#include <string>

#include "workspace/SequenceBuffer.h"

namespace testsupport {

// A buffer holding `bases` from position 1 (blank after them).
inline workspace::SequenceBuffer gene(const std::string& bases)
{
    workspace::SequenceBuffer b;
    b.assign(bases);
    return b;
}

} // namespace testsupport
