#pragma once

#include <string>

namespace io {

// Where the program's temporary files go: $TMPDIR, or /tmp. It reads the
// environment: call it before any thread starts that may want the answer.
std::string temporaryDirectory();

// An unnamed temporary file in `directory`, open for reading and writing and
// closed on exec (O_TMPFILE, or a file made and unlinked at once where that is
// not supported), or -1 when none can be made.
int anonymousTemporaryFile(const std::string& directory);

// The same in temporaryDirectory().
inline int anonymousTemporaryFile()
{
    return anonymousTemporaryFile(temporaryDirectory());
}

} // namespace io
