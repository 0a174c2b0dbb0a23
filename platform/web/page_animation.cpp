/*
 * Passes the machine's events to a recorder that builds a GIF in memory, and makes a finished GIF
 * on request. Recording starts once, runs while recorder_ is set, and is final once over_ is set.
 * While it runs, bytes_ points into the sink that gif_ owns, so these members are set up and
 * dropped together.
 */
#include "platform/web/page_animation.h"

#include <string>
#include <utility>

#include "platform/video_modes.h"

namespace platform {

void PageAnimation::ModeSet(const Machine& machine) {
  if (over_ || machine.videoMode != kGraphicsMode) return;
  if (!recorder_) {
    // Fixed for the whole GIF: 656 x 351 with overscan, otherwise 640 x 350.
    const int width = machine.overscan ? kOverscanWidth : kScreenWidth;
    const int height = machine.overscan ? kOverscanHeight : kScreenHeight;
    auto sink = std::make_unique<encoders::MemorySink>();
    bytes_ = sink.get();
    gif_ = std::make_unique<encoders::GifAnimation>();
    std::string error;  // memory takes every byte
    gif_->Open(std::move(sink), width, height, height, machine.dac, error);
    recorder_.emplace(*gif_, kHold, machine.overscan);
  }
  recorder_->ModeSet(machine);
}

void PageAnimation::Watch(const Machine& machine) {
  if (!recorder_) return;
  recorder_->Watch(machine);
  Bound(machine);
}

void PageAnimation::KeyRead(const Machine& machine) {
  if (!recorder_) return;
  recorder_->KeyRead(machine);
  Bound(machine);
}

void PageAnimation::Ended(const Machine& machine) {
  if (!recorder_) return;
  // Must come first: SoFar needs the live recorder, and with over_ set it would return the still
  // empty ended_.
  ended_ = SoFar(&machine);
  over_ = true;
  recorder_.reset();
  gif_.reset();
  bytes_ = nullptr;
}

// Can drop the recorder, so callers do this last. Checked after the step, so the GIF may pass
// 16,777,216 bytes.
void PageAnimation::Bound(const Machine& machine) {
  if (bytes_->Held().size() >= kMostBytes) Ended(machine);
}

// The recording goes on from a copy of itself, which ends as the run would
// end now.
std::vector<uint8_t> PageAnimation::SoFar(const Machine* running) const {
  if (over_) return ended_;
  if (!recorder_ || !running) return {};
  auto sink = std::make_unique<encoders::MemorySink>(bytes_->Held());
  encoders::MemorySink& held = *sink;
  const std::unique_ptr<encoders::GifAnimation> gif = gif_->Branch(std::move(sink));
  encoders::AnimationRecorder recorder(*recorder_, *gif);
  recorder.Ended(*running);
  std::string error;
  if (recorder.Failed() || recorder.Frames() == 0 || !gif->Close(error)) return {};
  // Taken after Close, while gif still owns the sink.
  return held.Take();
}

}  // namespace platform
