#include "encoders/animation_recorder.h"

#include <algorithm>

#include "platform/pace.h"

namespace encoders {

using std::chrono::nanoseconds;

AnimationRecorder::AnimationRecorder(AnimationWriter& writer, nanoseconds hold, bool overscan)
    : writer_(writer), hold_(hold) {
  for (Frame& frame : frames_shown_) frame.picture.SetOverscan(overscan);
}

nanoseconds AnimationRecorder::Time(const platform::Machine& machine) const {
  return platform::VirtualTime(machine.services, machine.pace) + held_;
}

// The picture goes black as the graphics mode is set: the first frame, from
// the run's start.
void AnimationRecorder::Start() {
  started_ = true;
  Current().picture.ShowBlack();
  Current().start = nanoseconds(0);
  Current().shown = true;
}

void AnimationRecorder::WriteLast(nanoseconds until) {
  const Frame& last = Last();
  if (!last.shown || Failed()) return;
  const platform::IndexPicture frame = last.picture.Picture();
  writer_.AddFrame({frame.indices, std::size_t(frame.width) * frame.height}, last.start, until, error_);
}

void AnimationRecorder::NextFrame(const platform::Machine* machine, nanoseconds now) {
  WriteLast(Current().start);
  current_ = 1 - current_;
  Frame& frame = Current();
  if (machine) {
    frame.picture.Take(*machine);
  } else {
    frame.picture.ShowBlack();
  }
  frame.start = now;
  frame.shown = true;
  currentIsClear_ = false;
}

void AnimationRecorder::Watch(const platform::Machine& machine) {
  if (machine.videoMode != platform::kGraphicsMode) return;
  if (!started_) Start();
  const nanoseconds now = Time(machine);
  const bool due = now - Current().start >= kFrameSpacing;
  if ((!due && !currentIsClear_) || !Current().picture.Outdated(machine)) return;
  if (due) {
    NextFrame(&machine, now);
  } else {
    // The screen was clear for less than a frame's spacing: the picture
    // drawn on it takes the cleared frame's place.
    Current().picture.Take(machine);
    currentIsClear_ = false;
  }
}

void AnimationRecorder::KeyRead(const platform::Machine& machine) {
  if (machine.videoMode != platform::kGraphicsMode) return;
  if (!started_) Start();
  const nanoseconds now = Time(machine);
  if (Current().picture.Outdated(machine)) {
    if (now - Current().start >= kFrameSpacing) {
      NextFrame(&machine, now);
    } else {
      // Too soon for a frame of its own: the page takes the current frame's
      // place, from now on, and the frame before lasts until now. (The first
      // frame has none before it: the page starts where it did.)
      Current().picture.Take(machine);
      if (Last().shown) Current().start = now;
    }
  }
  currentIsClear_ = false;
  // The page is held to the writer's next tick at least, so that it lasts
  // one of its delays and is a frame however short the hold.
  const nanoseconds tick = writer_.Tick();
  const nanoseconds shownUntil = (Current().start / tick + 1) * tick;
  held_ += std::max(hold_, shownUntil - now);
}

void AnimationRecorder::ModeSet(const platform::Machine& machine) {
  if (machine.videoMode != platform::kGraphicsMode || !started_ || !Current().picture.Outdated(machine)) return;
  // The screen went clear as the mode set began, before its time was counted.
  platform::ServiceCalls before = machine.services;
  before.graphicsModeSets -= std::min<uint64_t>(before.graphicsModeSets, 1);
  const nanoseconds now = platform::VirtualTime(before, machine.pace) + held_;
  NextFrame(nullptr, std::max(now, Current().start));
  currentIsClear_ = true;
}

void AnimationRecorder::Ended(const platform::Machine& machine) {
  if (!started_) return;
  if (machine.videoMode == platform::kGraphicsMode && Current().picture.Outdated(machine)) KeyRead(machine);
  // The screen cleared after the last page is not between pages: the page
  // lasts to the end.
  if (currentIsClear_ && Last().shown) {
    Current().shown = false;
    current_ = 1 - current_;
  }
  const nanoseconds end = Time(machine);
  WriteLast(Current().start);
  current_ = 1 - current_;
  WriteLast(end);
}

}  // namespace encoders
