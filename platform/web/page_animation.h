#pragma once
// The page's run recorded as an animated GIF, as wello-render --animate
// records its run: the same recorder, given the pictures at the same key
// tests, key reads and mode sets, in the machine's own time, each page held
// a second (the page's wait for its key takes none of the machine's time).
// The GIF is kept in memory, to be saved at any moment: the run so far,
// its picture as it stands held too. A long run stops being recorded once
// its GIF reaches kMostBytes; the GIF then ends there.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "encoders/animation_recorder.h"
#include "encoders/gif_animation.h"
#include "encoders/memory_sink.h"
#include "platform/machine.h"

namespace platform {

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

  // The GIF of the run so far (running: the machine, while the program
  // runs); empty before the first picture.
  std::vector<uint8_t> SoFar(const Machine* running) const;

 private:
  // Ends the recording at its limit.
  void Bound(const Machine& machine);

  encoders::MemorySink* bytes_ = nullptr;  // the GIF's sink, while recording
  std::unique_ptr<encoders::GifAnimation> gif_;
  std::optional<encoders::AnimationRecorder> recorder_;
  std::vector<uint8_t> ended_;  // the whole GIF, once the recording has ended
  bool over_ = false;
};

}  // namespace platform
