/*
 * Carries bytes from the raw terminal through decoder_ into the machine's key buffer, and sleeps
 * while there are none. WaitForKey alternates its takeInput callback with Sleep, shortening the
 * sleep while the decoder holds an unfinished sequence. Signals noticed during a sleep are kept in
 * members until TakeResize or TakeContinue collects them. Once hungUp_ is set, the terminal is not
 * read again.
 */
#include "platform/tty/input.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/emulated/break_signal.h"
#include "platform/pc_keys.h"

namespace platform {
namespace {

// How long the rest of an escape sequence may take after its Esc.
constexpr std::chrono::milliseconds kEscapeTimeout{80};

}  // namespace

void TerminalInput::TakeKeys(Machine& machine) {
  if (!terminal_.IsOpen() || hungUp_) return;
  const std::optional<std::string> bytes = terminal_.ReadAvailable();
  if (!bytes) {
    hungUp_ = true;
    machine.keys.Push(pc_keys::kEsc);
    return;
  }
  // An empty read must not renew lastInput_, or a lone Esc would keep being put off.
  if (!bytes->empty()) {
    decoder_.Feed(*bytes);
    lastInput_ = Clock::now();
  }
  if (decoder_.Holding() && Clock::now() - lastInput_ >= kEscapeTimeout) decoder_.TimeOut();
  while (const std::optional<TerminalKey> key = decoder_.Next()) {
    if (key->isBreak) {
      RaiseBreak(machine);
    } else if (key->paceStep) {
      StepPace(machine, *key->paceStep);
    } else {
      machine.keys.Push(key->stroke);  // beyond 15 keys the PC drops them too
    }
  }
}

void TerminalInput::Sleep(Machine& machine, int milliseconds) {
  const RawTerminal::Wake wake = terminal_.WaitForInput(milliseconds, [this] {
    resizeSignalled_ = resizeSignalled_ || RawTerminal::TakeResize();
    continueSignalled_ = continueSignalled_ || RawTerminal::TakeContinue();
    return BreakSignalPending() || resizeSignalled_ || continueSignalled_;
  });
  if (wake == RawTerminal::Wake::kHangUp) {
    // Must come before hungUp_ is set, since TakeKeys then returns at once and the last bytes
    // would be lost.
    TakeKeys(machine);  // what came before the hang-up, then the end
    hungUp_ = true;
  }
}

void TerminalInput::WaitForKey(Machine& machine, const std::function<void(Machine&)>& takeInput,
                               std::optional<Clock::time_point> until) {
  while (machine.keys.Empty() && !BreakSignalPending()) {
    if (hungUp_) {
      machine.keys.Push(pc_keys::kEsc);  // nothing else can come any more
      break;
    }
    takeInput(machine);
    if (!machine.keys.Empty()) break;
    int timeout = -1;
    if (decoder_.Holding()) {
      // With 30 ms gone, 50 remain and the sleep is 51: the extra one covers the fraction cut off.
      // The minimum of 1 keeps an overdue sequence from giving a negative timeout, which would
      // sleep without limit.
      const auto left = kEscapeTimeout - (Clock::now() - lastInput_);
      timeout = static_cast<int>(
          std::max<long long>(1, std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1));
    }
    if (until) {
      // Rounded up, so 0.4 ms left sleeps 1 ms instead of ending early.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
      if (left <= 0) break;
      timeout = timeout < 0 ? static_cast<int>(left) : std::min(timeout, static_cast<int>(left));
    }
    Sleep(machine, timeout);
  }
}

bool TerminalInput::TakeResize() {
  const bool resized = resizeSignalled_ || RawTerminal::TakeResize();
  resizeSignalled_ = false;
  return resized;
}

bool TerminalInput::TakeContinue() {
  const bool continued = continueSignalled_ || RawTerminal::TakeContinue();
  continueSignalled_ = false;
  return continued;
}

}  // namespace platform
