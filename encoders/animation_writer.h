#pragma once
// Where an animation of the display's picture goes: a file format's writer
// takes the frames as they come, each with the moments it is shown from
// and until, in the machine's own time since the run began (its
// nanoseconds, see platform/pace.h). A writer counts them in ticks of its
// own, whole ticks since the run began, and leaves out a frame that is
// shown for none.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace encoders {

class AnimationWriter {
 public:
  virtual ~AnimationWriter() = default;

  // A picture of the writer's width x height indices, shown from start
  // until end; false once it could not be written, with error saying why.
  virtual bool AddFrame(std::span<const uint8_t> picture, std::chrono::nanoseconds start,
                        std::chrono::nanoseconds end, std::string& error) = 0;
  // The writer's unit of time, its shortest delay.
  virtual std::chrono::nanoseconds Tick() const = 0;
  // The frames written so far (none when every frame was too short to
  // show).
  virtual int Frames() const = 0;
  // Ends the animation and gives the file its name.
  virtual bool Close(std::string& error) = 0;
};

}  // namespace encoders
