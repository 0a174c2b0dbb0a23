#include "platform/pacer.h"

#include "platform/pace.h"

namespace platform {

void Pacer::Restart(const Machine& machine) {
  started_ = true;
  startVirtual_ = VirtualTime(machine.services, machine.pace);
  startWall_ = Clock::now();
}

std::chrono::nanoseconds Pacer::UntilDue(const Machine& machine, Clock::time_point now) {
  if (!started_) Restart(machine);
  const std::chrono::nanoseconds elapsed = VirtualTime(machine.services, machine.pace) - startVirtual_;
  const auto untilDue = std::chrono::duration_cast<std::chrono::nanoseconds>(startWall_ + elapsed - now);
  if (untilDue < -kMostBehind) {
    Restart(machine);
    return {};
  }
  return untilDue;
}

void Pacer::Hold(Machine& machine, const Sleep& sleep) {
  if (IsInstant(machine.pace)) return;
  while (!KeyInBuffer(machine)) {
    const std::chrono::nanoseconds untilDue = UntilDue(machine, Clock::now());
    if (untilDue <= std::chrono::nanoseconds::zero()) return;
    // The displays' waits count in milliseconds; a shorter one would spin.
    sleep(std::chrono::ceil<std::chrono::milliseconds>(untilDue));
  }
}

}  // namespace platform
