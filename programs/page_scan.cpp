#include "programs/page_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/display_adapter.h"
#include "platform/emulated/machine.h"
#include "platform/font.h"
#include "platform/screen.h"
#include "platform/teletype.h"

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

// The captured area of one character: the cell and one pixel more each way.
constexpr int kOneCharacterColumns = platform::kCellWidth + 1;
constexpr int kCapturedLines = platform::kCellHeight + 1;

// Counts and erases the captured area, columns wide (a constant for the one
// character that the viewer passes, so that each line is a store or two).
void CountAndErase(platform::Machine& machine, int columns) {
  // Off the picture every pixel reads 0 and none is written.
  uint64_t lit = 0;
  if (machine.videoMode == platform::kGraphicsMode) {
    for (int y = 0; y < kCapturedLines; ++y) {
      uint8_t* line = &machine.pixels[std::size_t(y) * platform::kScreenWidth];
      if (machine.pace.keepsTime) lit += static_cast<uint64_t>(columns - std::count(line, line + columns, uint8_t{0}));
      std::memset(line, 0, columns);
    }
  }
  if (machine.pace.keepsTime) {
    machine.services.pixelReads += uint64_t(columns) * kCapturedLines;
    machine.services.pixelsErased += uint64_t(columns) * kCapturedLines;
    machine.services.pixelsLit += lit;
  }
}

// The pixels of each character's glyph.
std::array<uint8_t, 256> MakeGlyphPixels() {
  std::array<uint8_t, 256> pixels{};
  for (int character = 0; character < 256; ++character) {
    for (const uint8_t line : platform::kPcFont[character]) pixels[character] += std::popcount(line);
  }
  return pixels;
}

const std::array<uint8_t, 256> kGlyphPixels = MakeGlyphPixels();

// Whether the sketch of S may skip the drawing: one glyph character, written
// where the screen output neither stops the program (an I/O error, a break
// pending) nor writes beside the cell. The scan's picture is blank whenever
// the sketch starts (the mode set cleared it, and every sketch before erased
// its captured area), so the glyph's pixels are what the captured area reads.
bool SketchedWithoutDrawing(const platform::Machine& machine, std::string_view S) {
  return S.size() == 1 && !platform::IsTeletypeCommand(static_cast<uint8_t>(S[0])) &&
         machine.videoMode == platform::kGraphicsMode &&
         machine.textThroughVideoBios && machine.pendingIoError == 0 && !machine.breakPressed;
}

// What writing the glyph character at the top-left cell, then counting and
// erasing the captured area, leaves on the machine: the cursor a column on,
// the picture blank, the services counted. The glyph's pixels are lit in
// the attribute's colour, so none when it is 0.
void SketchGlyph(platform::Machine& machine, uint8_t character) {
  machine.cursorColumn = 2;
  machine.cursorRow = 1;
  if (!machine.pace.keepsTime) return;
  ++machine.services.biosCharacters;
  machine.services.pixelReads += kOneCharacterColumns * kCapturedLines;
  machine.services.pixelsErased += kOneCharacterColumns * kCapturedLines;
  if (machine.attribute != 0) machine.services.pixelsLit += kGlyphPixels[character];
}

}  // namespace

// The wave plot on the machine, the page left untouched: the character is
// written into the top-left cell, whose captured area (the cell and one
// pixel more each way, up to the plot's 101 columns) is then counted as read
// pixel by pixel and erased, and each of its lit pixels counted as plotted.
void SketchWavyChar(int16_t Col, int16_t Row, std::string_view S) {
  constexpr int kLastCapturedColumn = 100;
  platform::Machine& machine = platform::TheMachine();
  if (SketchedWithoutDrawing(machine, S)) {
    SketchGlyph(machine, static_cast<uint8_t>(S[0]));
  } else {
    platform::MoveCursor(1, 1);
    platform::WriteText(S);
    CountAndErase(machine, S.size() == 1 ? kOneCharacterColumns
                                         : std::min<int>(platform::kCellWidth * static_cast<int>(S.size()),
                                                         kLastCapturedColumn) + 1);
  }
  if (wello_render::keptPlots && !S.empty()) {
    wello_render::keptPlots->push_back({Col, Row, static_cast<uint8_t>(S[0])});
  }
}
