#pragma once
// The old machine's clock, and the host's turn. The services that cost the
// viewer's time (the key test, the key read, a wait for the file) give the
// display its turn here: Ctrl+C is taken as Ctrl-Break, the display takes
// its events, and a machine shown in real time is held to its pace, so that
// a page builds up as it did there. Meanwhile the display sleeps on its own
// events (Host::SleepUntil), so a key, a break or a closed window is taken
// as soon as it comes.

#include <chrono>

#include "platform/pace.h"

namespace platform {

struct Machine;

// The wall time at which the machine's work so far is due at its pace.
class MachineClock {
 public:
  using Clock = std::chrono::steady_clock;
  // Waiting this far behind the machine's time (a slow present, a wait for
  // the file, the window dragged) is not made up for with a burst of
  // drawing: the pace is taken up again from where the drawing stands.
  static constexpr std::chrono::milliseconds kMostBehind{100};

  // When the work counted in services is due; the clock starts at the first
  // look, and starts again when it is more than kMostBehind behind.
  Clock::time_point Due(const ServiceCalls& services, const Pace& pace, Clock::time_point now);
  // The machine's time stood still while the wall clock ran (the viewer
  // waited for a key): its pace is counted from now on.
  void Restart(const ServiceCalls& services, const Pace& pace, Clock::time_point now);

 private:
  bool started_ = false;
  std::chrono::nanoseconds startVirtual_{};
  Clock::time_point startWall_{};
};

// The display's turn at a key test: Ctrl+C as Ctrl-Break, the display's
// events, then the hold to the pace, which ends early once a key is waiting.
void TakeHostTurn(Machine& machine);

// The display's turn at a key read: it sleeps on its events until a key is
// in the buffer; the machine's pace is counted again from then on.
void WaitForKeyFromHost(Machine& machine);

// The display's turn while the viewer waits for the file's data.
void TakeFileWaitTurn(Machine& machine, std::chrono::milliseconds waited);

// The user's key for the pace (see SteppedPace): the machine goes on at the
// new pace from where the drawing stands, without a burst or a pause.
void StepPace(Machine& machine, PaceStep step);

}  // namespace platform
