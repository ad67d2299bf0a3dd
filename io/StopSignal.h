#pragma once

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

// Test seam: records `signalNumber` as if it had arrived (0 forgets it).
void setStopSignalForTesting(int signalNumber);

} // namespace io
