#include "analysis/FlatFileRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "io/ByteSource.h"
#include "io/FileDescriptor.h"
#include "io/FileResult.h"

namespace analysis {

namespace {

using Clock = std::chrono::steady_clock;

// Results are handed from a worker to the writer in chunks of this size; a
// worker whose results must wait for earlier ones holds at most pendingLimit
// bytes of them before it waits too.
constexpr std::size_t chunkSize = 128 * 1024;
constexpr std::size_t pendingLimit = 512 * 1024;

// --- where a large file may be cut ---------------------------------------

// Bytes of a file by position, read with pread(2) through a window; -1 past
// the end (or where a read fails: the search itself reports that).
class FileWindow {
public:
    FileWindow(int fd, std::uint64_t size) : fd_(fd), size_(size), buffer_(64 * 1024) {}

    int at(std::uint64_t p, bool backward = false)
    {
        if (p >= size_) {
            return -1;
        }
        if (p < start_ || p >= end_) {
            load(backward ? (p + 1 > buffer_.size() ? p + 1 - buffer_.size() : 0) : p);
            if (p < start_ || p >= end_) {
                return -1;
            }
        }
        return static_cast<unsigned char>(buffer_[p - start_]);
    }

    // Whether the line at `p` begins with `prefix`.
    bool begins(std::uint64_t p, std::string_view prefix)
    {
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (at(p + i) != static_cast<unsigned char>(prefix[i])) {
                return false;
            }
        }
        return true;
    }

private:
    void load(std::uint64_t from)
    {
        start_ = end_ = from;
        ssize_t got = -1;
        do {
            got = ::pread(fd_, buffer_.data(), buffer_.size(), static_cast<off_t>(from));
        } while (got < 0 && errno == EINTR);
        if (got > 0) {
            end_ = from + static_cast<std::uint64_t>(got);
        }
    }

    int fd_;
    std::uint64_t size_;
    std::vector<char> buffer_;
    std::uint64_t start_ = 0;
    std::uint64_t end_ = 0;
};

bool isLineEnd(int c) { return c == '\r' || c == '\n'; }

// The lines that decide how the search reads on: where one of them stands
// last before a "//" line tells whether that "//" ends an entry.
enum class Marker { none, origin, locus, entryEnd };

Marker markerAt(FileWindow& file, std::uint64_t lineStart)
{
    if (file.begins(lineStart, "//")) {
        return Marker::entryEnd;
    }
    if (file.begins(lineStart, "ORIGIN")) {
        return Marker::origin;
    }
    if (file.begins(lineStart, "LOCUS       ")) {
        return Marker::locus;
    }
    return Marker::none;
}

// The start of the line after the one that holds `p` (or the end).
std::uint64_t nextLineStart(FileWindow& file, std::uint64_t p, std::uint64_t size)
{
    int c = 0;
    while ((c = file.at(p)) >= 0 && !isLineEnd(c)) {
        ++p;
    }
    if (c < 0) {
        return size;
    }
    return p + 1 + (c == '\r' && file.at(p + 1) == '\n');
}

// The last marker line before the line that starts at `lineStart`, looking
// back to the start of the file.
Marker markerBefore(FileWindow& file, std::uint64_t lineStart, std::uint64_t begin)
{
    for (std::uint64_t q = lineStart; q > begin;) {
        --q;
        const bool starts = q == begin || file.at(q - 1, true) == '\n' ||
                            (file.at(q - 1, true) == '\r' && file.at(q, true) != '\n');
        if (starts) {
            if (const Marker m = markerAt(file, q); m != Marker::none) {
                return m;
            }
        }
    }
    return Marker::none;
}

// The first place in [from, limit) where the file may be cut so that searching
// the two sides apart gives what searching it whole gives: the start of a
// LOCUS line right after a "//" line that ends an entry. That "//" ends one
// when the last marker line before it is an ORIGIN line (the entry's sequence
// then runs up to it, or its rest is skipped up to it), or when there is none
// at all; after a LOCUS line without ORIGIN, or after another "//" line, the
// search may still be looking for an ORIGIN line, so no cut is made there.
std::optional<std::uint64_t> findCut(int fd, std::uint64_t begin, std::uint64_t from, std::uint64_t limit,
                                     std::uint64_t size)
{
    FileWindow file(fd, size);
    std::uint64_t line = from;
    if (from > begin) {
        const int before = file.at(from - 1);
        if (before == '\r' && file.at(from) == '\n') {
            line = from + 1;
        } else if (before != '\n' && before != '\r') {
            line = nextLineStart(file, from, size);
        }
    }
    const std::uint64_t firstLine = line;
    std::optional<Marker> lastMarker;       // since firstLine; unknown before it
    std::optional<Marker> markerBeforeEnd;  // the last marker before the "//" line just passed
    bool afterEntryEnd = false;
    while (line < limit && line < size) {
        const Marker m = markerAt(file, line);
        if (afterEntryEnd && m == Marker::locus) {
            const Marker before = markerBeforeEnd ? *markerBeforeEnd : markerBefore(file, firstLine, begin);
            if (before == Marker::origin || before == Marker::none) {
                return line;
            }
        }
        afterEntryEnd = m == Marker::entryEnd;
        if (afterEntryEnd) {
            markerBeforeEnd = lastMarker;
        }
        if (m != Marker::none) {
            lastMarker = m;
        }
        line = nextLineStart(file, line, size);
    }
    return std::nullopt;
}

// --- the work ------------------------------------------------------------

// One piece of work: a whole input, or a part of a large uncompressed file.
struct Unit {
    std::size_t index = 0;             // its place in the run's order
    std::size_t input = 0;
    std::shared_ptr<genefiles::FileDescriptor> owner; // closes the file after its last part
    int fd = -1;
    bool part = false;                 // a byte range of a regular file (else the whole stream)
    bool lastPart = true;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::string openFailure;           // the input could not be opened: nothing to search

    // Shared with the writer, under the run's mutex.
    std::deque<std::string> chunks;
    std::size_t pending = 0;
    bool taken = false;
    bool finished = false;
    FlatFileSearchReport report;
    std::string failure;
    std::atomic<std::uint64_t> consumed{0};
};

class Run {
public:
    Run(std::span<const FlatFileInput> inputs, std::string_view pattern, std::ostream& out,
        const FlatFileRunOptions& options)
        : inputs_(inputs), pattern_(pattern), out_(out), options_(options)
    {
        workers_ = options.workers != 0 ? options.workers : onlineProcessors();
        window_ = workers_ + 2;
        report_.entriesCut.assign(inputs.size(), 0);
        total_ = options.totalBytes;
    }

    FlatFileRunReport run()
    {
        const unsigned threads = workers_;
        std::vector<std::thread> pool;
        pool.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            pool.emplace_back([this] { work(); });
        }
        write();
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        workAvailable_.notify_all();
        roomAvailable_.notify_all();
        for (std::thread& t : pool) {
            t.join();
        }
        return std::move(report_);
    }

private:
    // --- planning, on the writing thread ---

    // Adds the units of the next input; false when there is none left.
    bool planNext()
    {
        if (nextInput_ >= inputs_.size()) {
            return false;
        }
        const std::size_t index = nextInput_++;
        const FlatFileInput& input = inputs_[index];
        auto unit = std::make_unique<Unit>();
        unit->input = index;
        int fd = input.fd;
        std::shared_ptr<genefiles::FileDescriptor> owner;
        if (!input.path.empty()) {
            do {
                fd = ::open(input.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
            } while (fd < 0 && errno == EINTR);
            if (fd < 0) {
                unit->openFailure = genefiles::cannotReadMessage(input.name, errno);
                addUnit(std::move(unit));
                return true;
            }
            owner = std::make_shared<genefiles::FileDescriptor>(fd);
        }
        struct stat st {};
        const bool known = ::fstat(fd, &st) == 0;
        if (known && S_ISDIR(st.st_mode)) {
            unit->openFailure = genefiles::cannotReadMessage(input.name, EISDIR);
            addUnit(std::move(unit));
            return true;
        }
        unit->owner = owner;
        unit->fd = fd;
        if (known && S_ISREG(st.st_mode)) {
            const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
            const off_t offset = ::lseek(fd, 0, SEEK_CUR);
            const std::uint64_t begin = offset > 0 ? static_cast<std::uint64_t>(offset) : 0;
            if (options_.totalBytes == 0) {
                total_ += size > begin ? size - begin : 0;
            }
            if (size > begin && size - begin > options_.partSize && !compressedAt(fd, begin)) {
                planParts(std::move(unit), begin, size);
                return true;
            }
        }
        addUnit(std::move(unit));
        return true;
    }

    static bool compressedAt(int fd, std::uint64_t at)
    {
        char magic[2] = {};
        return ::pread(fd, magic, 2, static_cast<off_t>(at)) == 2 &&
               genefiles::looksCompressed(std::string_view(magic, 2));
    }

    void planParts(std::unique_ptr<Unit> first, std::uint64_t begin, std::uint64_t size)
    {
        const std::uint64_t step = std::max<std::uint64_t>(options_.partSize, 1);
        std::vector<std::uint64_t> cuts{begin};
        for (std::uint64_t from = begin + step; from < size; from += step) {
            if (const auto cut = findCut(first->fd, begin, from, std::min(from + step, size), size);
                cut && *cut > cuts.back()) {
                cuts.push_back(*cut);
            }
        }
        cuts.push_back(size);
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            auto unit = std::make_unique<Unit>();
            unit->input = first->input;
            unit->owner = first->owner;
            unit->fd = first->fd;
            unit->part = true;
            unit->begin = cuts[i];
            unit->end = cuts[i + 1];
            unit->lastPart = i + 2 == cuts.size();
            addUnit(std::move(unit));
        }
    }

    void addUnit(std::unique_ptr<Unit> unit)
    {
        std::lock_guard lock(mutex_);
        unit->index = units_.size();
        units_.push_back(std::move(unit));
        workAvailable_.notify_one();
    }

    // --- the workers ---

    void work()
    {
        for (;;) {
            Unit* unit = nullptr;
            {
                std::unique_lock lock(mutex_);
                // Only units close behind the one being written are taken, so
                // that few results wait in memory for their turn.
                workAvailable_.wait(lock, [&] {
                    return closing_ || stop_ || (nextTaken_ < units_.size() && nextTaken_ < head_ + window_);
                });
                if (closing_ || stop_) {
                    return;
                }
                unit = units_[nextTaken_].get();
                ++nextTaken_;
                unit->taken = true;
            }
            search(*unit);
        }
    }

    void search(Unit& unit)
    {
        std::string local;
        const std::size_t index = unit.index;
        const auto handOver = [&](bool last) {
            std::unique_lock lock(mutex_);
            if (!local.empty()) {
                unit.pending += local.size();
                unit.chunks.push_back(std::move(local));
                local.clear();
                local.reserve(chunkSize + 4096);
            }
            if (last) {
                unit.finished = true;
            }
            chunkReady_.notify_one();
            if (!last) {
                roomAvailable_.wait(lock, [&] { return stop_ || closing_ || index == head_ || unit.pending < pendingLimit; });
            }
            return !stop_;
        };
        if (!unit.openFailure.empty()) {
            unit.failure = unit.openFailure;
            unit.report.end = FlatFileSearchEnd::readFailed;
            handOver(true);
            return;
        }
        local.reserve(chunkSize + 4096);
        FlatFileSearchOptions options;
        options.wholeEntries = options_.wholeEntries;
        options.progressInterval = 1;
        options.progress = [&](std::uint64_t done, std::uint64_t) {
            unit.consumed.store(done, std::memory_order_relaxed);
            return !stop_.load(std::memory_order_relaxed);
        };
        const FlatFileMatchVisitor visit = [&](std::string_view locus, std::span<const int> positions) {
            appendFlatFileMatches(local, locus, positions);
            return local.size() < chunkSize || handOver(false);
        };
        std::unique_ptr<genefiles::ByteSource> source = unit.part
                                                            ? genefiles::fileRangeSource(unit.fd, unit.begin, unit.end)
                                                            : genefiles::openByteSource(unit.fd);
        FlatFileSearchReport report = scanFlatFile(*source, pattern_, visit, options);
        unit.consumed.store(source->bytesConsumed(), std::memory_order_relaxed);
        if (report.end == FlatFileSearchEnd::readFailed) {
            unit.failure = flatFileReadMessage(inputs_[unit.input].name, report);
        }
        unit.report = report;
        unit.owner.reset(); // the last part closes the file
        handOver(true);
    }

    // --- writing, in order, on the calling thread ---

    void write()
    {
        Clock::time_point lastProgress = Clock::now();
        std::uint64_t doneBefore = 0; // consumed by the units already written
        std::size_t skipInput = inputs_.size(); // a Ctrl-Z ended this input: its later parts are dropped
        for (;;) {
            while (unitsAhead() < window_ && planNext()) {
            }
            std::unique_lock lock(mutex_);
            if (head_ == units_.size()) {
                return; // everything planned is written, and nothing is left to plan
            }
            Unit& unit = *units_[head_];
            chunkReady_.wait_for(lock, options_.progressEvery,
                                 [&] { return !unit.chunks.empty() || unit.finished; });
            std::deque<std::string> ready;
            ready.swap(unit.chunks);
            unit.pending = 0;
            const bool finished = unit.finished;
            lock.unlock();
            roomAvailable_.notify_all();

            const bool dropped = unit.input == skipInput;
            for (const std::string& chunk : ready) {
                if (!dropped && !out_.write(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
                    return fail(FlatFileSearchEnd::outputFailed, {});
                }
            }
            if (finished) {
                lock.lock();
                ++head_;
                lock.unlock();
                roomAvailable_.notify_all();
                workAvailable_.notify_all();
                doneBefore += unit.consumed.load(std::memory_order_relaxed);
                if (!dropped) {
                    if (unit.report.end != FlatFileSearchEnd::completed) {
                        return fail(unit.report.end, unit.failure);
                    }
                    ++report_.parts;
                    report_.entriesSearched += unit.report.entriesSearched;
                    report_.matches += unit.report.matches;
                    report_.entriesCut[unit.input] += unit.report.entriesCut;
                    if (unit.part && !unit.lastPart && unit.report.endMarkFound) {
                        skipInput = unit.input; // the text of this file ended at a Ctrl-Z
                    }
                }
                report_.bytesConsumed = doneBefore;
                units_[head_ - 1].reset(); // its output is written: let it go
            }
            const Clock::time_point now = Clock::now();
            if (options_.progress && now - lastProgress >= options_.progressEvery) {
                lastProgress = now;
                std::uint64_t inFlight = 0;
                lock.lock();
                for (std::size_t i = head_; i < units_.size(); ++i) {
                    inFlight += units_[i]->consumed.load(std::memory_order_relaxed);
                }
                lock.unlock();
                if (!options_.progress(doneBefore + inFlight, total_)) {
                    return fail(FlatFileSearchEnd::cancelled, {});
                }
            }
        }
    }

    std::size_t unitsAhead()
    {
        std::lock_guard lock(mutex_);
        return units_.size() - head_;
    }

    void fail(FlatFileSearchEnd end, std::string failure)
    {
        report_.end = end;
        report_.failure = std::move(failure);
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        workAvailable_.notify_all();
        roomAvailable_.notify_all();
    }

    std::span<const FlatFileInput> inputs_;
    std::string_view pattern_;
    std::ostream& out_;
    const FlatFileRunOptions& options_;
    unsigned workers_ = 1;
    std::size_t window_ = 3;
    std::uint64_t total_ = 0;
    std::size_t nextInput_ = 0;
    FlatFileRunReport report_;

    std::mutex mutex_;
    std::condition_variable workAvailable_; // a unit to take, or the end
    std::condition_variable chunkReady_;    // results or a finished unit for the writer
    std::condition_variable roomAvailable_; // a waiting worker may go on
    std::deque<std::unique_ptr<Unit>> units_; // written ones are null; indexes stay
    std::size_t nextTaken_ = 0;
    std::size_t head_ = 0;                    // the unit being written
    std::atomic<bool> stop_{false};
    bool closing_ = false;
};

} // namespace

unsigned onlineProcessors()
{
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1u;
}

FlatFileRunReport searchFlatFiles(std::span<const FlatFileInput> inputs, std::string_view pattern, std::ostream& out,
                                  const FlatFileRunOptions& options)
{
    Run run(inputs, pattern, out, options);
    return run.run();
}

} // namespace analysis
