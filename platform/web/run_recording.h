#pragma once
// What the web page's display tells the recording of its run, and asks of
// it for the page's Save GIF. The program gives the recording (see
// PageRunRecording), so that the display does not reach for the encoders.

#include <cstdint>
#include <vector>

#include "platform/emulated/machine.h"

namespace platform {

class RunRecording {
 public:
  virtual ~RunRecording() = default;
  // A mode was set; the first graphics mode starts the recording.
  virtual void ModeSet(const Machine& machine) = 0;
  // A key test.
  virtual void Watch(const Machine& machine) = 0;
  virtual void KeyRead(const Machine& machine) = 0;
  virtual void Ended(const Machine& machine) = 0;
  // A page is shown, and the page waits for its key.
  virtual void PageShown() = 0;
  // The animation of the run so far (running: the machine, while the
  // program runs); empty before the first picture.
  virtual std::vector<uint8_t> SoFar(const Machine* running) const = 0;
};

// The recording of the page's run, given by the program; the module runs
// the program once.
RunRecording& PageRunRecording();

}  // namespace platform
