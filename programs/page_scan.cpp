#include "programs/page_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/display_adapter.h"
#include "platform/font.h"
#include "platform/machine.h"
#include "platform/screen.h"

// The page loop as built for the scan (see CMakeLists.txt) calls these.
void ScanWelloPagesProgram();
void SketchWavyChar(int16_t Col, int16_t Row, std::string_view S);

namespace wello_render {
namespace {

PlottedCharacters* keptPlots = nullptr;

}  // namespace

void KeepPlotsIn(PlottedCharacters* plots) { keptPlots = plots; }

void ScanWelloPages() { ScanWelloPagesProgram(); }

}  // namespace wello_render

// The wave plot on the machine, the page left untouched: the character is
// written into the top-left cell, whose captured area (the cell and one
// pixel more each way, up to the plot's 101 columns) is then counted as read
// pixel by pixel and erased, and each of its lit pixels counted as plotted.
void SketchWavyChar(int16_t Col, int16_t Row, std::string_view S) {
  using platform::kCellHeight;
  using platform::kCellWidth;
  constexpr int kLastCapturedColumn = 100;
  platform::MoveCursor(1, 1);
  platform::WriteText(S);

  platform::Machine& machine = platform::TheMachine();
  const int columns = std::min<int>(kCellWidth * static_cast<int>(S.size()), kLastCapturedColumn) + 1;
  const int lines = kCellHeight + 1;
  const bool onPicture = machine.videoMode == platform::kGraphicsMode;
  if (machine.pace.keepsTime) {
    uint64_t lit = 0;
    if (onPicture) {
      for (int y = 0; y < lines; ++y) {
        const uint8_t* line = &machine.pixels[std::size_t(y) * platform::kScreenWidth];
        lit += static_cast<uint64_t>(columns - std::count(line, line + columns, uint8_t{0}));
      }
    }
    const uint64_t captured = uint64_t(columns) * lines;
    machine.services.pixelReads += captured;
    machine.services.pixelsErased += captured;
    machine.services.pixelsLit += lit;
  }
  if (onPicture) {
    for (int y = 0; y < lines; ++y) std::memset(&machine.pixels[std::size_t(y) * platform::kScreenWidth], 0, columns);
  }
  if (wello_render::keptPlots && !S.empty()) {
    wello_render::keptPlots->push_back({Col, Row, static_cast<uint8_t>(S[0])});
  }
}
