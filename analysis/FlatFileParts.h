#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "io/ByteSource.h"

namespace analysis {

// The cutter of a large uncompressed flat file into parts that the flat-file
// search can take on at once. The file from `begin` is seen as windows of
// `step` bytes; a part starts at the first cut in its window (the first part
// at `begin`) and runs up to the first cut in a later window, or to the end.
// A window without a cut gives no part of its own: the part before runs on
// through it. Each part finds its own ends, so the file is looked at only near
// the cuts and never read in full before the search.
class WindowCuts;

// For a reader that begins a record at every line of a kind (a FASTA header,
// a LOCUS line), in place of the entry cuts below: such a line starts a part.
// The bytes it may begin with, how many of its first bytes tell (at most 16),
// and whether they are one.
struct RecordStartLines {
    char firsts[3];
    std::size_t keyLength;
    bool (*isStart)(std::string_view lineStart);
};

struct PartPlan {
    int fd = -1;
    std::uint64_t begin = 0; // where the file's text begins (the offset of a descriptor handed over)
    std::uint64_t size = 0;
    std::uint64_t step = 1;
    std::uint64_t window = 0; // the part's window: [begin + window * step, + step)
    // What the parts of one file have learnt of its windows, shared by them so
    // that each window is looked through once; none: each part looks itself.
    std::shared_ptr<WindowCuts> cuts;
    // Where parts start: none, where findEntryCut cuts; else at the first such line.
    const RecordStartLines* recordStarts = nullptr;
};

// What is known of the windows of one file, filled in by whichever part looks
// at a window first (the part that starts there, or the one before it running
// on into it): the window's cut, or that it has none and the last of the
// lines that decide a cut (LOCUS, ORIGIN, "//") that starts in it.
class WindowCuts {
public:
    explicit WindowCuts(std::uint64_t windows) : windows_(windows) {}

    struct Window {
        bool known = false;
        std::optional<std::uint64_t> cut;
        std::uint8_t lastMarker = 0; // without a cut: a genefiles::GenBankLine, other when none starts in it
    };
    Window get(std::uint64_t window) const
    {
        const std::lock_guard lock(mutex_);
        return window < windows_.size() ? windows_[window] : Window{};
    }
    void set(std::uint64_t window, const Window& known)
    {
        const std::lock_guard lock(mutex_);
        if (window < windows_.size()) {
            windows_[window] = known;
        }
    }

private:
    mutable std::mutex mutex_;
    std::vector<Window> windows_;
};

// The first place in [from, limit) where the file may be cut so that searching
// the two sides apart gives what searching it whole gives: the start of a
// LOCUS line right after a "//" line that ends an entry. That "//" ends one
// when the last marker line before it is an ORIGIN line (the entry's sequence
// then runs up to it, or its rest is skipped up to it), or when there is none
// at all; after a LOCUS line without ORIGIN, or after another "//" line, the
// search may still be looking for an ORIGIN line, so no cut is made there.
// The lines are those of the flat-file search (genefiles::LocusRule::columns).
// Once `stop` is set the file reads as ended.
std::optional<std::uint64_t> findEntryCut(int fd, std::uint64_t begin, std::uint64_t from, std::uint64_t limit,
                                          std::uint64_t size, const std::atomic<bool>& stop);

// The memory a part's searches for cuts may borrow (see partStart and
// partSource): with less, each search allocates its own.
inline constexpr std::size_t cutSearchBufferSize = 256 * 1024;

// Where the part of `plan` starts, or none when its window has no cut
// (findEntryCut over the window, or what plan.cuts knows of it). `buffer`:
// memory the search may use (see cutSearchBufferSize), the caller's.
std::optional<std::uint64_t> partStart(const PartPlan& plan, const std::atomic<bool>& stop,
                                       std::span<char> buffer = {});

// The bytes of the part of `plan` that starts at `start`: read with pread(2)
// up to the start of the next window, and there, once it is known where the
// next part starts, on to that cut, or through the window when it has none.
// `stop`, and `buffer` (as for partStart), must outlive the source.
std::unique_ptr<io::ByteSource> partSource(const PartPlan& plan, std::uint64_t start, const std::atomic<bool>& stop,
                                           std::span<char> buffer = {});

} // namespace analysis
