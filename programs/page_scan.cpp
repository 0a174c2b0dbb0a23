#include "programs/page_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/display_adapter.h"
#include "platform/emulated/machine.h"
#include "platform/font.h"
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

namespace {

// Counts and erases the captured area, columns wide (a constant for the one
// character that the viewer passes, so that each line is a store or two).
void CountAndErase(platform::Machine& machine, int columns) {
  const int lines = platform::kCellHeight + 1;
  // Off the picture every pixel reads 0 and none is written.
  uint64_t lit = 0;
  if (machine.videoMode == platform::kGraphicsMode) {
    for (int y = 0; y < lines; ++y) {
      uint8_t* line = &machine.pixels[std::size_t(y) * platform::kScreenWidth];
      if (machine.pace.keepsTime) lit += static_cast<uint64_t>(columns - std::count(line, line + columns, uint8_t{0}));
      std::memset(line, 0, columns);
    }
  }
  if (machine.pace.keepsTime) {
    machine.services.pixelReads += uint64_t(columns) * lines;
    machine.services.pixelsErased += uint64_t(columns) * lines;
    machine.services.pixelsLit += lit;
  }
}

}  // namespace

// The wave plot on the machine, the page left untouched: the character is
// written into the top-left cell, whose captured area (the cell and one
// pixel more each way, up to the plot's 101 columns) is then counted as read
// pixel by pixel and erased, and each of its lit pixels counted as plotted.
void SketchWavyChar(int16_t Col, int16_t Row, std::string_view S) {
  constexpr int kLastCapturedColumn = 100;
  constexpr int kOneCharacter = platform::kCellWidth + 1;
  platform::MoveCursor(1, 1);
  platform::WriteText(S);
  platform::Machine& machine = platform::TheMachine();
  if (S.size() == 1) {
    CountAndErase(machine, kOneCharacter);
  } else {
    CountAndErase(machine, std::min<int>(platform::kCellWidth * static_cast<int>(S.size()), kLastCapturedColumn) + 1);
  }
  if (wello_render::keptPlots && !S.empty()) {
    wello_render::keptPlots->push_back({Col, Row, static_cast<uint8_t>(S[0])});
  }
}
