#pragma once
// The page's run recorded as an animated GIF, as wello-render --animate
// records its run: the same recorder, given the pictures at the same key
// tests, key reads and mode sets, in the machine's own time, each page held
// a second (the page's wait for its key takes none of the machine's time).
// At the instant pace the key tests are left out: no frame falls due
// between two of them, and the GIF is the same without them.
// The GIF is kept in memory, to be saved at any moment: the run so far,
// its picture as it stands held too. A long run stops being recorded once
// its GIF reaches kMostBytes; the GIF then ends there. The frames are put
// into the GIF once a page is shown (or once a few are held), so that the
// drawing of a page does not wait for the frames before it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "encoders/animation_recorder.h"
#include "encoders/animation_writer.h"
#include "encoders/gif_animation.h"
#include "encoders/memory_sink.h"
#include "platform/emulated/machine.h"
#include "platform/web/run_recording.h"

namespace encoders {

// The frames to a GIF later: held until told, or until kMostHeld are.
class LaterFrames final : public AnimationWriter {
 public:
  // At the instant pace a page makes three (the screen cleared, the page
  // begun, the page); each holds a whole picture.
  static constexpr std::size_t kMostHeld = 4;

  explicit LaterFrames(GifAnimation& gif) : gif_(gif) {}

  bool AddFrame(std::span<const uint8_t> picture, std::chrono::nanoseconds start, std::chrono::nanoseconds end,
                std::string& error) override;
  std::chrono::nanoseconds Tick() const override { return gif_.Tick(); }
  int Frames() const override;
  bool Close(std::string& error) override { return WriteHeld(gif_, error) && gif_.Close(error); }

  // The frames held, into gif (this one's, or a branch of it).
  bool WriteHeld(GifAnimation& gif, std::string& error) const;
  bool WriteHeld(std::string& error);

 private:
  struct Held {
    std::vector<uint8_t> picture;
    std::chrono::nanoseconds start{0};
    std::chrono::nanoseconds end{0};
  };

  GifAnimation& gif_;
  std::deque<Held> held_;  // in order
};

class PageAnimation final : public platform::RunRecording {
 public:
  static constexpr std::size_t kMostBytes = std::size_t(16) << 20;
  static constexpr std::chrono::seconds kHold{1};

  // A mode was set: the first graphics mode starts the recording, in the
  // machine's colours and with its overscan.
  void ModeSet(const platform::Machine& machine) override;
  void Watch(const platform::Machine& machine) override;
  void KeyRead(const platform::Machine& machine) override;
  void Ended(const platform::Machine& machine) override;
  // A page is shown: the frames held go into the GIF while it is read.
  void PageShown() override;

  // The GIF of the run so far (running: the machine, while the program
  // runs); empty before the first picture.
  std::vector<uint8_t> SoFar(const platform::Machine* running) const override;

 private:
  // Ends the recording at its limit.
  void Bound(const platform::Machine& machine);

  MemorySink* bytes_ = nullptr;  // the GIF's sink, while recording
  std::unique_ptr<GifAnimation> gif_;
  std::unique_ptr<LaterFrames> later_;
  std::optional<AnimationRecorder> recorder_;
  std::vector<uint8_t> ended_;  // the whole GIF, once the recording has ended
  bool over_ = false;
};

}  // namespace encoders
