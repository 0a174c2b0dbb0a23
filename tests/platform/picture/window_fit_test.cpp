#include "platform/picture/window_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/machine.h"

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
