#pragma once
// Holds a real display's wall time to the old machine's time: the viewer
// draws no faster than the machine's pace lets it, so a page builds up as it
// did there. The display sleeps on its own events meanwhile, so a key, a
// break or a closed window is taken as soon as it comes.

#include <chrono>
#include <functional>

#include "platform/machine.h"

namespace platform {

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;
  // Sleeps on the display's events, presenting the picture when a frame is
  // due, for at most the time given.
  using Sleep = std::function<void(std::chrono::milliseconds)>;

  // Waiting this far behind the machine's time (a slow present, a wait for
  // the file, the window dragged) is not made up for with a burst of
  // drawing: the pace is taken up again from where the drawing stands.
  static constexpr std::chrono::milliseconds kMostBehind{100};

  // Returns once the work the machine has done so far is due at its pace,
  // or as soon as a key is waiting; at once when the pace is instant.
  void Hold(Machine& machine, const Sleep& sleep);

  // The machine's time stood still while the wall clock ran (the viewer
  // waited for a key): its pace is counted from now on.
  void Restart(const Machine& machine);

 private:
  std::chrono::nanoseconds UntilDue(const Machine& machine, Clock::time_point now);

  bool started_ = false;
  std::chrono::nanoseconds startVirtual_{};
  Clock::time_point startWall_{};
};

}  // namespace platform
