#include "platform/terminal/cell_fit.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/emulated/machine_adapter.h"

namespace platform {
namespace {

// The source pixels [first, last) that destination pixel i of count covers
// when shrinking; when growing, the one under its middle.
struct Span {
  int first;
  int last;
};

std::vector<Span> Spans(int sourceCount, int count) {
  std::vector<Span> spans(count);
  for (int i = 0; i < count; ++i) {
    const auto first = static_cast<int>(static_cast<int64_t>(i) * sourceCount / count);
    const auto last = static_cast<int>(static_cast<int64_t>(i + 1) * sourceCount / count);
    if (sourceCount >= count) {
      spans[i] = {first, last};
    } else {
      const auto middle = static_cast<int>((2 * static_cast<int64_t>(i) + 1) * sourceCount / (2 * count));
      spans[i] = {middle, middle + 1};
    }
  }
  return spans;
}

// The second pass reads up to this many pixels as one word.
constexpr int kWordPixels = 8;

// The top bit of each byte of word that is not zero.
uint64_t InkedBytes(uint64_t word) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  return (((word & kLow7) + kLow7) | word) & ~kLow7;
}

// The first of pixels[0, count) with ink, or the background: count is at
// most a word, and a whole word may be read.
uint8_t FirstInk(const uint8_t* pixels, int count) {
  uint64_t word;
  std::memcpy(&word, pixels, sizeof word);
  if (count < kWordPixels) word &= (uint64_t{1} << (8 * count)) - 1;
  const uint64_t inked = InkedBytes(word);  // the lowest is the first
  return inked == 0 ? 0 : pixels[std::countr_zero(inked) / 8];
}

}  // namespace

CellSize SaneCellSize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  const int largest = std::max(width, height);
  if (largest > kMostCellSide) {
    width = std::max(1, static_cast<int>(1LL * width * kMostCellSide / largest));
    height = std::max(1, static_cast<int>(1LL * height * kMostCellSide / largest));
  }
  return {width, height};
}

PictureArea FitPictureToCells(int columns, int rows, int cellWidth, int cellHeight, bool overscan) {
  PictureArea area;
  if (columns < 1 || rows < 1 || cellWidth < 1 || cellHeight < 1) return area;
  const int64_t shapeWidth = overscan ? kOverscanShapeWidth : kPictureShapeWidth;
  const int64_t shapeHeight = overscan ? kOverscanShapeHeight : kPictureShapeHeight;
  const int64_t width = cellWidth;
  const int64_t height = cellHeight;
  // The picture is fitted into the part of the terminal within the limits.
  const int fitColumns = std::max<int64_t>(1, std::min<int64_t>({columns, kMostPictureColumns, kMostPictureWidth / width}));
  const int fitRows = std::max<int64_t>(1, std::min<int64_t>({rows, kMostPictureRows, kMostPictureHeight / height}));
  // Full height first; if that is too wide, full width.
  area.rows = fitRows;
  area.columns = static_cast<int>(std::min<int64_t>(
      (fitRows * height * shapeWidth + shapeHeight * width / 2) / (shapeHeight * width), fitColumns + 1));
  if (area.columns > fitColumns) {
    area.columns = fitColumns;
    area.rows = static_cast<int>(std::min<int64_t>(
        (fitColumns * width * shapeHeight + shapeWidth * height / 2) / (shapeWidth * height), fitRows));
  }
  area.columns = std::clamp(area.columns, 1, fitColumns);
  area.rows = std::clamp(area.rows, 1, fitRows);
  area.column = (columns - area.columns) / 2 + 1;
  area.row = (rows - area.rows) / 2 + 1;
  return area;
}

std::vector<uint8_t> ScalePicture(const uint8_t* indices, int sourceWidth, int sourceHeight, int width,
                                  int height) {
  if (width < 1 || height < 1) return {};
  std::vector<uint8_t> scaled(static_cast<std::size_t>(width) * height);
  const std::vector<Span> columns = Spans(sourceWidth, width);
  const std::vector<Span> lines = Spans(sourceHeight, height);
  // A row of dots is first brought down to one line: each pixel the ink of
  // the first of the row's lines that has ink there. Then each dot takes
  // the leftmost ink of its span. Both passes run over whole words: the
  // first merges 8 pixels a step, the second reads a span of up to 8
  // pixels at once (the line has a word to spare for it).
  std::vector<uint8_t> row(static_cast<std::size_t>(sourceWidth) + kWordPixels);
  uint8_t* out = scaled.data();
  for (int y = 0; y < height; ++y, out += width) {
    const uint8_t* first = indices + static_cast<std::size_t>(lines[y].first) * sourceWidth;
    std::copy_n(first, sourceWidth, row.begin());
    for (int sy = lines[y].first + 1; sy < lines[y].last; ++sy) {
      const uint8_t* line = indices + static_cast<std::size_t>(sy) * sourceWidth;
      int sx = 0;
      for (; sx + kWordPixels <= sourceWidth; sx += kWordPixels) {
        uint64_t inked, below;
        std::memcpy(&inked, &row[sx], sizeof inked);
        std::memcpy(&below, line + sx, sizeof below);
        inked |= below & ~((InkedBytes(inked) >> 7) * 0xFF);
        std::memcpy(&row[sx], &inked, sizeof inked);
      }
      for (; sx < sourceWidth; ++sx) row[sx] = row[sx] != 0 ? row[sx] : line[sx];
    }
    for (int x = 0; x < width; ++x) {
      const Span span = columns[x];
      if (span.last - span.first <= kWordPixels) {
        out[x] = FirstInk(&row[span.first], span.last - span.first);
      } else {
        for (int sx = span.first; sx < span.last && out[x] == 0; ++sx) out[x] = row[sx];
      }
    }
  }
  return scaled;
}

}  // namespace platform
