#pragma once
// Ctrl-C from the terminal. SIGINT only sets a flag, since nothing else is
// safe in a signal handler; a host turns it into Ctrl-Break at its next poll.

namespace platform {

// Catches SIGINT from now on. Blocking system calls are not restarted after
// it, so a host that sleeps wakes up to see the flag.
void CatchBreakSignal();

// True once for every SIGINT since the last call.
bool TakeBreakSignal();

}  // namespace platform
