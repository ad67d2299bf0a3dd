#pragma once

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "io/FileDescriptor.h"
#include "io/FileResult.h"

namespace io {

// An input opened by name for reading: a regular file, a FIFO, a device (a
// script may pass `<(zcat x.gz)`); only a directory is refused. The
// descriptor is blocking and closes with the object; `info` is its fstat.
struct OpenedInput {
    FileDescriptor fd;
    struct stat info {};
    bool cancelled = false; // the wait for a FIFO's writer was stopped: fd is open, nothing to read

    bool regular() const { return S_ISREG(info.st_mode); }
};

// Opens `path` for reading, the one way of the batch tool and the flat-file
// engine. Opening never waits: a FIFO without a writer yet is opened at once,
// and then waited on until its first data or hang-up (a read before would see
// its end), `keepWaiting` asked about every `askEvery` (and the open retried
// after a signal while it says true): false stops the wait, with `cancelled`.
// Failures give "Cannot read NAME: REASON", NAME being `name`.
FileResult<OpenedInput> openInput(const std::string& path, std::string_view name,
                                  const std::function<bool()>& keepWaiting,
                                  std::chrono::milliseconds askEvery = std::chrono::milliseconds(100));

} // namespace io
