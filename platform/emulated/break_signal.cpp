#include "platform/emulated/break_signal.h"

#include <signal.h>

#include <atomic>

namespace platform {
namespace {

std::atomic<bool> breakSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnInterrupt(int) { breakSignalled.store(true); }

}  // namespace

void CatchBreakSignal() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
}

// Looked at on every key test: a plain load first, the exchange only once
// a signal has come.
bool TakeBreakSignal() { return breakSignalled.load(std::memory_order_relaxed) && breakSignalled.exchange(false); }

bool BreakSignalPending() { return breakSignalled.load(std::memory_order_relaxed); }

}  // namespace platform
