#include "platform/terminal/cell_fit.h"

#include <algorithm>

#include "platform/display_adapter.h"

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
  uint8_t* out = scaled.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t colour = 0;
      for (int sy = lines[y].first; sy < lines[y].last && colour == 0; ++sy) {
        const uint8_t* line = indices + static_cast<std::size_t>(sy) * sourceWidth;
        for (int sx = columns[x].first; sx < columns[x].last; ++sx) {
          if (line[sx] != 0) {
            colour = line[sx];
            break;
          }
        }
      }
      *out++ = colour;
    }
  }
  return scaled;
}


}  // namespace platform
