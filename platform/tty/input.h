#pragma once
// Keys from the user's terminal in raw mode, for any display that reads its
// keys there: the bytes taken as they come and decoded into the PC's keys
// (an Esc alone once the rest of a sequence is overdue), Ctrl+C typed in
// raw mode as Ctrl-Break, a hang-up as Esc; and the sleeps on the
// terminal's input and signals in between.

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/emulated/machine.h"
#include "platform/tty/keys.h"
#include "platform/tty/raw_terminal.h"

namespace platform {

class TerminalInput {
 public:
  explicit TerminalInput(RawTerminal& terminal) : terminal_(terminal) {}

  // Bytes that came while a reply was awaited: keys typed meanwhile.
  void Feed(std::string_view bytes) { decoder_.Feed(bytes); }

  // Takes what the terminal has sent into the key buffer. The first look
  // after a hang-up gives Esc: as with a window closed, the program ends as
  // Esc ends it.
  void TakeKeys(Machine& machine);

  // Sleeps until the terminal has input, a signal comes or the time is up
  // (-1: no limit).
  void Sleep(Machine& machine, int milliseconds);

  // Sleeps until a key is in the buffer or a Ctrl+C has come, or until the
  // moment given; takeInput takes the display's signals and the keys
  // (TakeKeys) before each sleep.
  void WaitForKey(Machine& machine, const std::function<void(Machine&)>& takeInput,
                  std::optional<std::chrono::steady_clock::time_point> until = std::nullopt);

  // True once for every resize or continue from a stop since the last look,
  // whether a sleep saw it or not.
  bool TakeResize();
  bool TakeContinue();

  bool HungUp() const { return hungUp_; }

 private:
  using Clock = std::chrono::steady_clock;

  RawTerminal& terminal_;
  TerminalKeyDecoder decoder_;
  Clock::time_point lastInput_{};
  bool hungUp_ = false;
  bool resizeSignalled_ = false;
  bool continueSignalled_ = false;
};

}  // namespace platform
