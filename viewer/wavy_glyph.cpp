#include "viewer/wavy_glyph.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "platform/font.h"
#include "platform/palette.h"
#include "platform/screen.h"
#include "video/video_bios.h"

namespace {

using platform::kCellHeight;
using platform::kCellWidth;
using platform::kLightGreen;

// The captured scratch area: room for 12 characters and their neighbouring
// column, and the line below the cell.
constexpr int kGlyphColumns = 101;
constexpr int kGlyphRows = 21;
static_assert(kGlyphRows <= 32, "a captured column's lines are the bits of one word");

// The capture takes the cell and one pixel more each way (x = 8, y = 14);
// both belong to cells that are never drawn into.
constexpr int kCaptureLastLine = kCellHeight;
constexpr int kCaptureLines = kCaptureLastLine + 1;

// The columns that one call of the line services takes.
constexpr int kRunColumns = 32;
constexpr int kRuns = (kGlyphColumns + kRunColumns - 1) / kRunColumns;

// round(sin(x) + y) - y is round(sin(x)) for every column and line the
// capture spans (no sin(x) there comes near a half), so each column's shift
// is worked out once instead of once per pixel.
std::array<int32_t, kGlyphColumns> MakeColumnShifts() {
  std::array<int32_t, kGlyphColumns> shifts{};
  for (int x = 0; x < kGlyphColumns; ++x) shifts[x] = static_cast<int32_t>(std::lround(std::sin(x)));
  return shifts;
}

const std::array<int32_t, kGlyphColumns> kColumnShifts = MakeColumnShifts();

// For each run of columns, those shifted one line up, those in place and
// those one line down, a bit each.
struct ShiftedColumns {
  uint32_t up = 0;
  uint32_t level = 0;
  uint32_t down = 0;
};

std::array<ShiftedColumns, kRuns> MakeShiftedColumns() {
  std::array<ShiftedColumns, kRuns> runs{};
  for (int x = 0; x < kGlyphColumns; ++x) {
    ShiftedColumns& run = runs[x / kRunColumns];
    const uint32_t bit = uint32_t{1} << (x % kRunColumns);
    (kColumnShifts[x] < 0 ? run.up : kColumnShifts[x] > 0 ? run.down : run.level) |= bit;
  }
  return runs;
}

const std::array<ShiftedColumns, kRuns> kShiftedColumns = MakeShiftedColumns();

// Column by column, each pixel on its own: column x is captured and erased
// before it is plotted, for a place whose plot may fall on the capture.
void PlotColumnByColumn(int left, int32_t top, int width) {
  // The Booleans of each captured column are the bits of one word (bit y
  // for line y).
  std::array<uint32_t, kGlyphColumns> GlyphBits;
  for (int16_t x = 0; x <= width; ++x) {
    GlyphBits[x] = 0;
    for (int16_t y = 0; y <= kCaptureLastLine; ++y) {
      GlyphBits[x] |= uint32_t{GetPixel(x, y)} << y;
      PutPixel(x, y, platform::kBlack);
    }
    const auto px = static_cast<int16_t>(left + x);
    const int32_t columnTop = top + kColumnShifts[x];
    for (uint32_t lines = GlyphBits[x]; lines != 0; lines &= lines - 1) {
      PutPixel(px, static_cast<int16_t>(columnTop + std::countr_zero(lines)), kLightGreen);
    }
  }
}

// Line by line, a run of up to 32 columns at a time: the run's capture read
// and erased with one call, then the character's place written with one
// call, each of its lines gathered from the captured lines above, at and
// below it by the columns' shifts. The places written do not depend on the
// pixels read, so the next character's capture need not wait for them.
[[gnu::always_inline]] inline void PlotLineByLine(int left, int32_t top, int width) {
  // Lines from one above the capture to one below it.
  constexpr int kPlotLines = kCaptureLines + 2;
  for (int first = 0; first <= width; first += kRunColumns) {
    const int columns = std::min(kRunColumns, width + 1 - first);
    std::array<uint32_t, kCaptureLines> captured;
    GetAndErasePixels(static_cast<int16_t>(first), 0, columns, captured.data(), kCaptureLines);
    const ShiftedColumns& shifted = kShiftedColumns[first / kRunColumns];
    // Plot line r takes capture line r - 1 for the level columns, r - 2 for
    // those shifted down and r for those shifted up (none beyond the
    // capture). The captured lines are carried from line to line in
    // registers and each is loaded once, as the word it was stored as: a
    // wider load spanning several of them could not take them from the
    // stores still in flight.
    std::array<uint32_t, kPlotLines> plotted;
    uint32_t twoAbove = 0;
    uint32_t above = 0;
#ifndef BUILD_FOR_DOS  // WELLO.COM is built for size
#pragma GCC unroll 17
#endif
    for (int r = 0; r < kPlotLines; ++r) {
      const uint32_t at = r < kCaptureLines ? captured[r] : 0;
      plotted[r] = (above & shifted.level) | (twoAbove & shifted.down) | (at & shifted.up);
      twoAbove = above;
      above = at;
    }
    PutPixels(static_cast<int16_t>(left + first), static_cast<int16_t>(top - 1), plotted.data(), kPlotLines,
              kLightGreen);
  }
}

// Whether no plotted pixel can fall on the capture: the place's columns, or
// its lines, all lie beyond the capture's once taken as the 16-bit
// coordinates the services get. Only then may the capture be read before
// anything is plotted.
bool PlotApartFromCapture(int left, int32_t top, int width) {
  const auto firstColumn = static_cast<uint16_t>(left);
  const auto firstLine = static_cast<uint16_t>(top - 1);
  const bool columnsApart = firstColumn > width && firstColumn + width <= UINT16_MAX;
  const bool linesApart = firstLine > kCaptureLastLine && firstLine + kCaptureLines + 1 <= UINT16_MAX;
  return columnsApart || linesApart;
}

}  // namespace

int32_t WaveShift(int x) { return kColumnShifts[x]; }

void PlotWavyChar(int16_t Col, int16_t Row, std::string_view S) {
  platform::MoveCursor(1, 1);
  platform::WriteText(S);

  // Longer strings than the grid holds are cut to it rather than overrun it.
  const int width = std::min<int>(kCellWidth * static_cast<int>(S.size()), kGlyphColumns - 1);
  const int left = (Col + 1) * kCellWidth;
  const int32_t top = (Row + 1) * kCellHeight;
  if (!PlotApartFromCapture(left, top, width)) {
    PlotColumnByColumn(left, top, width);
  } else if (S.size() == 1) {
    PlotLineByLine(left, top, kCellWidth);  // the viewer's one character: a constant width
  } else {
    PlotLineByLine(left, top, width);
  }
}
