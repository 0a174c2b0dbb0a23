#pragma once
// What the screen showed over the old machine's time, as the frames of an
// animation. A frame is taken whenever the picture has changed and at least
// 40 ms of the machine's time have passed since the last one (at most 25 a
// second); the page as the viewer finishes it is always a frame, from the
// moment it is finished, held for a while before each key read, as a reader
// would look at it (one of the writer's ticks at least, its shortest
// delay); the screen cleared between pages is a frame where it stays clear
// for 40 ms or more, as the window shows it. Each frame goes to the
// animation's writer with the moments it is shown from and until, in the
// run's time (the machine's time and the holds).

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "encoders/animation_writer.h"
#include "platform/emulated/machine.h"
#include "platform/picture/shown_picture.h"

namespace encoders {

class AnimationRecorder {
 public:
  static constexpr std::chrono::milliseconds kFrameSpacing{40};

  // overscan: the frames show the whole grid, as the pages do.
  AnimationRecorder(AnimationWriter& writer, std::chrono::nanoseconds hold, bool overscan = false);
  // The recording as it stands, going on into another writer (one that
  // holds what this one's writer was given so far).
  AnimationRecorder(const AnimationRecorder& recorder, AnimationWriter& writer);

  // At every key test: a frame when one is due.
  void Watch(const platform::Machine& machine);
  // The viewer reads a key: the page as it stands, held.
  void KeyRead(const platform::Machine& machine);
  // A video mode was set: in the graphics mode the picture is cleared.
  void ModeSet(const platform::Machine& machine);
  // The program has ended: a picture it left in the graphics mode is held
  // too, and the last frame lasts to the run's end.
  void Ended(const platform::Machine& machine);

  // False once a frame could not be written; error says why.
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  int Frames() const { return writer_.Frames(); }
  // The run's time as the animation shows it.
  std::chrono::nanoseconds Time(const platform::Machine& machine) const;

 private:
  struct Frame {
    platform::ShownPicture picture;
    std::chrono::nanoseconds start{0};
    bool shown = false;
  };
  Frame& Current() { return frames_shown_[current_]; }
  Frame& Last() { return frames_shown_[1 - current_]; }

  void Start();
  // The machine's picture (or black) becomes the frame shown from now on;
  // the one before the current one is written, now that its end is known.
  void NextFrame(const platform::Machine* machine, std::chrono::nanoseconds now);
  // Writes the frame before the current one, which lasts until the time given.
  void WriteLast(std::chrono::nanoseconds until);

  AnimationWriter& writer_;
  std::chrono::nanoseconds hold_;
  std::chrono::nanoseconds held_{0};  // the holds so far
  bool started_ = false;
  // The frame before the current one is written only once the current one
  // has lasted its spacing: a page finished sooner than that takes the
  // current one's place, and the frame before lasts until the page.
  std::array<Frame, 2> frames_shown_;
  int current_ = 0;
  bool currentIsClear_ = false;  // the cleared screen, not yet a frame's spacing old
  std::string error_;
};

}  // namespace encoders
