#pragma once
// The page's run recorded as an animated GIF, as wello-render --animate
// records its run: the same recorder, given the pictures at the same key
// tests, key reads and mode sets, in the machine's own time, each page held
// a second (the page's wait for its key takes none of the machine's time).
// The GIF is kept in memory, to be saved at any moment: the run so far,
// its picture as it stands held too. A long run stops being recorded once
// its GIF reaches kMostBytes; the GIF then ends there. A frame is put into
// the GIF when the next one comes or when the page waits for its key, so
// that a page's key does not wait for the frame before the page.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "encoders/animation_recorder.h"
#include "encoders/animation_writer.h"
#include "encoders/gif_animation.h"
#include "encoders/memory_sink.h"
#include "platform/machine.h"

namespace platform {

// The frames to a GIF one behind: each is written as the next comes, the
// last when told.
class LaterFrames final : public encoders::AnimationWriter {
 public:
  explicit LaterFrames(encoders::GifAnimation& gif) : gif_(gif) {}

  bool AddFrame(std::span<const uint8_t> picture, std::chrono::nanoseconds start, std::chrono::nanoseconds end,
                std::string& error) override;
  std::chrono::nanoseconds Tick() const override { return gif_.Tick(); }
  int Frames() const override;
  bool Close(std::string& error) override { return WriteHeld(gif_, error) && gif_.Close(error); }

  // The frame held back, into gif (this one's, or a branch of it).
  bool WriteHeld(encoders::GifAnimation& gif, std::string& error) const;
  bool WriteHeld(std::string& error);

 private:
  encoders::GifAnimation& gif_;
  std::vector<uint8_t> held_;  // empty for none
  std::chrono::nanoseconds start_{0};
  std::chrono::nanoseconds end_{0};
};

class PageAnimation {
 public:
  static constexpr std::size_t kMostBytes = std::size_t(16) << 20;
  static constexpr std::chrono::seconds kHold{1};

  // A mode was set: the first graphics mode starts the recording, in the
  // machine's colours and with its overscan.
  void ModeSet(const Machine& machine);
  void Watch(const Machine& machine);
  void KeyRead(const Machine& machine);
  void Ended(const Machine& machine);
  // The page waits for a key: the frame held back goes into the GIF.
  void KeyWaited();

  // The GIF of the run so far (running: the machine, while the program
  // runs); empty before the first picture.
  std::vector<uint8_t> SoFar(const Machine* running) const;

 private:
  // Ends the recording at its limit.
  void Bound(const Machine& machine);

  encoders::MemorySink* bytes_ = nullptr;  // the GIF's sink, while recording
  std::unique_ptr<encoders::GifAnimation> gif_;
  std::unique_ptr<LaterFrames> later_;
  std::optional<encoders::AnimationRecorder> recorder_;
  std::vector<uint8_t> ended_;  // the whole GIF, once the recording has ended
  bool over_ = false;
};

}  // namespace platform
