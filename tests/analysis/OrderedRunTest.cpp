#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/OrderedRun.h"

namespace {

using analysis::OrderedOutput;
using analysis::OrderedRunEnd;
using analysis::OrderedWork;

// A piece that writes `rows` rows of its own, each handed over, after `delay`.
struct Rows final : OrderedWork {
    Rows(int n, int rowCount, std::chrono::microseconds wait) : number(n), rows(rowCount), delay(wait) {}
    void run(OrderedOutput& output) override
    {
        std::this_thread::sleep_for(delay);
        for (int r = 0; r < rows; ++r) {
            output.text() += text(number, r);
            if (!output.pass()) {
                return;
            }
        }
    }
    static std::string text(int number, int row)
    {
        return "piece " + std::to_string(number) + " row " + std::to_string(row) + std::string(40, '.') + "\n";
    }
    int number;
    int rows;
    std::chrono::microseconds delay;
};

struct Planned {
    int pieces;
    int rows(int n) const { return n % 7 == 1 ? 40000 : n % 3 == 0 ? 0 : 1 + n % 50; } // a few large ones
    // The earlier a piece the longer it takes, so later ones finish first and wait.
    std::chrono::microseconds delay(int n) const { return std::chrono::microseconds(n % 5 == 0 ? 3000 : 0); }
    std::string expected() const
    {
        std::string all;
        for (int n = 0; n < pieces; ++n) {
            for (int r = 0; r < rows(n); ++r) {
                all += Rows::text(n, r);
            }
        }
        return all;
    }
};

OrderedRunEnd runPlanned(const Planned& planned, unsigned workers, std::ostream& out, int batch = 3)
{
    int next = 0;
    analysis::OrderedRunHooks hooks;
    hooks.plan = [&](std::vector<std::unique_ptr<OrderedWork>>& into) {
        if (next == planned.pieces) {
            return false;
        }
        for (int i = 0; i < batch && next < planned.pieces; ++i, ++next) {
            into.push_back(std::make_unique<Rows>(next, planned.rows(next), planned.delay(next)));
        }
        return true;
    };
    return analysis::runInOrder(workers, out, hooks);
}

// Whatever the threads and however the pieces overtake each other, the text
// is each piece's in the order given; large results behind others go through
// a temporary file, or wait where there is none to be had.
TEST(OrderedRun, WritesEveryPieceInTheOrderGiven)
{
    const Planned planned{60};
    const std::string expected = planned.expected();
    const char* before = std::getenv("TMPDIR");
    const std::string kept = before != nullptr ? before : "";
    for (const char* tmp : {static_cast<const char*>(nullptr), "/nonexistent/helix-no-temporary"}) {
        if (tmp != nullptr) {
            ::setenv("TMPDIR", tmp, 1);
        }
        for (const unsigned workers : {1u, 4u, 16u, 40u}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, TMPDIR " + (tmp != nullptr ? tmp : "as it was"));
            std::ostringstream out;
            EXPECT_EQ(runPlanned(planned, workers, out), OrderedRunEnd::completed);
            EXPECT_TRUE(out.str() == expected) << out.str().size() << " bytes of " << expected.size();
        }
    }
    if (before != nullptr) {
        ::setenv("TMPDIR", kept.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

TEST(OrderedRun, HooksChooseWhatIsWrittenAndEndTheRun)
{
    const Planned planned{30};
    int next = 0;
    int writtenCount = 0;
    analysis::OrderedRunHooks hooks;
    hooks.plan = [&](std::vector<std::unique_ptr<OrderedWork>>& into) {
        if (next == planned.pieces) {
            return false;
        }
        into.push_back(std::make_unique<Rows>(next, 2, std::chrono::microseconds(0)));
        ++next;
        return true;
    };
    // Only the odd pieces' text is kept; the run ends once piece 9 is written.
    hooks.keep = [](const OrderedWork& work) { return static_cast<const Rows&>(work).number % 2 == 1; };
    hooks.written = [&](OrderedWork& work) {
        ++writtenCount;
        return static_cast<Rows&>(work).number != 9;
    };
    std::ostringstream out;
    EXPECT_EQ(analysis::runInOrder(4, out, hooks), OrderedRunEnd::ended);
    std::string expected;
    for (int n = 1; n <= 9; n += 2) {
        expected += Rows::text(n, 0) + Rows::text(n, 1);
    }
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(writtenCount, 10);
}

TEST(OrderedRun, AFailedWriteEndsTheRunAndStopsTheWorkers)
{
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    EXPECT_EQ(runPlanned(Planned{40}, 4, out), OrderedRunEnd::outputFailed);
}

// What a worker keeps is handed to every piece it runs after, and each
// worker keeps its own: counted there, the pieces add up, on as many states as
// there were workers at most (or as the hooks wanted, when fewer), one alone
// on one thread.
TEST(OrderedRun, EachWorkerKeepsItsStateFromPieceToPiece)
{
    struct Count final : analysis::WorkerState {
        int pieces = 0;
    };
    struct Seen {
        std::mutex mutex;
        std::set<const Count*> states;
    };
    struct Counted final : OrderedWork {
        explicit Counted(Seen& seenBy) : seen(seenBy) {}
        void run(OrderedOutput& output) override
        {
            std::unique_ptr<analysis::WorkerState>& kept = output.workerState();
            if (!kept) {
                kept = std::make_unique<Count>();
            }
            auto& count = static_cast<Count&>(*kept);
            ++count.pieces;
            std::this_thread::sleep_for(std::chrono::microseconds(300)); // long enough for the others to start
            output.text() += std::to_string(count.pieces) + "\n";
            const std::lock_guard lock(seen.mutex);
            seen.states.insert(&count);
        }
        Seen& seen;
    };
    // The run's workers, and how many the hooks want (0: none said, one for each piece).
    const struct {
        unsigned workers;
        std::size_t wanted;
    } cases[] = {{1, 0}, {3, 0}, {8, 2}};
    for (const auto& tried : cases) {
        const unsigned workers = tried.workers;
        const std::size_t wanted = tried.wanted;
        SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(wanted) + " wanted");
        Seen seen;
        int planned = 0;
        analysis::OrderedRunHooks hooks;
        if (wanted > 0) {
            hooks.workersWanted = [wanted] { return wanted; };
        }
        hooks.plan = [&](std::vector<std::unique_ptr<OrderedWork>>& into) {
            if (planned == 20) {
                return false;
            }
            into.push_back(std::make_unique<Counted>(seen));
            ++planned;
            return true;
        };
        std::ostringstream out;
        ASSERT_EQ(analysis::runInOrder(workers, out, hooks), OrderedRunEnd::completed);
        EXPECT_GE(seen.states.size(), 1u);
        EXPECT_LE(seen.states.size(), wanted > 0 ? wanted : workers);
        if (workers == 1) {
            std::string counts;
            for (int n = 1; n <= 20; ++n) {
                counts += std::to_string(n) + "\n";
            }
            EXPECT_EQ(out.str(), counts);
        }
    }
}


// Nested calls that keep `levels` frames of 16 KiB on the stack.
[[gnu::noinline]] unsigned deepCalls(unsigned levels)
{
    volatile char frame[16 * 1024];
    frame[0] = 1;
    frame[sizeof frame - 1] = 1;
    return levels == 0 ? frame[0] : deepCalls(levels - 1) + frame[sizeof frame - 1];
}

// The workers' stacks are the run's own: each is as large as a thread gets
// by default, so that a piece may go as deep as it could on any thread.
TEST(OrderedRun, APieceHasTheStackOfAnyThread)
{
    pthread_attr_t defaults;
    ASSERT_EQ(::pthread_getattr_default_np(&defaults), 0);
    std::size_t size = 0;
    ::pthread_attr_getstacksize(&defaults, &size);
    ::pthread_attr_destroy(&defaults);
    const auto levels = static_cast<unsigned>(size / 2 / (16 * 1024));

    struct Deep final : OrderedWork {
        explicit Deep(unsigned n) : levels(n) {}
        void run(OrderedOutput& output) override { output.text() += std::to_string(deepCalls(levels)) + "\n"; }
        unsigned levels;
    };
    int next = 0;
    analysis::OrderedRunHooks hooks;
    hooks.plan = [&](std::vector<std::unique_ptr<OrderedWork>>& into) {
        if (next == 8) {
            return false;
        }
        into.push_back(std::make_unique<Deep>(levels));
        ++next;
        return true;
    };
    std::ostringstream out;
    EXPECT_EQ(analysis::runInOrder(4, out, hooks), OrderedRunEnd::completed);
    std::string expected;
    for (int n = 0; n < 8; ++n) {
        expected += std::to_string(levels + 1) + "\n";
    }
    EXPECT_EQ(out.str(), expected);
}

} // namespace
