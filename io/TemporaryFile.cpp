/*
 * Picks the directory for temporary files and opens a nameless one there, which the system frees
 * once its last descriptor is closed.
 */
#include "io/TemporaryFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace io {

std::string temporaryDirectory()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

int anonymousTemporaryFile(const std::string& directory)
{
#ifdef O_TMPFILE
    const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
#endif
    // Also reached when open refuses O_TMPFILE at run time.
    std::string name = directory + "/helixbench-temporary.XXXXXX";
    const int made = ::mkostemp(name.data(), O_CLOEXEC);
    if (made >= 0) {
        ::unlink(name.c_str());
    }
    return made;
}

} // namespace io
