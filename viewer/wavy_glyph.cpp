#include "viewer/wavy_glyph.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/machine.h"
#include "platform/screen.h"
#include "video/video_bios.h"

namespace {

constexpr uint8_t kBackground = 0;
constexpr uint8_t kLightGreen = 10;
constexpr int kCellWidth = platform::kCellWidth;
constexpr int kCellHeight = platform::kCellHeight;

// The captured scratch area: room for 12 characters and their neighbouring
// column, and the line below the cell.
constexpr int kGlyphColumns = 101;
constexpr int kGlyphRows = 21;

// The capture takes the cell and one pixel more each way (x = 8, y = 14);
// both belong to cells that are never drawn into.
constexpr int kCaptureLastLine = kCellHeight;

// round(sin(x) + y) - y is round(sin(x)) for every column and line the
// capture spans (no sin(x) there comes near a half), so each column's shift
// is worked out once instead of once per pixel.
std::array<int32_t, kGlyphColumns> MakeColumnShifts() {
  std::array<int32_t, kGlyphColumns> shifts{};
  for (int x = 0; x < kGlyphColumns; ++x) shifts[x] = static_cast<int32_t>(std::lround(std::sin(x)));
  return shifts;
}

const std::array<int32_t, kGlyphColumns> kColumnShifts = MakeColumnShifts();

}  // namespace

int32_t WaveShift(int x) { return kColumnShifts[x]; }

void PlotWavyChar(int16_t Col, int16_t Row, std::string_view S) {
  bool GlyphBits[kGlyphColumns][kGlyphRows];

  platform::MoveCursor(1, 1);
  platform::WriteText(S);

  // Longer strings than the grid holds are cut to it rather than overrun it.
  const int width = std::min<int>(kCellWidth * static_cast<int>(S.size()), kGlyphColumns - 1);
  const int left = (Col + 1) * kCellWidth;
  const int32_t top = (Row + 1) * kCellHeight;
  for (int16_t x = 0; x <= width; ++x) {
    for (int16_t y = 0; y <= kCaptureLastLine; ++y) {
      GlyphBits[x][y] = GetPixel(x, y);
      PutPixel(x, y, kBackground);
    }
    const auto px = static_cast<int16_t>(left + x);
    const int32_t columnTop = top + kColumnShifts[x];
    for (int16_t y = 0; y <= kCaptureLastLine; ++y) {
      if (GlyphBits[x][y]) PutPixel(px, static_cast<int16_t>(columnTop + y), kLightGreen);
    }
  }
}
