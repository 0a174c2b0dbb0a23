#pragma once
// What the screen showed over the old machine's time, as the frames of an
// animation. A frame is taken whenever the picture has changed and at least
// 40 ms of the machine's time have passed since the last one (at most 25 a
// second); the page as the viewer finishes it is always a frame, held for a
// while before each key read, as a reader would look at it. The delays are
// counted in hundredths with the remainders carried, so that they add up to
// the run's time (the machine's time and the holds).

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "encoders/gif_animation.h"
#include "platform/machine.h"
#include "platform/picture/shown_picture.h"

namespace encoders {

class AnimationRecorder {
 public:
  static constexpr std::chrono::milliseconds kFrameSpacing{40};

  AnimationRecorder(GifAnimation& gif, std::chrono::nanoseconds hold) : gif_(gif), hold_(hold) {}

  // At every key test: a frame when one is due.
  void Watch(const platform::Machine& machine);
  // The viewer reads a key: the page as it stands, held.
  void KeyRead(const platform::Machine& machine);
  // The program has ended: a picture it left in the graphics mode is held
  // too, and the last frame lasts to the run's end.
  void Ended(const platform::Machine& machine);

  // False once a frame could not be written; error says why.
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  int Frames() const { return frames_; }
  // The run's time as the animation shows it.
  std::chrono::nanoseconds Time(const platform::Machine& machine) const;

 private:
  void Start();
  // The page as it stands becomes a frame from now on, or, when the last
  // one began less than a frame's spacing ago, takes that one's place.
  void TakeFrame(const platform::Machine& machine, std::chrono::nanoseconds now);
  // Writes the pending frame, which lasts until the time given.
  void WritePending(std::chrono::nanoseconds until);

  GifAnimation& gif_;
  std::chrono::nanoseconds hold_;
  std::chrono::nanoseconds held_{0};  // the holds so far
  bool started_ = false;
  platform::ShownPicture pending_;  // the frame shown since pendingStart_
  std::chrono::nanoseconds pendingStart_{0};
  int frames_ = 0;
  std::string error_;
};

}  // namespace encoders
