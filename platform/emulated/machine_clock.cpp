#include "platform/emulated/machine_clock.h"

#include "platform/emulated/break_signal.h"
#include "platform/emulated/host.h"
#include "platform/emulated/machine.h"

namespace platform {
namespace {

using Clock = MachineClock::Clock;

void TakeBreakSignalAsCtrlBreak(Machine& machine) {
  if (TakeBreakSignal()) RaiseBreak(machine);
}

// Whether the machine waits for the wall clock now: someone watches it at
// a pace that keeps time, and no key is waiting.
bool HeldToPace(const Machine& machine) {
  return machine.shownInRealTime && !IsInstant(machine.pace) && !KeyInBuffer(machine);
}

// Returns once the work the machine has done so far is due at its pace, or
// as soon as a key is waiting. Apart from the key test, which takes its
// turn at every character and is seldom held.
[[gnu::noinline]] void HoldToPace(Machine& machine) {
  // The pace may change during the sleep, at the user's key.
  while (HeldToPace(machine)) {
    const Clock::time_point now = Clock::now();
    const Clock::time_point due = machine.clock.Due(machine.services, machine.pace, now);
    if (due <= now) return;
    machine.host->SleepUntil(machine, due);
    TakeBreakSignalAsCtrlBreak(machine);
  }
}

}  // namespace

void MachineClock::Restart(const ServiceCalls& services, const Pace& pace, Clock::time_point now) {
  started_ = true;
  startVirtual_ = VirtualTime(services, pace);
  startWall_ = now;
}

Clock::time_point MachineClock::Due(const ServiceCalls& services, const Pace& pace, Clock::time_point now) {
  if (!started_) Restart(services, pace, now);
  const Clock::time_point due =
      startWall_ + std::chrono::duration_cast<Clock::duration>(VirtualTime(services, pace) - startVirtual_);
  if (due - now < -kMostBehind) {
    Restart(services, pace, now);
    return now;
  }
  return due;
}

void TakeHostTurn(Machine& machine) {
  TakeBreakSignalAsCtrlBreak(machine);
  machine.host->Poll(machine);
  if (HeldToPace(machine)) HoldToPace(machine);
}

void WaitForKeyFromHost(Machine& machine) {
  if (!machine.keys.Empty()) return;
  while (machine.keys.Empty()) {
    machine.host->WaitForKey(machine);
    TakeBreakSignalAsCtrlBreak(machine);
  }
  machine.clock.Restart(machine.services, machine.pace, Clock::now());
}

void StepPace(Machine& machine, PaceStep step) {
  machine.pace = SteppedPace(machine.pace, step);
  // The work counted so far is due now: at the new pace it would be due at
  // another time, earlier (a burst) or later (a stall).
  machine.clock.Restart(machine.services, machine.pace, Clock::now());
}

void TakeFileWaitTurn(Machine& machine, std::chrono::milliseconds waited) {
  TakeBreakSignalAsCtrlBreak(machine);
  machine.host->FileReadWaiting(machine, waited);
}

}  // namespace platform
