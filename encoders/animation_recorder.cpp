#include "encoders/animation_recorder.h"

#include <algorithm>

#include "platform/pace.h"
#include "platform/palette.h"

namespace encoders {
namespace {

using std::chrono::nanoseconds;

// Whole hundredths since the run began: a frame's delay is the difference
// of its end's and its start's, so no remainder is lost.
int64_t Hundredths(nanoseconds time) { return time / std::chrono::milliseconds(10); }

}  // namespace

nanoseconds AnimationRecorder::Time(const platform::Machine& machine) const {
  return platform::VirtualTime(machine.services, machine.pace) + held_;
}

// The picture goes black as the graphics mode is set: the first frame, from
// the run's start.
void AnimationRecorder::Start() {
  started_ = true;
  pending_.ShowBlack();
  pendingStart_ = nanoseconds(0);
}

void AnimationRecorder::WritePending(nanoseconds until) {
  if (Failed()) return;
  const platform::IndexPicture frame = pending_.Picture();
  if (!gif_.AddFrame({frame.indices, std::size_t(frame.width) * frame.height}, Hundredths(until) - Hundredths(pendingStart_), error_)) return;
  ++frames_;
}

void AnimationRecorder::TakeFrame(const platform::Machine& machine, nanoseconds now) {
  if (!pending_.Outdated(machine)) return;
  if (now - pendingStart_ >= kFrameSpacing) {
    WritePending(now);
    pendingStart_ = now;
  }
  pending_.Take(machine);
}

void AnimationRecorder::Watch(const platform::Machine& machine) {
  if (machine.videoMode != platform::kGraphicsMode) return;
  if (!started_) Start();
  const nanoseconds now = Time(machine);
  if (now - pendingStart_ >= kFrameSpacing) TakeFrame(machine, now);
}

void AnimationRecorder::KeyRead(const platform::Machine& machine) {
  if (machine.videoMode != platform::kGraphicsMode) return;
  if (!started_) Start();
  TakeFrame(machine, Time(machine));
  held_ += hold_;
}

void AnimationRecorder::Ended(const platform::Machine& machine) {
  if (!started_) return;
  if (machine.videoMode == platform::kGraphicsMode && pending_.Outdated(machine)) KeyRead(machine);
  WritePending(Time(machine));
}

}  // namespace encoders
