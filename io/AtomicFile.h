#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace io {

enum class WriteOutcome { Written, Cancelled, Failed };

// What writeFileAtomically did. `error` holds the message for the user when
// the outcome is Failed ("Cannot write /home/ana/out.txt: No space left on device").
struct WriteResult {
    WriteOutcome outcome = WriteOutcome::Failed;
    std::string error;

    bool written() const { return outcome == WriteOutcome::Written; }
    bool cancelled() const { return outcome == WriteOutcome::Cancelled; }
    bool failed() const { return outcome == WriteOutcome::Failed; }
};

// Replaces the file `path` with what `produce` writes, or leaves it exactly as
// it was. The new text goes to a uniquely named temporary file in the same
// directory (".NAME.helixbench-XXXXXX", mode 0600 and locked with flock until
// it has been renamed into place), is flushed and synced, and is renamed over
// the target only when every byte was written. Temporaries of the same name
// that an earlier save left behind when it was killed (this user's, not
// locked by a running save) are removed first. Where the file system does not
// support flock (ENOLCK, ENOSYS, EOPNOTSUPP) the save goes on unlocked, and a
// temporary of the same name counts as left behind only once it was last
// written more than seven days ago. The result keeps the old
// file's permission bits; a new file gets 0666 & ~umask. A symbolic link is
// followed: the file it points to is replaced and the link stays. A target
// that exists but is not a regular file (a directory, a device, a FIFO) is
// refused without being opened, and so is a file the user may not write.
// `produce` returns false to cancel: the temporary is removed, the outcome is
// Cancelled; a stop signal (StopSignal.h) during the write gives Cancelled
// too. On every failure no temporary file is left behind. When the directory
// refuses the new file the message says so and names the directory. Should
// `produce` throw, the temporary is removed and the exception passes on.
// How a recorded stop signal bears on a write: it cancels it (a result being
// written when the user stops the program), or the write goes on (the rescue
// of unsaved genes, made because the program was stopped).
enum class OnStopSignal { Cancel, WriteOn };

WriteResult writeFileAtomically(const std::string& path, const std::function<bool(std::ostream&)>& produce,
                                OnStopSignal onStop = OnStopSignal::Cancel);

// Test seam, process-wide: with a value, every file written by
// writeFileAtomically fails with ENOSPC once that many bytes of it have been
// written (the bytes before it do reach the temporary file). std::nullopt
// switches the seam off.
void setWriteFailureAfterBytes(std::optional<std::size_t> bytes);

// Test seam, process-wide: with a value, every flock of writeFileAtomically
// fails with that errno (ENOLCK: a file system without locks). std::nullopt
// switches the seam off.
void setLockFailureForTesting(std::optional<int> errorNumber);

} // namespace io
