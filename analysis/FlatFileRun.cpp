#include "analysis/FlatFileRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>

#include "analysis/FlatFileBgzfParts.h"
#include "analysis/FlatFileParts.h"
#include "analysis/OrderedRun.h"
#include "io/ByteSource.h"
#include "io/FileDescriptor.h"
#include "io/FileResult.h"
#include "io/InputFile.h"

namespace analysis {

namespace {

// --- the work ------------------------------------------------------------

struct RunContext {
    std::string_view pattern;
    const FlatFileRunOptions& options;
    std::span<const FlatFileInput> inputs;
    std::size_t blockSize; // of each read: smaller with many threads, so that the run's memory stays bounded
    unsigned inflateThreads; // of each BGZF file: its share of the threads
};

// One piece of work: a whole input, or a part of a large uncompressed file.
struct Unit final : OrderedWork {
    explicit Unit(const RunContext& runContext) : context(runContext) {}

    void run(OrderedOutput& output) override;

    const RunContext& context;
    std::size_t input = 0;
    std::shared_ptr<io::FileDescriptor> owner; // closes the file after its last part
    int fd = -1;
    bool part = false;                 // a part of a large regular file (else the whole stream)
    bool lastPart = true;
    PartPlan plan;                     // part: which
    std::shared_ptr<BgzfParts> bgzf;   // part of a BGZF file: its window is plan.window
    bool readsToEnd = false;           // part of a BGZF file: it read on to the end, the later parts are dropped
    bool empty = false;                // part: its window has no cut, so no part starts there
    std::string openFailure;           // the input could not be opened: nothing to search
    bool cancelled = false;            // the caller stopped the wait for a FIFO's writer
    bool regular = false;              // a regular file (never blocks a read for long)
    std::unique_ptr<workspace::SequenceBuffer> work; // the entries' letters, when the caller wants the last

    // Set by run(), read by the writer once the unit is written.
    FlatFileSearchReport report;
    std::string failure;
    std::atomic<std::uint64_t> consumed{0}; // also read while it runs, for progress
};

// What a worker keeps from one unit to the next.
struct UnitBuffers final : WorkerState {
    FlatFileSearchBuffers search;
    std::unique_ptr<char[]> cutSearch{new char[cutSearchBufferSize]};
    BgzfPartBuffers bgzf; // taken at the first part of a BGZF file
};

// The block of a part of `step` bytes: a part reads at least 32 of them, and
// not under 64 KiB. Each worker's first part touches its block's pages fresh,
// which costs microseconds a page, more with many threads faulting at once:
// a file of 100 MB on 15 threads (parts of 1.7 MB) ran 1.5 ms faster with
// blocks of 64 KiB than of 256 KiB, while larger files read in fewer, larger
// parts keep the larger block (100 MB entries read 8 % slower with 64 KiB).
std::size_t partBlockSize(std::size_t blockSize, std::uint64_t step)
{
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(step / 32, std::min<std::size_t>(blockSize, 64u << 10), blockSize));
}

void Unit::run(OrderedOutput& output)
{
    if (cancelled) {
        report.end = FlatFileSearchEnd::cancelled;
        return;
    }
    if (!openFailure.empty()) {
        failure = openFailure;
        report.end = FlatFileSearchEnd::readFailed;
        return;
    }
    const std::atomic<bool>& stop = output.stopping();
    FlatFileSearchOptions options;
    options.blockSize = part && !bgzf ? partBlockSize(context.blockSize, plan.step) : context.blockSize;
    options.wholeEntries = context.options.wholeEntries;
    if (context.options.work != nullptr && !context.options.wholeEntries) {
        work = std::make_unique<workspace::SequenceBuffer>();
        options.work = work.get();
    }
    options.progressInterval = 1;
    options.progress = [&](std::uint64_t done, std::uint64_t) {
        consumed.store(done, std::memory_order_relaxed);
        return !stop.load(std::memory_order_relaxed);
    };
    const FlatFileMatchVisitor visit = [&](std::string_view locus, std::span<const FlatFilePosition> positions) {
        appendFlatFileMatches(output.text(), locus, positions);
        return output.pass();
    };
    std::unique_ptr<WorkerState>& kept = output.workerState();
    if (dynamic_cast<UnitBuffers*>(kept.get()) == nullptr) {
        kept = std::make_unique<UnitBuffers>();
    }
    auto& buffers = static_cast<UnitBuffers&>(*kept);
    options.buffers = &buffers.search;
    std::unique_ptr<io::ByteSource> source;
    if (bgzf) {
        std::unique_ptr<BgzfPartSource> bgzfPart = bgzfPartSource(bgzf, plan.window, stop, buffers.bgzf);
        if (!bgzfPart) {
            empty = true; // the part before runs on through this window
            owner.reset();
            return;
        }
        report = scanFlatFile(*bgzfPart, context.pattern, visit, options);
        readsToEnd = bgzfPart->readsToEnd();
        source = std::move(bgzfPart);
    } else if (part) {
        const std::span<char> cutBuffer(buffers.cutSearch.get(), cutSearchBufferSize);
        const std::optional<std::uint64_t> start = partStart(plan, stop, cutBuffer);
        if (!start) {
            empty = true; // the part before runs on through this window
            owner.reset();
            return;
        }
        source = partSource(plan, *start, stop, cutBuffer);
    } else {
        // A pipe is watched rather than waited on, so that a stopped run ends at once.
        source = io::openByteSource(fd, nullptr, regular ? nullptr : &stop, context.inflateThreads);
    }
    if (!bgzf) {
        report = scanFlatFile(*source, context.pattern, visit, options);
    }
    consumed.store(source->bytesConsumed(), std::memory_order_relaxed);
    if (report.end == FlatFileSearchEnd::readFailed) {
        failure = flatFileReadMessage(context.inputs[input].name, report);
    }
    owner.reset(); // the last part closes the file
}

// The threads that inflate one BGZF file: a share of them all for each input.
unsigned inflateThreads(unsigned workers, std::size_t inputs)
{
    const unsigned threads = workers != 0 ? workers : onlineProcessors();
    return inputs >= threads ? 1u : static_cast<unsigned>(threads / std::max<std::size_t>(inputs, 1));
}

// One thread reads in blocks of 1 MiB; several read in blocks of 256 KiB,
// which stay in the processor's cache while the kernel copies into them and
// the search reads them, and leave each thread few pages of its own to touch,
// so that the memory of a run stays within 64 MB whatever the threads.
std::size_t readBlockSize(unsigned workers)
{
    return (workers != 0 ? workers : onlineProcessors()) > 1 ? std::size_t{256} << 10 : std::size_t{1} << 20;
}

class Run {
public:
    Run(std::span<const FlatFileInput> inputs, std::string_view pattern, std::ostream& out,
        const FlatFileRunOptions& options)
        : context_{pattern, options, inputs, readBlockSize(options.workers),
                   inflateThreads(options.workers, inputs.size())},
          inputs_(inputs), out_(out),
          options_(options)
    {
        report_.entriesCut.assign(inputs.size(), 0);
        report_.cutEntryBases.assign(inputs.size(), {});
        report_.entriesOf.assign(inputs.size(), 0);
        report_.notes.assign(inputs.size(), {});
        report_.bytesAfterEndMark.assign(inputs.size(), 0);
        total_ = options.totalBytes;
    }

    FlatFileRunReport run()
    {
        OrderedRunHooks hooks;
        hooks.every = options_.progressEvery;
        hooks.plan = [this](std::vector<std::unique_ptr<OrderedWork>>& into) { return planNext(into); };
        hooks.keep = [this](const OrderedWork& work) {
            const std::size_t input = static_cast<const Unit&>(work).input;
            return input != skipInput_ && input != readToEnd_;
        };
        hooks.written = [this](OrderedWork& work) { return written(static_cast<Unit&>(work)); };
        hooks.workersWanted = [this] { return workersWanted_; };
        if (options_.progress) {
            hooks.tick = [this] {
                std::uint64_t inFlight = 0;
                for (const Unit* unit : inFlight_) {
                    inFlight += unit->consumed.load(std::memory_order_relaxed);
                }
                const std::uint64_t done = doneBefore_ + inFlight;
                if (options_.writing && total_ > 0 && done >= total_) {
                    return options_.writing(); // all is read; the results of pieces read are still being written
                }
                return options_.progress(done, total_);
            };
        }
        const OrderedRunEnd end = runInOrder(options_.workers, out_, hooks);
        if (end == OrderedRunEnd::outputFailed) {
            report_.end = FlatFileSearchEnd::outputFailed;
        } else if (end == OrderedRunEnd::ended && report_.end == FlatFileSearchEnd::completed) {
            report_.end = FlatFileSearchEnd::cancelled; // the progress callback said stop
        } else if (end == OrderedRunEnd::completed && options_.progress &&
                   !options_.progress(doneBefore_, total_)) {
            // Everything is written: the count reaches the whole, and a last look at the caller.
            report_.end = FlatFileSearchEnd::cancelled;
        }
        return std::move(report_);
    }

private:
    // --- planning, on the writing thread ---

    // Adds the units of the next input; false when there is none left.
    bool planNext(std::vector<std::unique_ptr<OrderedWork>>& into)
    {
        if (nextInput_ >= inputs_.size()) {
            return false;
        }
        const std::size_t index = nextInput_++;
        const FlatFileInput& input = inputs_[index];
        auto unit = std::make_unique<Unit>(context_);
        unit->input = index;
        int fd = input.fd;
        std::shared_ptr<io::FileDescriptor> owner;
        struct stat st {};
        bool known = false;
        if (!input.path.empty()) {
            io::FileResult<io::OpenedInput> opened = io::openInput(
                input.path, input.name, [this] { return !cancelRequested(); }, options_.progressEvery);
            if (!opened) {
                unit->openFailure = opened.error();
                add(std::move(unit), into);
                return true;
            }
            if (opened.value().cancelled) {
                unit->cancelled = true;
                add(std::move(unit), into);
                return true;
            }
            st = opened.value().info;
            known = true;
            fd = opened.value().fd.get();
            owner = std::make_shared<io::FileDescriptor>(std::move(opened.value().fd));
        } else {
            known = ::fstat(fd, &st) == 0;
            if (known && S_ISDIR(st.st_mode)) {
                unit->openFailure = io::cannotReadMessage(input.name, EISDIR);
                add(std::move(unit), into);
                return true;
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
            if (size > begin && size - begin > partStep(size - begin)) {
                if (!compressedAt(fd, begin)) {
                    planParts(std::move(unit), begin, size, into);
                    return true;
                }
                if (auto bgzf = bgzfParts(fd, begin, partStep(size - begin))) {
                    planBgzfParts(std::move(unit), std::move(bgzf), into);
                    return true;
                }
            }
        }
        add(std::move(unit), into);
        return true;
    }

    // `worker`: the unit gives a worker work of its own (a whole input, a BGZF part).
    void add(std::unique_ptr<Unit> unit, std::vector<std::unique_ptr<OrderedWork>>& into, bool worker = true)
    {
        inFlight_.push_back(unit.get());
        into.push_back(std::move(unit));
        workersWanted_ += worker ? 1 : 0;
    }

    // Asks the caller whether to go on (the progress callback); true: stop.
    bool cancelRequested()
    {
        return options_.progress && !options_.progress(doneBefore_, total_);
    }

    static bool compressedAt(int fd, std::uint64_t at)
    {
        char magic[2] = {};
        return ::pread(fd, magic, 2, static_cast<off_t>(at)) == 2 &&
               io::looksCompressed(std::string_view(magic, 2));
    }

    // The size of the parts of a file of `bytes`: about four to a thread.
    std::uint64_t partStep(std::uint64_t bytes) const
    {
        const std::uint64_t threads = options_.workers != 0 ? options_.workers : onlineProcessors();
        if (threads == 1) {
            return bytes; // one thread: one part, never looked through for cuts
        }
        const std::uint64_t share = (bytes + 4 * threads - 1) / (4 * threads);
        return std::max<std::uint64_t>(std::min(options_.partSize, std::max(options_.minimumPartSize, share)), 1);
    }

    void planParts(std::unique_ptr<Unit> first, std::uint64_t begin, std::uint64_t size,
                   std::vector<std::unique_ptr<OrderedWork>>& into)
    {
        const std::uint64_t step = partStep(size - begin);
        const std::uint64_t windows = (size - begin + step - 1) / step;
        // What one part learns of a window the others need not look for again.
        const auto cuts = std::make_shared<WindowCuts>(windows);
        for (std::uint64_t w = 0; w < windows; ++w) {
            auto unit = std::make_unique<Unit>(context_);
            unit->input = first->input;
            unit->owner = first->owner;
            unit->fd = first->fd;
            unit->part = true;
            unit->plan = PartPlan{first->fd, begin, size, step, w, cuts};
            unit->lastPart = w + 1 == windows;
            add(std::move(unit), into, false);
        }
        const std::uint64_t perWorker = std::max<std::uint64_t>(options_.bytesPerWorker, 1);
        workersWanted_ += static_cast<std::size_t>(std::min(windows, (size - begin + perWorker - 1) / perWorker));
    }

    void planBgzfParts(std::unique_ptr<Unit> first, std::shared_ptr<BgzfParts> bgzf,
                       std::vector<std::unique_ptr<OrderedWork>>& into)
    {
        const std::uint64_t windows = bgzfPartWindows(*bgzf);
        for (std::uint64_t w = 0; w < windows; ++w) {
            auto unit = std::make_unique<Unit>(context_);
            unit->input = first->input;
            unit->owner = first->owner;
            unit->fd = first->fd;
            unit->regular = true;
            unit->part = true;
            unit->bgzf = bgzf;
            unit->plan.window = w;
            unit->lastPart = w + 1 == windows;
            add(std::move(unit), into);
        }
    }

    // --- once a unit is written, in order ---

    bool written(Unit& unit)
    {
        inFlight_.pop_front();
        if (unit.input == readToEnd_) {
            return true; // a BGZF part after the one that read on to the file's end
        }
        doneBefore_ += unit.consumed.load(std::memory_order_relaxed);
        report_.bytesConsumed = doneBefore_;
        if (unit.input == skipInput_) {
            report_.bytesAfterEndMark[unit.input] += unit.report.bytesRead; // a part after the Ctrl-Z
            if (unit.readsToEnd || unit.report.end == FlatFileSearchEnd::readFailed) {
                readToEnd_ = unit.input; // as the one-thread search, the count ends where the data do
            }
            if (unit.lastPart || unit.input == readToEnd_) {
                report_.inputsSearched = unit.input + 1;
            }
            return true;
        }
        if (unit.report.end != FlatFileSearchEnd::completed) {
            report_.end = unit.report.end;
            report_.failure = unit.failure;
            return false;
        }
        report_.parts += unit.empty ? 0 : 1;
        if (options_.work != nullptr && unit.work && unit.report.entriesSearched > 0) {
            *options_.work = *unit.work; // the letters of the last entry searched so far
        }
        report_.entriesSearched += unit.report.entriesSearched;
        report_.matches += unit.report.matches;
        report_.entriesCut[unit.input] += unit.report.entriesCut;
        for (const auto& [bases, count] : unit.report.cutEntryBases) {
            report_.cutEntryBases[unit.input][bases] += count;
        }
        report_.entriesOf[unit.input] += unit.report.entriesSearched;
        if (!unit.part || unit.lastPart) {
            report_.inputsSearched = unit.input + 1;
        }
        if (!unit.report.sourceNote.empty()) {
            report_.notes[unit.input] = unit.report.sourceNote;
        }
        report_.bytesAfterEndMark[unit.input] += unit.report.bytesAfterEndMark;
        if (unit.part && !unit.lastPart && unit.report.endMarkFound) {
            skipInput_ = unit.input; // the text of this file ended at a Ctrl-Z: its later parts are dropped
        }
        if (unit.readsToEnd && !unit.lastPart) {
            readToEnd_ = unit.input;
            report_.inputsSearched = unit.input + 1;
        }
        return true;
    }

    RunContext context_;
    std::span<const FlatFileInput> inputs_;
    std::ostream& out_;
    const FlatFileRunOptions& options_;
    std::uint64_t total_ = 0;
    std::size_t nextInput_ = 0;
    FlatFileRunReport report_;
    std::deque<const Unit*> inFlight_;      // planned and not yet written, in order
    std::size_t workersWanted_ = 0;         // the workers the units planned so far give work to
    std::uint64_t doneBefore_ = 0;          // consumed by the units already written
    std::size_t skipInput_ = SIZE_MAX;      // a Ctrl-Z ended this input
    std::size_t readToEnd_ = SIZE_MAX;      // a BGZF part read this input on to its end
};

} // namespace

FlatFileRunReport runFlatFileSearch(std::span<const FlatFileInput> inputs, std::string_view pattern, std::ostream& out,
                                    const FlatFileRunOptions& options)
{
    Run run(inputs, pattern, out, options);
    return run.run();
}

} // namespace analysis
