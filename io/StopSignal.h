#pragma once

#include <signal.h>

namespace io {

// SIGINT, SIGTERM, SIGHUP and SIGPIPE ask the program to stop. The handler only
// records the signal; long work (reading, writing, searching) looks at
// stopRequested() between blocks and unwinds, so its temporaries are removed
// and the terminal is given back before the process ends by endByStopSignal().
//
// A second stop signal while the first is being handled is the same stop: the
// unwinding goes on, and the process ends by the first signal. A third (SIGPIPE
// never counts: a closed pipe gives one for every write) ends it at once:
// `urgentCleanup` (async-signal-safe, may be null) runs first, then the signal
// takes its default course; a save's locked temporary may stay, which the next
// save of that name sweeps. A signal that was ignored when the program started
// stays ignored.
void catchStopSignals(void (*urgentCleanup)() = nullptr);

// The first stop signal received, or 0.
int stopSignal();
inline bool stopRequested() { return stopSignal() != 0; }

// Ends the process the way the recorded signal would have: default course,
// signal raised again (128 + its number for the parent). Does nothing when no
// signal was recorded.
void endByStopSignal();

// While it lives, the calling thread holds the stop signals back, and every
// thread it starts meanwhile inherits that: threads that only compute are
// started under it, so the stop signals go, in the order they come, to the
// thread that looks at them. The thread's own mask is given back at the end.
class StopSignalsHeldBack {
public:
    StopSignalsHeldBack();
    ~StopSignalsHeldBack();
    StopSignalsHeldBack(const StopSignalsHeldBack&) = delete;
    StopSignalsHeldBack& operator=(const StopSignalsHeldBack&) = delete;

private:
    sigset_t before_;
};

// Test seam: records `signalNumber` as if it had arrived (0 forgets it).
void setStopSignalForTesting(int signalNumber);

} // namespace io
