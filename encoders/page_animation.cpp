#include "encoders/page_animation.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/pace.h"
#include "platform/video_modes.h"

namespace encoders {

using platform::IsInstant;
using platform::kGraphicsMode;
using platform::kOverscanHeight;
using platform::kOverscanWidth;
using platform::kScreenHeight;
using platform::kScreenWidth;
using platform::Machine;

bool LaterFrames::AddFrame(std::span<const uint8_t> picture, std::chrono::nanoseconds start,
                           std::chrono::nanoseconds end, std::string& error) {
  if (held_.size() == kMostHeld) {
    const Held& first = held_.front();
    const bool written = gif_.AddFrame(first.picture, first.start, first.end, error);
    held_.pop_front();
    if (!written) return false;
  }
  held_.push_back({{picture.begin(), picture.end()}, start, end});
  return true;
}

int LaterFrames::Frames() const {
  const auto shows = [this](const Held& frame) { return frame.end / Tick() > frame.start / Tick(); };
  return gif_.Frames() + int(std::count_if(held_.begin(), held_.end(), shows));
}

bool LaterFrames::WriteHeld(GifAnimation& gif, std::string& error) const {
  for (const Held& frame : held_) {
    if (!gif.AddFrame(frame.picture, frame.start, frame.end, error)) return false;
  }
  return true;
}

bool LaterFrames::WriteHeld(std::string& error) {
  const bool written = WriteHeld(gif_, error);
  held_.clear();
  return written;
}

void PageAnimation::ModeSet(const Machine& machine) {
  if (over_ || machine.videoMode != kGraphicsMode) return;
  if (!recorder_) {
    const int width = machine.overscan ? kOverscanWidth : kScreenWidth;
    const int height = machine.overscan ? kOverscanHeight : kScreenHeight;
    auto sink = std::make_unique<MemorySink>();
    bytes_ = sink.get();
    gif_ = std::make_unique<GifAnimation>();
    std::string error;  // memory takes every byte
    gif_->Open(std::move(sink), width, height, height, machine.dac, error);
    later_ = std::make_unique<LaterFrames>(*gif_);
    recorder_.emplace(*later_, kHold, machine.overscan);
  }
  recorder_->ModeSet(machine);
}

// At the instant pace no machine time passes between two key tests, so no
// frame falls due while a page is drawn; what a key test could still do,
// the picture drawn on a cleared screen taking the cleared frame's place,
// the key read that ends the page does as well, with the picture as it then
// stands (as do the end of the run and a GIF asked for meanwhile). The
// drawing then never waits for a look at the whole picture.
void PageAnimation::Watch(const Machine& machine) {
  if (!recorder_ || IsInstant(machine.pace)) return;
  recorder_->Watch(machine);
  Bound(machine);
}

void PageAnimation::KeyRead(const Machine& machine) {
  if (!recorder_) return;
  recorder_->KeyRead(machine);
  Bound(machine);
}

void PageAnimation::PageShown() {
  std::string error;  // memory takes every byte
  if (later_) later_->WriteHeld(error);
}

void PageAnimation::Ended(const Machine& machine) {
  if (!recorder_) return;
  ended_ = SoFar(&machine);
  over_ = true;
  recorder_.reset();
  later_.reset();
  gif_.reset();
  bytes_ = nullptr;
}

void PageAnimation::Bound(const Machine& machine) {
  if (bytes_->Held().size() >= kMostBytes) Ended(machine);
}

// The recording goes on from a copy of itself, which ends as the run would
// end now.
std::vector<uint8_t> PageAnimation::SoFar(const Machine* running) const {
  if (over_) return ended_;
  if (!recorder_ || !running) return {};
  auto sink = std::make_unique<MemorySink>(bytes_->Held());
  MemorySink& held = *sink;
  const std::unique_ptr<GifAnimation> gif = gif_->Branch(std::move(sink));
  std::string error;
  later_->WriteHeld(*gif, error);
  AnimationRecorder recorder(*recorder_, *gif);
  recorder.Ended(*running);
  if (recorder.Failed() || recorder.Frames() == 0 || !gif->Close(error)) return {};
  return held.Take();
}

}  // namespace encoders
