#include "platform/picture/sharp_scale.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

constexpr uint8_t kGreen = 10;  // 0x55, 0xFF, 0x55

// Picture lines (or columns) of one pixel, green and black by turns.
std::vector<uint8_t> Stripes(int width, int height, bool alongLines) {
  std::vector<uint8_t> indices(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) indices[y * width + x] = ((alongLines ? y : x) % 2 == 0) ? kGreen : 0;
  }
  return indices;
}

int Green(const std::vector<uint8_t>& rgba, int width, int x, int y) { return rgba[(y * width + x) * 4 + 1]; }

TEST(SharpScale, WholeMultiplesAreExactlyTheNearestPixels) {
  // The display's picture and its overscan size, at 1x, 2x and 3x.
  for (const auto& [pictureWidth, pictureHeight] : {std::pair{640, 350}, std::pair{656, 351}}) {
    std::vector<uint8_t> indices(static_cast<std::size_t>(pictureWidth) * pictureHeight);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>((i * 7919) % 16);
    const IndexPicture picture{indices.data(), pictureWidth, pictureHeight};
    for (const int times : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << pictureWidth << "x" << pictureHeight << " times " << times);
      const int width = pictureWidth * times;
      const int height = pictureHeight * times;
      const auto sharp = ScalePictureToRgba(picture, PcPalette(), ScaleFilter::kSharp, width, height);
      const auto nearest = ScalePictureToRgba(picture, PcPalette(), ScaleFilter::kNearest, width, height);
      ASSERT_EQ(sharp, nearest);
      for (int y = 0; y < height; y += 37) {
        for (int x = 0; x < width; x += 13) {
          const Rgb expected = PcPalette()[indices[(y / times) * pictureWidth + x / times]];
          const uint8_t* pixel = &sharp[(static_cast<std::size_t>(y) * width + x) * 4];
          ASSERT_EQ((Rgb{pixel[0], pixel[1], pixel[2]}), expected) << "at " << x << "," << y;
          ASSERT_EQ(pixel[3], 0xFF);
        }
      }
    }
  }
}

// At 2.74 times (350 lines in a 959-pixel-high window) nearest-neighbour
// makes each line 2 or 3 pixels thick by turns; the sharp scale gives each
// line the same amount of ink, pure inside and blended only at one output
// pixel of each edge.
TEST(SharpScale, EveryLineGetsTheSameThicknessAtAFractionalScale) {
  constexpr int kWidth = 8;
  const std::vector<uint8_t> indices = Stripes(kWidth, 350, true);
  const IndexPicture picture{indices.data(), kWidth, 350};
  constexpr int kHeight = 959;
  const double scale = kHeight / 350.0;
  for (const ScaleFilter filter : {ScaleFilter::kSharp, ScaleFilter::kNearest}) {
    const auto rgba = ScalePictureToRgba(picture, PcPalette(), filter, kWidth, kHeight);
    // Ink of each green picture line: output pixels weighted by their green.
    std::vector<double> ink(350, 0.0);
    int blendedInARow = 0;
    int mostBlendedInARow = 0;
    for (int y = 0; y < kHeight; ++y) {
      const int green = Green(rgba, kWidth, 3, y);
      // Each output pixel's green goes to the green line nearest its centre.
      const double at = (y + 0.5) / scale;
      const int greenLine = std::min(2 * static_cast<int>((at + 0.5) / 2), 348);
      ink[greenLine] += green / 255.0;
      const bool pure = green == 0 || green == 0xFF;
      blendedInARow = pure ? 0 : blendedInARow + 1;
      mostBlendedInARow = std::max(mostBlendedInARow, blendedInARow);
    }
    double thinnest = scale * 2;
    double thickest = 0;
    for (int line = 2; line < 348; line += 2) {
      thinnest = std::min(thinnest, ink[line]);
      thickest = std::max(thickest, ink[line]);
    }
    if (filter == ScaleFilter::kSharp) {
      EXPECT_NEAR(thinnest, scale, 0.02);
      EXPECT_NEAR(thickest, scale, 0.02);
      EXPECT_EQ(mostBlendedInARow, 1);
    } else {
      EXPECT_EQ(thinnest, 2.0);
      EXPECT_EQ(thickest, 3.0);
      EXPECT_EQ(mostBlendedInARow, 0);
    }
  }
}

TEST(SharpScale, FromTwiceIsNearestBelowTwiceAndSharpAbove) {
  const std::vector<uint8_t> indices = Stripes(640, 350, true);
  const IndexPicture picture{indices.data(), 640, 350};
  for (const auto& [width, height, like] : {std::tuple{720, 546, ScaleFilter::kNearest},
                                            std::tuple{1280, 959, ScaleFilter::kSharp}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    EXPECT_EQ(ScalePictureToRgba(picture, PcPalette(), ScaleFilter::kSharpFromTwice, width, height),
              ScalePictureToRgba(picture, PcPalette(), like, width, height));
  }
}

TEST(SharpScale, ShrinkingAveragesAndKeepsThinStrokes) {
  const std::vector<uint8_t> indices = Stripes(640, 4, false);
  const IndexPicture picture{indices.data(), 640, 4};
  const auto rgba = ScalePictureToRgba(picture, PcPalette(), ScaleFilter::kSharp, 320, 4);
  for (int x = 0; x < 320; ++x) ASSERT_EQ(Green(rgba, 320, x, 1), 0x80) << "at " << x;
}

TEST(SharpScale, WritesThreeOrFourBytesAPixelWithinThePitch) {
  const uint8_t indices[] = {kGreen, 1, 0, 15};
  const IndexPicture picture{indices, 2, 2};
  constexpr std::size_t kPitch = 20;
  for (const int bytesPerPixel : {3, 4}) {
    std::vector<uint8_t> out(kPitch * 4, 0xAB);
    ScalePictureToRgb(picture, PcPalette(), ScaleFilter::kSharp, out.data(), 4, 4, kPitch, bytesPerPixel);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        const uint8_t* pixel = &out[y * kPitch + x * bytesPerPixel];
        ASSERT_EQ((Rgb{pixel[0], pixel[1], pixel[2]}), PcPalette()[indices[(y / 2) * 2 + x / 2]]);
        if (bytesPerPixel == 4) {
          ASSERT_EQ(pixel[3], 0xFF);
        }
      }
      // Nothing is written past a line's pixels.
      for (std::size_t b = 4 * bytesPerPixel; b < kPitch; ++b) ASSERT_EQ(out[y * kPitch + b], 0xAB);
    }
  }
}

// A display scales the whole picture once, then only the output pixels that
// each change reaches: the result must be the whole scale of the new picture,
// at every filter, growing by fractions, by whole multiples and shrinking,
// for changes at the edges, in a single pixel and across the picture.
TEST(PictureScale, RedrawingWhatAChangeReachesGivesTheWholeScale) {
  constexpr int kPictureWidth = 656;
  constexpr int kPictureHeight = 351;
  std::vector<uint8_t> before(kPictureWidth * kPictureHeight);
  for (std::size_t i = 0; i < before.size(); ++i) before[i] = static_cast<uint8_t>((i * 7919) % 16);
  const PixelRect changes[] = {{0, 0, 1, 1}, {655, 350, 1, 1}, {300, 100, 1, 1}, {8, 14, 70, 28}, {0, 0, 656, 351}};
  for (const ScaleFilter filter : {ScaleFilter::kSharp, ScaleFilter::kNearest, ScaleFilter::kSharpFromTwice}) {
    for (const auto& [width, height] : {std::pair{1277, 959}, std::pair{1312, 702}, std::pair{700, 400},
                                        std::pair{330, 170}}) {
      const PictureScale scale(filter, kPictureWidth, kPictureHeight, width, height);
      for (const PixelRect change : changes) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(filter) << " " << width << "x" << height << " change at "
                                        << change.x << "," << change.y << " " << change.width << "x" << change.height);
        std::vector<uint8_t> after = before;
        for (int y = change.y; y < change.y + change.height; ++y) {
          for (int x = change.x; x < change.x + change.width; ++x) after[y * kPictureWidth + x] ^= 0x0A;
        }
        const IndexPicture picture{after.data(), kPictureWidth, kPictureHeight};
        ASSERT_EQ(ChangedRect(before.data(), after.data(), kPictureWidth, kPictureHeight), change);
        std::vector<uint8_t> shown =
            ScalePictureToRgba({before.data(), kPictureWidth, kPictureHeight}, PcPalette(), filter, width, height);
        const PixelRect reach = scale.Reach(change);
        // Shrinking to the nearest pixels, a picture pixel may show nowhere.
        const std::size_t pitch = static_cast<std::size_t>(width) * 4;
        if (!reach.Empty()) scale.Write(picture, PcPalette(), reach, &shown[reach.y * pitch + reach.x * 4], pitch, 4);
        ASSERT_EQ(shown, ScalePictureToRgba(picture, PcPalette(), filter, width, height));
      }
    }
  }
}

TEST(PictureScale, ChangedRectOfAlikePicturesIsEmpty) {
  const std::vector<uint8_t> picture(64 * 8, 3);
  EXPECT_TRUE(ChangedRect(picture.data(), picture.data(), 64, 8).Empty());
  EXPECT_EQ(UniteRects({}, {2, 3, 4, 5}), (PixelRect{2, 3, 4, 5}));
  EXPECT_EQ(UniteRects({0, 0, 1, 1}, {2, 3, 4, 5}), (PixelRect{0, 0, 6, 8}));
}

}  // namespace
}  // namespace platform
