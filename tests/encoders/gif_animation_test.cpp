// The animated GIF written frame by frame and read back.

#include "encoders/gif_animation.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "encoders/output_file.h"
#include "platform/palette.h"
#include "tests/support/gif_frames.h"
#include "tests/support/viewer_harness.h"

namespace {

using wello_test::Decoded;
using wello_test::DecodeWhole;
using wello_test::Picture;

// Pictures of every kind the GIF may be given, written frame by frame and
// decoded again: each frame must show its picture exactly, whichever table
// and transparency the writer chose for it.
TEST(GifAnimation, EveryFrameDecodesToItsPicture) {
  Picture text(640 * 350, 0);
  for (int y = 20; y < 60; ++y) {
    for (int x = 8; x < 600; ++x) text[y * 640 + x] = (x * 7 + y * 3) % 5 == 0 ? platform::kLightGreen : 0;
  }
  Picture more = text;  // more text on two lines, the first between old text
  for (int x = 600; x < 632; ++x) more[30 * 640 + x] = platform::kLightGreen;
  for (int x = 8; x < 100; ++x) more[80 * 640 + x] = platform::kLightGreen;
  Picture grey = more;  // a colour beyond the global table's two
  grey[100 * 640 + 50] = platform::kLightGrey;
  // Ink added among grey pixels that stay, then erased again: the changed
  // rectangle holds a colour the global table lacks, though the changed
  // pixels do not.
  Picture greyStays = grey;
  for (int y = 100; y < 110; ++y) {
    for (int x = 40; x < 300; x += 8) greyStays[y * 640 + x] = platform::kLightGrey;
  }
  Picture inkBesideGrey = greyStays;
  for (int y = 100; y < 110; ++y) {
    for (int x = 41; x < 300; ++x) {
      if (x % 8 != 0) inkBesideGrey[y * 640 + x] = platform::kLightGreen;
    }
  }
  Picture greyBare = greyStays;
  Picture beyond = greyBare;  // and one beyond the 16
  beyond[200 * 640 + 300] = 200;
  Picture erased = beyond;  // a pixel of ink gone again
  erased[30 * 640 + 610] = 0;
  const Picture black(640 * 350, 0);
  const std::vector<Picture> pictures = {black, text, more, more, grey, greyStays, inkBesideGrey, greyBare,
                                         beyond, erased, black, text};
  for (const int shownHeight : {350, 480}) {
    const std::string path = wello_test::FreshTemporaryFolder() + "/frames.gif";
    std::string error;
    encoders::OutputFile file;
    ASSERT_EQ(file.Open(path, error), encoders::OutputFile::Opened::kYes) << error;
    encoders::GifAnimation gif;
    ASSERT_TRUE(gif.Open(std::move(file), 640, 350, shownHeight, platform::PcPalette(), error)) << error;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      constexpr std::chrono::milliseconds kDelay{50};
      ASSERT_TRUE(gif.AddFrame(pictures[i], int(i) * kDelay, int(i + 1) * kDelay, error)) << error;
    }
    ASSERT_TRUE(gif.Close(error)) << error;
    const Decoded decoded = DecodeWhole(path);
    ASSERT_EQ(decoded.height, shownHeight);
    ASSERT_EQ(decoded.frames.size(), pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      Picture expected;
      for (int line = 0; line < shownHeight; ++line) {
        const auto from = pictures[i].begin() + std::ptrdiff_t((2 * line + 1) * 350 / (2 * shownHeight)) * 640;
        expected.insert(expected.end(), from, from + 640);
      }
      EXPECT_TRUE(decoded.frames[i].picture == expected) << "frame " << i << ", " << shownHeight << " lines";
      EXPECT_EQ(decoded.frames[i].hundredths, 5) << "frame " << i;
    }
  }
}

}  // namespace
