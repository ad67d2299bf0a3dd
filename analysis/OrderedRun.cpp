#include "analysis/OrderedRun.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <string>
#include <system_error>

#include "io/FileDescriptor.h"
#include "io/StopSignal.h"
#include "io/TemporaryFile.h"
#include "util/ThreadSafety.h"

namespace analysis {

namespace {

using Clock = std::chrono::steady_clock;

// How much of its results a piece holds in memory (see orderedRunFullBudgetThreads).
struct ThreadBudget {
    std::size_t chunkSize = 128 * 1024;
    std::size_t pendingLimit = 512 * 1024;
};

constexpr ThreadBudget fullBudget{};
constexpr ThreadBudget smallBudget{64 * 1024, 192 * 1024};
// The writer reads a spilled range back this many bytes at a time.
constexpr std::size_t spillReadSize = 256 * 1024;

// Results of a piece in order: text in memory, or a range of its temporary file.
struct ResultPiece {
    std::string text;
    std::uint64_t spillFrom = 0;
    std::uint64_t spillTo = 0; // > spillFrom: the bytes are in the temporary file
};

class Pipeline;

// The stacks of a run's workers, of the size threads get by default, in one
// mapping made before the first of them starts, each with a guard page below
// it, and let go after the last has ended. Made by each thread start and
// given back at each thread's end, they changed the process's memory map while
// the other workers ran, and each change holds up their page faults (pread's
// copy into a fresh page among them): 15 threads took 1-1.7 ms to end, now
// about 0.4 ms.
class WorkerStacks {
public:
    WorkerStacks() = default;
    WorkerStacks(const WorkerStacks&) = delete;
    WorkerStacks& operator=(const WorkerStacks&) = delete;
    ~WorkerStacks()
    {
        if (base_ != nullptr) {
            ::munmap(base_, mapped_);
        }
    }

    // Maps `count` stacks of the size threads get by default; false when
    // the system gives no such mapping (the threads then get stacks of their own).
    bool make(std::size_t count)
    {
        pthread_attr_t defaults;
        std::size_t size = 0;
        if (::pthread_getattr_default_np(&defaults) != 0) {
            return false;
        }
        ::pthread_attr_getstacksize(&defaults, &size);
        ::pthread_attr_destroy(&defaults);
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        size = std::max<std::size_t>((size + page - 1) / page * page, 1u << 20);
        const std::size_t each = size + page;
        void* base = ::mmap(nullptr, each * count, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (base == MAP_FAILED) {
            return false;
        }
        base_ = static_cast<char*>(base);
        mapped_ = each * count;
        // One page written before the mapping is cut into stacks gives the
        // kernel's bookkeeping of its pages to every stack: otherwise each
        // stack's first page fault (pthread_create writes the new thread's
        // control block there) waits for the memory map's lock, behind every
        // thread that is changing the map.
        *static_cast<volatile char*>(base_ + mapped_ - 1) = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (::mprotect(base_ + i * each, page, PROT_NONE) != 0) {
                ::munmap(base_, mapped_);
                base_ = nullptr;
                return false;
            }
        }
        size_ = size;
        each_ = each;
        return true;
    }

    // The attributes of the thread of stack `index` (of those made); the system's own without them.
    void apply(pthread_attr_t& attributes, std::size_t index) const
    {
        if (base_ != nullptr) {
            ::pthread_attr_setstack(&attributes, base_ + index * each_ + (each_ - size_), size_);
        }
    }

private:
    char* base_ = nullptr;
    std::size_t mapped_ = 0;
    std::size_t size_ = 0;
    std::size_t each_ = 0;
};

// What a worker and the writer share of one piece, under the pipeline's
// mutex (reached only through Pipeline::sharedOf, which the analysis checks).
struct SlotShared {
    std::deque<ResultPiece> chunks;
    std::size_t pending = 0;  // bytes of `chunks` held in memory
    bool finished = false;
};

// A piece of work with its results on their way to the writer.
struct Slot {
    std::unique_ptr<OrderedWork> work;
    std::size_t index = 0;
    SlotShared shared;
    io::FileDescriptor spill; // the results that did not fit in memory (worker writes, writer reads)
    std::uint64_t spillEnd = 0; // worker only
    bool spillFailed = false;   // worker only: no temporary file to be had, so wait instead
};

class SlotOutput final : public OrderedOutput {
public:
    // `text`: the empty buffer the piece appends to (one the writer gave back, or a new one).
    SlotOutput(Pipeline& pipeline, Slot& slot, std::size_t chunkSize, std::unique_ptr<WorkerState>& state,
               std::string&& text)
        : OrderedOutput(chunkSize), pipeline_(pipeline), slot_(slot), state_(state)
    {
        text_ = std::move(text);
    }
    const std::atomic<bool>& stopping() const override;
    std::unique_ptr<WorkerState>& workerState() override { return state_; }
    bool handOver() override { return handOver(false); }
    bool handOver(bool last);

private:
    Pipeline& pipeline_;
    Slot& slot_;
    std::unique_ptr<WorkerState>& state_;
};

class Pipeline {
public:
    Pipeline(unsigned workers, std::ostream& out, const OrderedRunHooks& hooks)
        : workers_(workers != 0 ? workers : onlineProcessors()), window_(workers_ + 2),
          budget_(workers_ > orderedRunFullBudgetThreads ? smallBudget : fullBudget), out_(out), hooks_(hooks),
          temporaryDirectory_(io::temporaryDirectory())
    {
    }

    OrderedRunEnd run()
    {
        pool_.resize(workers_);
        starts_.resize(workers_);
        // What each worker keeps between pieces is let go here, once they
        // have all ended: given back while the others still run, each
        // buffer's unmapping would interrupt all of them.
        workerStates_.resize(workers_);
        write();
        {
            util::MutexLock lock(mutex_);
            closing_ = true;
            while (starting_ > 0) {
                startsDone_.wait(lock); // every thread claimed is in pool_
            }
        }
        workAvailable_.notify_all();
        roomAvailable_.notify_all();
        for (WorkerThread& thread : pool_) {
            if (thread.running) {
                ::pthread_join(thread.id, nullptr);
            }
        }
        return end_;
    }

    const std::atomic<bool>& stopFlag() const { return stop_; }

    // Hands the worker's text of `slot` over (see OrderedOutput); `last`: the piece is done.
    bool handOver(Slot& slot, std::string& local, bool last) HELIX_EXCLUDES(mutex_)
    {
        util::MutexLock lock(mutex_);
        const bool full = !last && sharedOf(slot).pending + local.size() > budget_.pendingLimit;
        if (full && slot.index != head_ && !slot.spillFailed) {
            // Behind others' results: on into the temporary file, outside the lock.
            lock.unlock();
            if (!slot.spill.isOpen()) {
                slot.spill.reset(io::anonymousTemporaryFile(temporaryDirectory_));
            }
            const std::uint64_t from = slot.spillEnd;
            slot.spillFailed = !slot.spill.isOpen() || !io::writeAllAt(slot.spill.get(), local, from);
            lock.lock();
            if (!slot.spillFailed) {
                slot.spillEnd += local.size();
                std::deque<ResultPiece>& chunks = sharedOf(slot).chunks;
                if (!chunks.empty() && chunks.back().spillTo == from && from > 0) {
                    chunks.back().spillTo = slot.spillEnd;
                } else {
                    chunks.push_back({{}, from, slot.spillEnd});
                }
                local.clear();
                if (writerWaiting_) {
                    chunkReady_.notify_one();
                }
                return !stop_;
            }
        }
        bool fresh = false; // the next chunk wants a buffer of its own
        if (!local.empty()) {
            sharedOf(slot).pending += local.size();
            sharedOf(slot).chunks.push_back({std::move(local), 0, 0});
            local.clear();
            if (!last) {
                fresh = !takeSpareText(local);
            }
        }
        if (last) {
            sharedOf(slot).finished = true;
        }
        // The writer is woken once the mutex is let go, so that it does not
        // wake only to wait for it.
        const bool wakeWriter = writerWaiting_;
        if (full) {
            if (wakeWriter) {
                chunkReady_.notify_one();
            }
            ++roomWaiters_;
            while (!stop_ && !closing_ && sharedOf(slot).pending >= budget_.pendingLimit) {
                roomAvailable_.wait(lock);
            }
            --roomWaiters_;
        }
        lock.unlock();
        if (wakeWriter && !full) {
            chunkReady_.notify_one();
        }
        if (fresh) {
            local.reserve(budget_.chunkSize + 4096);
        }
        return !stop_;
    }

private:
    // --- the workers ---

    struct WorkerStart {
        Pipeline* pipeline = nullptr;
        std::size_t index = 0;
    };

    struct WorkerThread {
        pthread_t id{};
        bool running = false;
    };

    static void* startWorker(void* start) noexcept
    {
        const auto& [pipeline, index] = *static_cast<WorkerStart*>(start);
        pipeline->work(index);
        return nullptr;
    }

    // A text buffer the writer gave back, moved to `into` (cleared, its room
    // kept); false when there is none.
    bool takeSpareText(std::string& into) HELIX_REQUIRES(mutex_)
    {
        if (spareTexts_.empty()) {
            return false;
        }
        into = std::move(spareTexts_.back());
        spareTexts_.pop_back();
        return true;
    }

    void work(std::size_t index)
    {
        startMore(2);
        std::unique_ptr<WorkerState>& state = workerStates_[index];
        for (;;) {
            Slot* slot = nullptr;
            std::string text;
            {
                util::MutexLock lock(mutex_);
                // Only pieces close behind the one being written are taken, so
                // that few results wait in memory for their turn.
                ++idleWorkers_;
                while (!closing_ && !stop_ && !(nextTaken_ < slots_.size() && nextTaken_ < head_ + window_)) {
                    workAvailable_.wait(lock);
                }
                --idleWorkers_;
                if (closing_ || stop_) {
                    return;
                }
                slot = slots_[nextTaken_].get();
                ++nextTaken_;
                takeSpareText(text);
            }
            if (text.capacity() < budget_.chunkSize) { // none was given back: a new one, outside the lock
                text.reserve(budget_.chunkSize + 4096);
            }
            SlotOutput output(*this, *slot, budget_.chunkSize, state, std::move(text));
            if (!stop_) {
                slot->work->run(output);
            }
            output.handOver(true);
        }
    }

    // --- planning and writing, in order, on the calling thread ---

    // False once nothing is left to plan; `none`: nothing was planned this time.
    bool planMore(bool& none)
    {
        std::vector<std::unique_ptr<OrderedWork>> planned;
        if (!hooks_.plan || !hooks_.plan(planned)) {
            return false;
        }
        none = planned.empty();
        std::size_t slots = 0;
        std::size_t wake = 0;
        {
            util::MutexLock lock(mutex_);
            for (std::unique_ptr<OrderedWork>& work : planned) {
                auto slot = std::make_unique<Slot>();
                slot->work = std::move(work);
                slot->index = slots_.size();
                slots_.push_back(std::move(slot));
            }
            slots = slots_.size();
            wake = std::min<std::size_t>(planned.size(), idleWorkers_);
        }
        // One worker for each new piece: waking them all would send most back to sleep.
        for (std::size_t i = 0; i < wake; ++i) {
            workAvailable_.notify_one();
        }
        startWorkers(hooks_.workersWanted ? std::min(slots, hooks_.workersWanted()) : slots);
        return true;
    }

    // Has workers started, up to the run's number, until there are `wanted`
    // (one for each piece planned so far, unless the hooks want fewer): a run
    // of one small piece starts one thread.
    // The calling thread starts one, and each new worker starts up to two
    // more before it takes work, so that the writer goes on writing at once
    // and the threads come up in a few rounds, not one after another behind
    // a calling thread that a busy machine keeps waiting.
    void startWorkers(std::size_t wanted) HELIX_EXCLUDES(mutex_)
    {
        {
            util::MutexLock lock(mutex_);
            wanted_ = std::max(wanted_, std::min<std::size_t>(workers_, wanted));
            if (started_ >= wanted_) {
                return;
            }
        }
        // The stop signals go to the calling thread alone, in the order they
        // come: a worker that took one at the same time as the caller took an
        // earlier one could make the later signal the one the run ends by.
        // The workers see the stop through the run's flag; the threads they
        // start are born with the signals held back too.
        const io::StopSignalsHeldBack held;
        if (!stacksMade_) {
            stacksMade_ = true;
            stacks_.make(workers_);
        }
        startMore(1);
    }

    // Starts up to `count` more workers while fewer than wanted are. When
    // the system gives no more threads the run goes on with those it has;
    // without the first one, the caller is told as std::thread would tell it.
    void startMore(unsigned count) HELIX_EXCLUDES(mutex_)
    {
        for (unsigned n = 0; n < count; ++n) {
            std::size_t index = 0;
            {
                util::MutexLock lock(mutex_);
                if (closing_ || started_ >= wanted_) {
                    return;
                }
                index = started_++;
                ++starting_;
            }
            // Its own elements, claimed above.
            starts_[index] = {this, index};
            pthread_attr_t attributes;
            int error = ::pthread_attr_init(&attributes);
            if (error == 0) {
                stacks_.apply(attributes, index);
                error = ::pthread_create(&pool_[index].id, &attributes, &Pipeline::startWorker, &starts_[index]);
                ::pthread_attr_destroy(&attributes);
            }
            const bool started = error == 0;
            pool_[index].running = started;
            if (!started && index == 0) {
                {
                    util::MutexLock lock(mutex_);
                    --starting_;
                }
                throw std::system_error(error, std::generic_category(), "cannot start a worker thread");
            }
            util::MutexLock lock(mutex_);
            if (!started) {
                wanted_ = started_; // no more claims: the element stays empty
            }
            if (--starting_ == 0) {
                startsDone_.notify_all();
            }
            if (!started) {
                return;
            }
        }
    }

    std::size_t slotsAhead() HELIX_EXCLUDES(mutex_)
    {
        util::MutexLock lock(mutex_);
        return slots_.size() - head_;
    }

    void write()
    {
        Clock::time_point lastTick = Clock::now();
        bool planning = true;
        std::size_t keptIndex = SIZE_MAX; // the head whose `keep` was asked
        bool kept = true;
        for (;;) {
            for (bool none = false; planning && !none && slotsAhead() < window_;) {
                planning = planMore(none);
            }
            util::MutexLock lock(mutex_);
            if (head_ == slots_.size()) {
                return; // everything planned is written, and nothing is left to plan
            }
            Slot& slot = *slots_[head_];
            if (keptIndex != head_) {
                keptIndex = head_;
                lock.unlock();
                kept = !hooks_.keep || hooks_.keep(*slot.work);
                lock.lock();
            }
            writerWaiting_ = true;
            const Clock::time_point until = Clock::now() + hooks_.every;
            while (sharedOf(slot).chunks.empty() && !sharedOf(slot).finished &&
                   chunkReady_.wait_until(lock, until) != std::cv_status::timeout) {
            }
            writerWaiting_ = false;
            std::deque<ResultPiece> ready;
            ready.swap(sharedOf(slot).chunks);
            sharedOf(slot).pending = 0;
            const bool finished = sharedOf(slot).finished;
            const bool roomWanted = roomWaiters_ > 0;
            lock.unlock();
            if (roomWanted) {
                roomAvailable_.notify_all();
            }
            bool spare = false;
            for (ResultPiece& piece : ready) {
                if (kept && !writePiece(slot, piece)) {
                    return fail(OrderedRunEnd::outputFailed);
                }
                piece.text.clear();
                spare = spare || piece.text.capacity() >= budget_.chunkSize;
            }
            if (spare && !finished) {
                lock.lock();
                giveBack(ready);
                lock.unlock();
            }
            if (finished) {
                lock.lock();
                giveBack(ready);
                ++head_;
                const bool wanted = roomWaiters_ > 0;
                // An idle worker is woken only for a piece it may take now:
                // at the end of a run a wake that finds none costs the writer more than its piece.
                const bool idle = idleWorkers_ > 0 && nextTaken_ < slots_.size() && nextTaken_ < head_ + window_;
                std::unique_ptr<Slot> done = std::move(slots_[head_ - 1]); // its text is written: let it go
                lock.unlock();
                if (wanted) {
                    roomAvailable_.notify_all(); // the new head may go on
                }
                if (idle) {
                    workAvailable_.notify_one(); // one more piece may be taken
                }
                if (hooks_.written && !hooks_.written(*done->work)) {
                    return fail(OrderedRunEnd::ended);
                }
            }
            const Clock::time_point now = Clock::now();
            if (hooks_.tick && now - lastTick >= hooks_.every) {
                lastTick = now;
                if (!hooks_.tick()) {
                    return fail(OrderedRunEnd::ended);
                }
            }
        }
    }

    // The text buffers of `ready`, written, given back to the workers rather
    // than freed: a buffer of a chunk is a mapping of its own, and unmapping
    // it interrupts every worker (and the next piece's would be fresh pages).
    void giveBack(std::deque<ResultPiece>& ready) HELIX_REQUIRES(mutex_)
    {
        for (ResultPiece& piece : ready) {
            if (piece.text.capacity() >= budget_.chunkSize && spareTexts_.size() < window_ + 1) {
                spareTexts_.push_back(std::move(piece.text));
            }
        }
    }

    bool writePiece(const Slot& slot, const ResultPiece& piece)
    {
        if (piece.spillTo <= piece.spillFrom) {
            return static_cast<bool>(out_.write(piece.text.data(), static_cast<std::streamsize>(piece.text.size())));
        }
        spillBuffer_.resize(spillReadSize);
        for (std::uint64_t at = piece.spillFrom; at < piece.spillTo;) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(spillReadSize, piece.spillTo - at));
            const ssize_t got = ::pread(slot.spill.get(), spillBuffer_.data(), want, static_cast<off_t>(at));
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

    void fail(OrderedRunEnd end)
    {
        end_ = end;
        {
            util::MutexLock lock(mutex_);
            stop_ = true;
        }
        workAvailable_.notify_all();
        roomAvailable_.notify_all();
    }

    unsigned workers_;
    std::size_t window_;
    ThreadBudget budget_;
    std::ostream& out_;
    const OrderedRunHooks& hooks_;
    OrderedRunEnd end_ = OrderedRunEnd::completed;
    std::vector<char> spillBuffer_;
    const std::string temporaryDirectory_;
    // The workers, one element for each: the thread that claims an index
    // (started_, under the mutex) sets its elements; the calling thread joins
    // them once none is being set (starting_).
    std::vector<WorkerThread> pool_;
    std::vector<WorkerStart> starts_;
    WorkerStacks stacks_; // made by the calling thread before it starts the first worker
    bool stacksMade_ = false;
    std::vector<std::unique_ptr<WorkerState>> workerStates_; // one for each worker, its own

    // What the workers and the writer share. A worker also reads and writes
    // its own slot's spill fields without the mutex (no one else touches
    // them until it has finished); stop_ is read without it, as an atomic.
    util::Mutex mutex_;
    util::Condition workAvailable_; // a piece to take, or the end
    util::Condition chunkReady_;    // results or a finished piece for the writer
    util::Condition roomAvailable_; // a waiting worker may go on
    std::deque<std::unique_ptr<Slot>> slots_ HELIX_GUARDED_BY(mutex_); // written ones are null; indexes stay
    std::size_t nextTaken_ HELIX_GUARDED_BY(mutex_) = 0;
    std::size_t head_ HELIX_GUARDED_BY(mutex_) = 0;         // the piece being written
    unsigned idleWorkers_ HELIX_GUARDED_BY(mutex_) = 0;     // waiting on workAvailable_
    unsigned roomWaiters_ HELIX_GUARDED_BY(mutex_) = 0;     // waiting on roomAvailable_
    std::size_t wanted_ HELIX_GUARDED_BY(mutex_) = 0;       // workers to have: one per piece planned, at most workers_
    std::size_t started_ HELIX_GUARDED_BY(mutex_) = 0;      // indexes of pool_ claimed
    unsigned starting_ HELIX_GUARDED_BY(mutex_) = 0;        // threads being started
    util::Condition startsDone_;                            // starting_ fell to 0
    std::vector<std::string> spareTexts_ HELIX_GUARDED_BY(mutex_); // written texts, emptied, for the next pieces
    bool writerWaiting_ HELIX_GUARDED_BY(mutex_) = false;   // waiting on chunkReady_
    bool closing_ HELIX_GUARDED_BY(mutex_) = false;
    std::atomic<bool> stop_{false};

    // The part of `slot` shared between its worker and the writer.
    SlotShared& sharedOf(Slot& slot) HELIX_REQUIRES(mutex_) { return slot.shared; }
};

const std::atomic<bool>& SlotOutput::stopping() const
{
    return pipeline_.stopFlag();
}

bool SlotOutput::handOver(bool last)
{
    return pipeline_.handOver(slot_, text_, last);
}

} // namespace

unsigned onlineProcessors()
{
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1u;
}

OrderedRunEnd runInOrder(unsigned workers, std::ostream& out, const OrderedRunHooks& hooks)
{
    Pipeline pipeline(workers, out, hooks);
    return pipeline.run();
}

} // namespace analysis
