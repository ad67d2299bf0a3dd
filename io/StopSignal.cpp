#include "io/StopSignal.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace io {

namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Read by every thread of the flat-file search, written by the handler: a
// lock-free atomic is both signal-safe and free of data races.
std::atomic<int> recordedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
// Stop signals after the first, SIGPIPE aside: a closed pipe gives one for
// every write, and that is no one asking again.
std::atomic<int> laterSignals{0};
void (*urgent)() = nullptr;

void setCourse(int signalNumber, void (*handler)(int))
{
    struct sigaction sa {};
    sa.sa_handler = handler;
    // Every stop signal waits while the handler runs: the kernel would otherwise
    // start a second signal's handler on top of the first's before the first
    // records itself (two signals pending at once, as when the process was not
    // scheduled between them), and the later signal would be taken for the first.
    sigemptyset(&sa.sa_mask);
    for (const int s : stopSignals) {
        sigaddset(&sa.sa_mask, s);
    }
    // No SA_RESTART: a blocking read or wait returns with EINTR and its loop looks at the flag.
    sa.sa_flags = 0;
    sigaction(signalNumber, &sa, nullptr);
}

extern "C" void onStopSignal(int signalNumber)
{
    int none = 0;
    if (recordedSignal.compare_exchange_strong(none, signalNumber)) {
        return;
    }
    // The second is the same stop (a closed terminal sends SIGHUP twice, a
    // shell may send SIGINT and then SIGTERM): the unwinding goes on. Only a
    // third asks to end now.
    if (signalNumber == SIGPIPE || laterSignals.fetch_add(1) + 1 < 2) {
        return;
    }
    if (urgent != nullptr) {
        urgent();
    }
    setCourse(signalNumber, SIG_DFL);
    raise(signalNumber);
}

} // namespace

void catchStopSignals(void (*urgentCleanup)())
{
    urgent = urgentCleanup;
    for (const int s : stopSignals) {
        // A signal ignored by whoever started us (nohup, a background job) stays ignored.
        struct sigaction current {};
        if (sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
            continue;
        }
        setCourse(s, onStopSignal);
    }
}

int stopSignal()
{
    return recordedSignal;
}

void endByStopSignal()
{
    const int s = recordedSignal;
    if (s == 0) {
        return;
    }
    setCourse(s, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, s);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(s);
    // Only reached if the signal is ignored by an inherited mask we cannot change.
    _exit(128 + s);
}

void setStopSignalForTesting(int signalNumber)
{
    recordedSignal = signalNumber;
    laterSignals = 0;
}

StopSignalsHeldBack::StopSignalsHeldBack()
{
    sigset_t stops;
    sigemptyset(&stops);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        sigaddset(&stops, s);
    }
    pthread_sigmask(SIG_BLOCK, &stops, &before_);
}

StopSignalsHeldBack::~StopSignalsHeldBack()
{
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

} // namespace io
