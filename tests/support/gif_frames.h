#pragma once
// A GIF read back frame by frame, as a browser shows it, for the tests of
// the animation and of wello-render's --animate.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/palette.h"
#include "tests/support/viewer_harness.h"

namespace wello_test {

struct Frame {
  Picture picture;  // the whole screen once the frame is drawn
  int hundredths = 0;
  int64_t start = 0;  // in hundredths, the delays of the frames before
};

struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<Frame> frames;
};

// Every frame of the GIF drawn over the ones before, as a browser shows it,
// as the indices of the palette whose colours its tables give.
Decoded DecodeWhole(const std::string& path, const platform::Palette& palette = platform::PcPalette());

// The frames of a GIF of the 640 x 350 picture.
std::vector<Frame> Decode(const std::string& path);

}  // namespace wello_test
