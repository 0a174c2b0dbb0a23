// The rectangles a change is told in: the one a change of pixels covers,
// the one that holds two, and whether two pictures are alike.

#include "platform/picture/pixel_rect.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/palette.h"

namespace platform {
namespace {

TEST(ChangedRect, HoldsEveryChangedPixelAndNoMore) {
  constexpr int kWidth = 7;
  constexpr int kHeight = 5;
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> changed;  // x, y
    PixelRect rect;
  };
  const Case cases[] = {
      {"alike", {}, {}},
      {"the first pixel", {{0, 0}}, {0, 0, 1, 1}},
      {"the last pixel", {{6, 4}}, {6, 4, 1, 1}},
      {"two corners", {{6, 0}, {0, 4}}, {0, 0, 7, 5}},
      {"a pixel inside", {{3, 2}}, {3, 2, 1, 1}},
      {"left on one line, right on another", {{1, 1}, {5, 3}}, {1, 1, 5, 3}},
      {"a whole line", {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}}, {0, 2, 7, 1}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> before(kWidth * kHeight, kBlack);
    std::vector<uint8_t> after = before;
    for (const auto& [x, y] : c.changed) after[y * kWidth + x] = kLightGreen;
    EXPECT_EQ(ChangedRect(before.data(), after.data(), kWidth, kHeight), c.rect) << c.name;
    EXPECT_EQ(ChangedRect(after.data(), before.data(), kWidth, kHeight), c.rect) << c.name << ", the other way";
  }
}

TEST(ChangedRect, FindsTheSidesWhereverTheyFallOnLinesWiderThanAWord) {
  // Lines of two words of eight pixels and five more: the sides are sought
  // a word at a time, then pixel by pixel; each pair of places, on one line
  // and on lines apart.
  constexpr int kWidth = 21;
  constexpr int kHeight = 3;
  for (int left = 0; left < kWidth; ++left) {
    for (int right = left; right < kWidth; ++right) {
      for (const bool oneLine : {true, false}) {
        std::vector<uint8_t> before(kWidth * kHeight, kBlack);
        std::vector<uint8_t> after = before;
        after[(oneLine ? 1 : 0) * kWidth + left] = kLightGreen;
        after[(oneLine ? 1 : 2) * kWidth + right] = kLightGreen;
        const PixelRect rect =
            oneLine ? PixelRect{left, 1, right - left + 1, 1} : PixelRect{left, 0, right - left + 1, 3};
        EXPECT_EQ(ChangedRect(before.data(), after.data(), kWidth, kHeight), rect) << left << ", " << right;
      }
    }
  }
}

TEST(SamePixels, FindsADifferenceInAWholeWordOrInTheBytesAfterTheLastWord) {
  // Two words of eight pixels and five more; each place in turn differs.
  constexpr std::size_t kCount = 21;
  const std::vector<uint8_t> before(kCount, kBlack);
  EXPECT_TRUE(SamePixels(before.data(), before.data(), kCount));
  for (std::size_t at = 0; at < kCount; ++at) {
    std::vector<uint8_t> after = before;
    after[at] = kLightGreen;
    EXPECT_FALSE(SamePixels(before.data(), after.data(), kCount)) << at;
    EXPECT_TRUE(SamePixels(before.data(), after.data(), at)) << "the pixels before " << at;
  }
}

TEST(UniteRects, TheSmallestRectangleHoldingBothAndEmptyAddsNothing) {
  EXPECT_EQ(UniteRects({1, 2, 3, 4}, {}), (PixelRect{1, 2, 3, 4}));
  EXPECT_EQ(UniteRects({}, {1, 2, 3, 4}), (PixelRect{1, 2, 3, 4}));
  EXPECT_EQ(UniteRects({0, 0, 2, 2}, {5, 6, 1, 1}), (PixelRect{0, 0, 6, 7}));
  EXPECT_EQ(UniteRects({2, 2, 10, 1}, {4, 0, 1, 10}), (PixelRect{2, 0, 10, 10}));
  EXPECT_TRUE(UniteRects({}, {3, 3, 0, 5}).Empty());
}

}  // namespace
}  // namespace platform
