#include "platform/window/window_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/emulated/machine.h"

namespace platform {
namespace {

TEST(FitPictureToWindow, LargestFourByThreeCentredBetweenBars) {
  struct Case {
    int width, height;
    PixelRect expected;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},
      {1280, 960, {0, 0, 1280, 960}},
      {1280, 1024, {0, 32, 1280, 960}},   // bars above and below
      {1920, 1080, {240, 0, 1440, 1080}}, // bars left and right
      {1024, 576, {128, 0, 768, 576}},
      {1000, 500, {167, 0, 666, 500}},
      {641, 480, {0, 0, 640, 480}},
      {640, 1000, {0, 260, 640, 480}},
      {0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitPictureToWindow(c.width, c.height), c.expected) << c.width << "x" << c.height;
  }
}

// The whole grid, 656 x 351, keeps each pixel's shape: a little wider than
// 4:3.
TEST(FitPictureToWindow, OverscanKeepsTheShapeOfEachPixel) {
  EXPECT_EQ(FitPictureToWindow(1280, 960, true), (PixelRect{0, 10, 1280, 939}));
  EXPECT_EQ(FitPictureToWindow(1664, 1152, true), (PixelRect{47, 0, 1569, 1152}));
  EXPECT_EQ(FitPictureToWindow(1435, 1053, true), (PixelRect{0, 0, 1435, 1053}));
}

// The bars and the box cover every pixel of the area once, whichever way
// the box sits in it.
TEST(BarsAroundBox, WithTheBoxCoverTheAreaOnce) {
  struct Case {
    int width, height;
    bool overscan;
    int nonEmptyBars;
  };
  const Case cases[] = {
      {1280, 960, false, 0}, {1280, 1024, false, 2}, {1920, 1080, false, 2}, {1000, 500, false, 2},
      {1280, 960, true, 2},  {1435, 1053, true, 0},  {641, 481, false, 1},   {7, 3, false, 2},
  };
  for (const Case& c : cases) {
    const PixelRect box = FitPictureToWindow(c.width, c.height, c.overscan);
    std::vector<int> covered(static_cast<size_t>(c.width) * c.height);
    const auto cover = [&](PixelRect rect) {
      for (int y = rect.y; y < rect.y + rect.height; ++y) {
        for (int x = rect.x; x < rect.x + rect.width; ++x) ++covered.at(static_cast<size_t>(y) * c.width + x);
      }
    };
    cover(box);
    int nonEmpty = 0;
    for (const PixelRect& bar : BarsAroundBox(c.width, c.height, box)) {
      if (bar.Empty()) continue;
      ++nonEmpty;
      cover(bar);
    }
    EXPECT_EQ(nonEmpty, c.nonEmptyBars) << c.width << "x" << c.height;
    EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](int times) { return times == 1; }))
        << c.width << "x" << c.height << (c.overscan ? " with overscan" : "");
  }
}

// A box off centre, one pixel short of each edge: four bars.
TEST(BarsAroundBox, FourBarsAroundASmallerBox) {
  const auto bars = BarsAroundBox(10, 8, {1, 2, 7, 5});
  EXPECT_EQ(bars[0], (PixelRect{0, 0, 10, 2}));
  EXPECT_EQ(bars[1], (PixelRect{0, 7, 10, 1}));
  EXPECT_EQ(bars[2], (PixelRect{0, 2, 1, 5}));
  EXPECT_EQ(bars[3], (PixelRect{8, 2, 2, 5}));
}

TEST(TextureForBox, TheBoxItselfUpToTheLargestTextureThenItsShape) {
  EXPECT_EQ(TextureForBox(1280, 960), (PixelRect{0, 0, 1280, 960}));
  EXPECT_EQ(TextureForBox(kLargestTextureSide, 3072), (PixelRect{0, 0, kLargestTextureSide, 3072}));
  EXPECT_EQ(TextureForBox(32767, 24575), (PixelRect{0, 0, kLargestTextureSide, 3071}));
  EXPECT_EQ(TextureForBox(1, 40000), (PixelRect{0, 0, 1, kLargestTextureSide}));
}

TEST(FirstWindowSize, WholeMultiplesOf640By480ThatFitTheScreenElseFourByThreeThatFits) {
  struct Case {
    int usableWidth, usableHeight;
    int width, height;
  };
  const Case cases[] = {
      {1280, 1024, 1280, 960}, {1920, 1080, 1280, 960}, {1920, 1200, 1280, 960},
      {3840, 2160, 2560, 1920}, {1366, 768, 640, 480},  {1280, 990, 640, 480},
      {800, 600, 640, 480},     {0, 0, 640, 480},
      // Screens too small for 640 x 480, the frame's 48 lines kept free.
      {600, 400, 469, 352}, {320, 200, 202, 152}, {640, 480, 576, 432}, {1, 1, 4, 3},
  };
  for (const Case& c : cases) {
    const PixelRect size = FirstWindowSize(c.usableWidth, c.usableHeight);
    EXPECT_EQ(size.width, c.width) << c.usableWidth << "x" << c.usableHeight;
    EXPECT_EQ(size.height, c.height) << c.usableWidth << "x" << c.usableHeight;
  }
}

}  // namespace
}  // namespace platform
