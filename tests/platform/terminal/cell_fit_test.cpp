// Where the picture goes among the terminal's cells, whatever sizes the
// terminal gives, and how it is scaled to them.

#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/emulated/machine.h"
#include "platform/terminal/cell_fit.h"

namespace platform {
namespace {

TEST(FitPictureToCells, FillsTheTerminalInTheFourToThreeShapeCentred) {
  struct Case {
    int columns, rows, cellWidth, cellHeight;
    PictureArea area;
  };
  const Case cases[] = {
      // 80 x 24 cells of 8 x 16: limited by the height, 24 rows x 64 columns.
      {80, 24, 8, 16, {9, 1, 64, 24}},
      // A wide terminal: the same shape, centred.
      {200, 50, 8, 16, {34, 1, 133, 50}},
      // A tall one: limited by the width, 80 columns x 30 rows.
      {80, 60, 8, 16, {1, 16, 80, 30}},
      // Square cells (xterm's 6 x 13 is nearly 1:2; here 10 x 10).
      {100, 30, 10, 10, {31, 1, 40, 30}},
      // xterm of 120 x 44 cells of 6 x 13 pixels: 572 pixels high, 763 wide.
      {120, 44, 6, 13, {1, 2, 120, 42}},
      {1, 1, 8, 16, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitPictureToCells(c.columns, c.rows, c.cellWidth, c.cellHeight), c.area)
        << c.columns << "x" << c.rows << " cells of " << c.cellWidth << "x" << c.cellHeight;
  }
}

TEST(FitPictureToCells, StaysWithinTheTerminalAndNearTheShape) {
  for (const int columns : {10, 33, 80, 132, 301}) {
    for (const int rows : {5, 24, 47, 100}) {
      const PictureArea area = FitPictureToCells(columns, rows, 9, 18);
      EXPECT_GE(area.column, 1);
      EXPECT_GE(area.row, 1);
      EXPECT_LE(area.column + area.columns - 1, columns);
      EXPECT_LE(area.row + area.rows - 1, rows);
      EXPECT_TRUE(area.columns == columns || area.rows == rows);
      const double shape = (area.columns * 9.0) / (area.rows * 18.0);
      EXPECT_NEAR(shape, 4.0 / 3.0, 4.0 / 3.0 * 2.0 / std::min(area.columns, area.rows)) << columns << "x" << rows;
    }
  }
}

TEST(FitPictureToCells, StaysWithinSaneBoundsWhateverTheTerminalSays) {
  struct Case {
    int columns, rows, cellWidth, cellHeight;
  };
  const Case cases[] = {
      {10000, 10000, 8, 16},             // stty rows 10000 cols 10000
      {65535, 65535, 8, 16},             // the most a window size can say
      {65535, 65535, 1, 1},              // cells of a pixel
      {200, 60, 500, 500},               // a sixel terminal's cell of 500 x 500
      {200, 60, 2000, 2000},             // and of 2,000
      {300, 100, 300, 150},              // kitty's cells of 300 x 150
      {80, 24, 65535, 65535},            // the most a window size's pixels can say, per cell
      {80, 24, 2147483647, 2147483647},  // the most a cell size reply can say
      {80, 24, 2147483647, 1},
      {65535, 65535, 1, 2147483647},
  };
  for (const bool overscan : {false, true}) {
    for (const Case& c : cases) {
      const CellSize cell = SaneCellSize(c.cellWidth, c.cellHeight);
      const PictureArea area = FitPictureToCells(c.columns, c.rows, cell.width, cell.height, overscan);
      const std::string name = std::to_string(c.columns) + "x" + std::to_string(c.rows) + " cells of " +
                               std::to_string(c.cellWidth) + "x" + std::to_string(c.cellHeight);
      EXPECT_GE(std::min(cell.width, cell.height), 1) << name;
      EXPECT_LE(std::max(cell.width, cell.height), kMostCellSide) << name;
      EXPECT_GE(std::min(area.columns, area.rows), 1) << name;
      EXPECT_LE(area.columns, kMostPictureColumns) << name;
      EXPECT_LE(area.rows, kMostPictureRows) << name;
      EXPECT_LE(int64_t{area.columns} * cell.width, kMostPictureWidth) << name;
      EXPECT_LE(int64_t{area.rows} * cell.height, kMostPictureHeight) << name;
      EXPECT_GE(std::min(area.column, area.row), 1) << name;
      EXPECT_LE(int64_t{area.column} + area.columns - 1, c.columns) << name;
      EXPECT_LE(int64_t{area.row} + area.rows - 1, c.rows) << name;
    }
  }
  // The cell keeps its shape; a terminal of a 4K screen gets the picture at
  // its full size; with cells of a pixel it gets the most rows, in its
  // shape, centred.
  EXPECT_EQ(SaneCellSize(500, 1000), (CellSize{128, 256}));
  EXPECT_EQ(SaneCellSize(0, -3), (CellSize{1, 1}));
  EXPECT_EQ(FitPictureToCells(384, 108, 10, 20), (PictureArea{49, 1, 288, 108}));
  EXPECT_EQ(FitPictureToCells(65535, 65535, 1, 1), (PictureArea{32534, 32593, 468, 351}));
}

TEST(ScalePicture, RepeatsPixelsWhenGrowingAndKeepsThinStrokesWhenShrinking) {
  // 4 x 2: one lit pixel at (1, 0).
  const std::vector<uint8_t> picture = {0, 10, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ScalePicture(picture.data(), 4, 2, 8, 4),
            (std::vector<uint8_t>{0, 0, 10, 10, 0, 0, 0, 0,  //
                                  0, 0, 10, 10, 0, 0, 0, 0,  //
                                  0, 0, 0, 0, 0, 0, 0, 0,    //
                                  0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ScalePicture(picture.data(), 4, 2, 2, 1), (std::vector<uint8_t>{10, 0}));
  EXPECT_EQ(ScalePicture(picture.data(), 4, 2, 1, 1), (std::vector<uint8_t>{10}));

  // A one-pixel line across the full picture survives any reduction.
  std::vector<uint8_t> line(kScreenWidth * kScreenHeight, 0);
  std::fill_n(line.begin() + 173 * kScreenWidth, kScreenWidth, 10);
  for (const int height : {7, 24, 96, 349}) {
    const std::vector<uint8_t> scaled = ScalePicture(line.data(), kScreenWidth, kScreenHeight, 50, height);
    EXPECT_EQ(std::count(scaled.begin(), scaled.end(), 10), 50) << height;
  }
}

// Shrinking, checked pixel by pixel against the rule, on pictures of
// several inks and sizes whose spans start anywhere in a word, including
// spans wider than a word and lines that are not a whole number of words.
TEST(ScalePicture, ShrinkingTakesTheLeftmostInkFromTheFirstLineWithInkThere) {
  uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) & 0x7FFF;
  };
  for (const auto& [sourceWidth, sourceHeight, width, height] :
       {std::array{640, 350, 200, 108}, std::array{656, 351, 213, 60}, std::array{77, 13, 10, 5},
        std::array{640, 350, 9, 4}, std::array{130, 7, 129, 7}}) {
    std::vector<uint8_t> picture(static_cast<std::size_t>(sourceWidth) * sourceHeight);
    for (uint8_t& pixel : picture) pixel = next() % 23 == 0 ? static_cast<uint8_t>(1 + next() % 15) : 0;
    const std::vector<uint8_t> scaled = ScalePicture(picture.data(), sourceWidth, sourceHeight, width, height);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        uint8_t expected = 0;
        for (int sx = x * sourceWidth / width; sx < (x + 1) * sourceWidth / width && expected == 0; ++sx) {
          for (int sy = y * sourceHeight / height; sy < (y + 1) * sourceHeight / height && expected == 0; ++sy) {
            expected = picture[static_cast<std::size_t>(sy) * sourceWidth + sx];
          }
        }
        wrong += scaled[static_cast<std::size_t>(y) * width + x] != expected;
      }
    }
    EXPECT_EQ(wrong, 0) << sourceWidth << "x" << sourceHeight << " to " << width << "x" << height;
  }
}

TEST(ScalePicture, GrowsSoThatEveryPixelReadsBackInTheMiddleOfWhereItLands) {
  // A picture where every pixel differs from its neighbours, grown by
  // factors that are not whole numbers.
  std::vector<uint8_t> picture(64 * 35);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(1 + i % 251);
  for (const auto& [width, height] : {std::pair{72, 54}, std::pair{100, 36}, std::pair{128, 70}}) {
    const std::vector<uint8_t> grown = ScalePicture(picture.data(), 64, 35, width, height);
    int wrong = 0;
    for (int y = 0; y < 35; ++y) {
      for (int x = 0; x < 64; ++x) {
        const int gx = static_cast<int>((x + 0.5) * width / 64);
        const int gy = static_cast<int>((y + 0.5) * height / 35);
        wrong += grown[gy * width + gx] != picture[y * 64 + x];
      }
    }
    EXPECT_EQ(wrong, 0) << width << "x" << height;
  }
}

}  // namespace
}  // namespace platform
