#pragma once

// Work run on several threads whose results are written in the order the work
// was given, as they come: the engine under the flat-file search and the
// batch tool's tables.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace analysis {

class OrderedOutput;

// One piece of work. run() is called once, on a worker thread; what it appends
// to the output's text is written to the run's stream after the text of every
// piece given before it.
class OrderedWork {
public:
    virtual ~OrderedWork() = default;
    virtual void run(OrderedOutput& output) = 0;
};

// Up to this many threads each piece holds up to 512 KiB of results in
// memory, handed over in chunks of 128 KiB; with more, 192 KiB in chunks of
// 64 KiB, so that the memory of a run stays within 64 MB and about 1 MB per thread.
inline constexpr unsigned orderedRunFullBudgetThreads = 32;

// What a worker keeps from one piece of work to the next, for the pieces it
// runs to borrow: their large buffers, say, so that piece after piece reuses
// the same memory rather than each allocating and touching fresh pages (which
// on many threads at once costs more than the work). Each kind of work
// derives its own; it lives as long as its worker.
class WorkerState {
public:
    virtual ~WorkerState() = default;
};

// What a piece of work writes its results through. Append to text(), and call
// pass() now and then (after each row, say): it hands the text over once it
// holds a chunk's worth, so that a piece holds a bounded amount of results in
// memory whatever it finds (beyond that, the results of a piece that must wait
// for earlier ones go on into an unlinked temporary file, and the piece being
// written waits for the writer).
class OrderedOutput {
public:
    explicit OrderedOutput(std::size_t chunkSize) : chunkSize_(chunkSize) {}
    virtual ~OrderedOutput() = default;
    std::string& text() { return text_; }
    // False once the run is ending (a failed write, a cancel): the work should
    // stop; what it hands over then is not written.
    bool pass() { return text_.size() < chunkSize_ || handOver(); }
    // True once the run is ending; for readers that look at a flag between blocks.
    virtual const std::atomic<bool>& stopping() const = 0;
    // What this piece's worker keeps between pieces (see WorkerState): empty
    // until a piece fills it, then what the last piece left there. An output
    // of no worker's keeps it only as long as itself.
    virtual std::unique_ptr<WorkerState>& workerState() { return ownState_; }

protected:
    virtual bool handOver() = 0;
    std::size_t chunkSize_;
    std::string text_;

private:
    std::unique_ptr<WorkerState> ownState_;
};

// What the run asks of its caller, always on the calling thread (the writer).
struct OrderedRunHooks {
    // Appends the next pieces of work (one or more) to `into`; false when none is left.
    // Appending none (and true) while pieces are still to be written says that
    // no more can be planned before the next one is written: asked again then.
    std::function<bool(std::vector<std::unique_ptr<OrderedWork>>& into)> plan;
    // Whether the text of a piece is written: asked once it is next in turn.
    std::function<bool(const OrderedWork&)> keep;
    // Once a piece has run and its text is written (or dropped); false ends the run there.
    std::function<bool(OrderedWork&)> written;
    // How many workers the pieces planned so far give work to, asked after
    // each plan; none: one for each piece. At most the run's number are
    // started, and never more than the pieces planned.
    std::function<std::size_t()> workersWanted;
    // About every `every` while the run goes on; false ends it.
    std::function<bool()> tick;
    std::chrono::milliseconds every{100};
};

enum class OrderedRunEnd {
    completed,     // every piece planned has run and its text is written
    ended,         // a hook ended the run
    outputFailed,  // a write to the stream failed
};

// Runs the pieces the hooks plan on `workers` threads (0: the online
// processors), at most a few pieces ahead of the one being written, and writes
// their texts to `out` in order.
OrderedRunEnd runInOrder(unsigned workers, std::ostream& out, const OrderedRunHooks& hooks);

// The number of online processors (at least 1).
unsigned onlineProcessors();

} // namespace analysis
