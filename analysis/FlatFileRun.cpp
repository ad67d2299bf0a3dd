#include "analysis/FlatFileRun.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "analysis/FlatFileParts.h"
#include "io/ByteSource.h"
#include "io/FileDescriptor.h"
#include "io/FileResult.h"

namespace analysis {

namespace {

using Clock = std::chrono::steady_clock;

// Results are handed from a worker to the writer in chunks of this size. A
// piece of work holds at most pendingLimit bytes of them in memory: beyond
// that, one whose results must wait for earlier ones goes on into a temporary
// file of its own (unlinked at once), and the one being written waits for the
// writer, so memory stays bounded and no worker idles behind another's results.
// With many threads each gets less of both, and reads in smaller blocks, so
// that the memory of a run stays within 64 MB and about 1 MB per thread.
struct ThreadBudget {
    std::size_t chunkSize = 128 * 1024;
    std::size_t pendingLimit = 512 * 1024;
    std::size_t blockSize = 1u << 20;
};

constexpr unsigned fullBudgetThreads = 32;
constexpr ThreadBudget fullBudget{};
constexpr ThreadBudget smallBudget{64 * 1024, 192 * 1024, 256 * 1024};
constexpr std::size_t spillReadSize = 256 * 1024;

// An anonymous temporary file in $TMPDIR (or /tmp), or -1.
int anonymousTemporary()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
#ifdef O_TMPFILE
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
#endif
    std::string name = dir + "/helixbench-results.XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) {
        ::unlink(name.c_str());
    }
    return named;
}

bool writeAll(int fd, const std::string& text, std::uint64_t at)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Results of a piece of work in order: text in memory, or a range of its temporary file.
struct ResultPiece {
    std::string text;
    std::uint64_t spillFrom = 0;
    std::uint64_t spillTo = 0; // > spillFrom: the bytes are in the temporary file
};

// --- the work ------------------------------------------------------------

// One piece of work: a whole input, or a part of a large uncompressed file.
struct Unit {
    std::size_t index = 0;             // its place in the run's order
    std::size_t input = 0;
    std::shared_ptr<io::FileDescriptor> owner; // closes the file after its last part
    int fd = -1;
    bool part = false;                 // a part of a large regular file (else the whole stream)
    bool lastPart = true;
    PartPlan plan;                     // part: which
    bool empty = false;                // part: its window has no cut, so no part starts there
    std::string openFailure;           // the input could not be opened: nothing to search
    bool cancelled = false;            // the caller stopped the wait for a FIFO's writer
    bool regular = false;              // a regular file (never blocks a read for long)
    std::unique_ptr<workspace::SequenceBuffer> work; // the entries' letters, when the caller wants the last

    // Shared with the writer, under the run's mutex.
    std::deque<ResultPiece> chunks;
    std::size_t pending = 0;           // bytes of `chunks` held in memory
    io::FileDescriptor spill;   // the results that did not fit in memory (worker writes, writer reads)
    std::uint64_t spillEnd = 0;        // worker only
    bool spillFailed = false;          // worker only: no temporary file to be had, so wait instead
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
        budget_ = workers_ > fullBudgetThreads ? smallBudget : fullBudget;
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
        std::shared_ptr<io::FileDescriptor> owner;
        if (!input.path.empty()) {
            // Opening never waits: a FIFO without a writer yet is opened at once.
            do {
                fd = ::open(input.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            } while (fd < 0 && errno == EINTR && !cancelRequested());
            if (fd < 0) {
                unit->openFailure = io::cannotReadMessage(input.name, errno);
                addUnit(std::move(unit));
                return true;
            }
            owner = std::make_shared<io::FileDescriptor>(fd);
        }
        struct stat st {};
        const bool known = ::fstat(fd, &st) == 0;
        if (known && S_ISDIR(st.st_mode)) {
            unit->openFailure = io::cannotReadMessage(input.name, EISDIR);
            addUnit(std::move(unit));
            return true;
        }
        if (!input.path.empty()) {
            if (known && S_ISFIFO(st.st_mode) && !waitForWriter(fd)) {
                unit->cancelled = true;
                addUnit(std::move(unit));
                return true;
            }
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags >= 0) {
                ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            }
        }
        unit->owner = owner;
        unit->fd = fd;
        unit->regular = known && S_ISREG(st.st_mode);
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

    // Asks the caller whether to go on (the progress callback); true: stop.
    bool cancelRequested()
    {
        return options_.progress && !options_.progress(report_.bytesConsumed, total_);
    }

    // Until a FIFO has a writer a read would see its end at once: waits for the
    // first data or hang-up, asking the caller now and then whether to go on.
    bool waitForWriter(int fd)
    {
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(options_.progressEvery.count(), 10)));
            if (ready > 0 || (ready < 0 && errno != EINTR)) {
                return true; // data, hang-up or an error the read then reports
            }
            if (cancelRequested()) {
                return false;
            }
        }
    }

    static bool compressedAt(int fd, std::uint64_t at)
    {
        char magic[2] = {};
        return ::pread(fd, magic, 2, static_cast<off_t>(at)) == 2 &&
               io::looksCompressed(std::string_view(magic, 2));
    }

    void planParts(std::unique_ptr<Unit> first, std::uint64_t begin, std::uint64_t size)
    {
        const std::uint64_t step = std::max<std::uint64_t>(options_.partSize, 1);
        const std::uint64_t windows = (size - begin + step - 1) / step;
        for (std::uint64_t w = 0; w < windows; ++w) {
            auto unit = std::make_unique<Unit>();
            unit->input = first->input;
            unit->owner = first->owner;
            unit->fd = first->fd;
            unit->part = true;
            unit->plan = PartPlan{first->fd, begin, size, step, w};
            unit->lastPart = w + 1 == windows;
            addUnit(std::move(unit));
        }
    }

    void addUnit(std::unique_ptr<Unit> unit)
    {
        std::lock_guard lock(mutex_);
        unit->index = units_.size();
        units_.push_back(std::move(unit));
        if (idleWorkers_ > 0) {
            workAvailable_.notify_one();
        }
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
                ++idleWorkers_;
                workAvailable_.wait(lock, [&] {
                    return closing_ || stop_ || (nextTaken_ < units_.size() && nextTaken_ < head_ + window_);
                });
                --idleWorkers_;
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
            const bool full = !last && unit.pending + local.size() > budget_.pendingLimit;
            if (full && index != head_ && !unit.spillFailed) {
                // Behind others' results: on into the temporary file, outside the lock.
                lock.unlock();
                if (!unit.spill.isOpen()) {
                    unit.spill.reset(anonymousTemporary());
                }
                const std::uint64_t from = unit.spillEnd;
                unit.spillFailed = !unit.spill.isOpen() || !writeAll(unit.spill.get(), local, from);
                lock.lock();
                if (!unit.spillFailed) {
                    unit.spillEnd += local.size();
                    if (!unit.chunks.empty() && unit.chunks.back().spillTo == from && from > 0) {
                        unit.chunks.back().spillTo = unit.spillEnd;
                    } else {
                        unit.chunks.push_back({{}, from, unit.spillEnd});
                    }
                    local.clear();
                    if (writerWaiting_) {
                        chunkReady_.notify_one();
                    }
                    return !stop_;
                }
            }
            if (!local.empty()) {
                unit.pending += local.size();
                unit.chunks.push_back({std::move(local), 0, 0});
                local.clear();
                local.reserve(budget_.chunkSize + 4096);
            }
            if (last) {
                unit.finished = true;
            }
            if (writerWaiting_) {
                chunkReady_.notify_one();
            }
            if (full) {
                ++roomWaiters_;
                roomAvailable_.wait(lock, [&] { return stop_ || closing_ || unit.pending < budget_.pendingLimit; });
                --roomWaiters_;
            }
            return !stop_;
        };
        if (unit.cancelled) {
            unit.report.end = FlatFileSearchEnd::cancelled;
            handOver(true);
            return;
        }
        if (!unit.openFailure.empty()) {
            unit.failure = unit.openFailure;
            unit.report.end = FlatFileSearchEnd::readFailed;
            handOver(true);
            return;
        }
        local.reserve(budget_.chunkSize + 4096);
        FlatFileSearchOptions options;
        options.blockSize = budget_.blockSize;
        options.wholeEntries = options_.wholeEntries;
        if (options_.work != nullptr && !options_.wholeEntries) {
            unit.work = std::make_unique<workspace::SequenceBuffer>();
            options.work = unit.work.get();
        }
        options.progressInterval = 1;
        options.progress = [&](std::uint64_t done, std::uint64_t) {
            unit.consumed.store(done, std::memory_order_relaxed);
            return !stop_.load(std::memory_order_relaxed);
        };
        const FlatFileMatchVisitor visit = [&](std::string_view locus, std::span<const FlatFilePosition> positions) {
            appendFlatFileMatches(local, locus, positions);
            return local.size() < budget_.chunkSize || handOver(false);
        };
        std::unique_ptr<io::ByteSource> source;
        if (unit.part) {
            const std::optional<std::uint64_t> start = partStart(unit.plan, stop_);
            if (!start) {
                unit.empty = true; // the part before runs on through this window
                unit.owner.reset();
                handOver(true);
                return;
            }
            source = partSource(unit.plan, *start, stop_);
        } else {
            // A pipe is watched rather than waited on, so that a stopped run ends at once.
            source = io::openByteSource(unit.fd, nullptr, unit.regular ? nullptr : &stop_);
        }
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
                // Everything planned is written, and nothing is left to plan:
                // the count reaches the whole, and a last look at the caller.
                lock.unlock();
                if (options_.progress && !options_.progress(doneBefore, total_)) {
                    fail(FlatFileSearchEnd::cancelled, {});
                }
                return;
            }
            Unit& unit = *units_[head_];
            writerWaiting_ = true;
            chunkReady_.wait_for(lock, options_.progressEvery,
                                 [&] { return !unit.chunks.empty() || unit.finished; });
            writerWaiting_ = false;
            std::deque<ResultPiece> ready;
            ready.swap(unit.chunks);
            unit.pending = 0;
            const bool finished = unit.finished;
            const bool roomWanted = roomWaiters_ > 0;
            lock.unlock();
            if (roomWanted) {
                roomAvailable_.notify_all();
            }

            const bool dropped = unit.input == skipInput;
            for (const ResultPiece& piece : ready) {
                if (!dropped && !writePiece(unit, piece)) {
                    return fail(FlatFileSearchEnd::outputFailed, {});
                }
            }
            if (finished) {
                lock.lock();
                ++head_;
                const bool wanted = roomWaiters_ > 0;
                const bool idle = idleWorkers_ > 0;
                lock.unlock();
                if (wanted) {
                    roomAvailable_.notify_all(); // the new head may go on
                }
                if (idle) {
                    workAvailable_.notify_one(); // one more unit may be taken
                }
                doneBefore += unit.consumed.load(std::memory_order_relaxed);
                if (!dropped) {
                    if (unit.report.end != FlatFileSearchEnd::completed) {
                        return fail(unit.report.end, unit.failure);
                    }
                    report_.parts += unit.empty ? 0 : 1;
                    if (options_.work != nullptr && unit.work && unit.report.entriesSearched > 0) {
                        *options_.work = *unit.work; // the letters of the last entry searched so far
                    }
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

    bool writePiece(const Unit& unit, const ResultPiece& piece)
    {
        if (piece.spillTo <= piece.spillFrom) {
            return static_cast<bool>(out_.write(piece.text.data(), static_cast<std::streamsize>(piece.text.size())));
        }
        spillBuffer_.resize(spillReadSize);
        for (std::uint64_t at = piece.spillFrom; at < piece.spillTo;) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(spillReadSize, piece.spillTo - at));
            const ssize_t got = ::pread(unit.spill.get(), spillBuffer_.data(), want, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false; // the temporary file lost what was written to it
            }
            if (!out_.write(spillBuffer_.data(), got)) {
                return false;
            }
            at += static_cast<std::uint64_t>(got);
        }
        return true;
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
    ThreadBudget budget_;
    std::uint64_t total_ = 0;
    std::size_t nextInput_ = 0;
    FlatFileRunReport report_;
    std::vector<char> spillBuffer_;

    std::mutex mutex_;
    std::condition_variable workAvailable_; // a unit to take, or the end
    std::condition_variable chunkReady_;    // results or a finished unit for the writer
    std::condition_variable roomAvailable_; // a waiting worker may go on
    std::deque<std::unique_ptr<Unit>> units_; // written ones are null; indexes stay
    std::size_t nextTaken_ = 0;
    std::size_t head_ = 0;                    // the unit being written
    unsigned idleWorkers_ = 0;                // waiting on workAvailable_
    unsigned roomWaiters_ = 0;                // waiting on roomAvailable_
    bool writerWaiting_ = false;              // waiting on chunkReady_
    std::atomic<bool> stop_{false};
    bool closing_ = false;
};

} // namespace

unsigned onlineProcessors()
{
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1u;
}

FlatFileRunReport runFlatFileSearch(std::span<const FlatFileInput> inputs, std::string_view pattern, std::ostream& out,
                                  const FlatFileRunOptions& options)
{
    Run run(inputs, pattern, out, options);
    return run.run();
}

} // namespace analysis
