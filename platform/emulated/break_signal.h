#pragma once
// Ctrl+C from the terminal. SIGINT only sets a flag, since nothing else is
// safe in a signal handler; the platform's key services turn it into
// Ctrl-Break (machine_clock.h), the one place that does.

namespace platform {

// Catches SIGINT from now on. Blocking system calls are not restarted after
// it, so a display that sleeps wakes up and returns.
void CatchBreakSignal();

// True once for every SIGINT since the last call.
bool TakeBreakSignal();

// A SIGINT has come and not been taken yet: a display's wait ends on it.
bool BreakSignalPending();

}  // namespace platform
