#include "platform/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/font.h"
#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/program.h"

namespace platform {
namespace {

constexpr int kBreakStatus = 255;

bool DrawsGlyphs(const Machine& machine) {
  return machine.videoMode == kGraphicsMode && machine.textThroughVideoBios;
}

// For each glyph line byte, the mask of its eight pixels as bytes in memory
// order (bit 7 is the leftmost pixel), so a whole pixel line of the cell is
// drawn with one store.
constexpr std::array<uint64_t, 256> MakeLineMasks() {
  std::array<uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int x = 0; x < kCellWidth; ++x) {
      if (bits & (0x80 >> x)) masks[bits] |= uint64_t{0xFF} << (8 * x);
    }
  }
  return masks;
}
static_assert(std::endian::native == std::endian::little, "pixel line masks are laid out little-endian");
constexpr std::array<uint64_t, 256> kLineMasks = MakeLineMasks();
static_assert(kCellWidth == sizeof(uint64_t));

// The glyph in the attribute's colour, the rest of the cell background.
void DrawGlyphAtCursor(Machine& machine, uint8_t character) {
  const FontGlyph& glyph = kPcFont[character];
  const uint64_t colour = machine.attribute * uint64_t{0x0101010101010101};
  uint8_t* line = &machine.pixels[(machine.cursorRow - 1) * kCellHeight * kScreenWidth +
                                  (machine.cursorColumn - 1) * kCellWidth];
  for (int y = 0; y < kCellHeight; ++y, line += kScreenWidth) {
    const uint64_t pixels = kLineMasks[glyph[y]] & colour;
    std::memcpy(line, &pixels, sizeof pixels);
  }
}

// At the bottom a line end moves everything up one line; the new line is
// blank in the attribute in force (background 0 in the picture).
void LineFeed(Machine& machine) {
  if (machine.cursorRow < kTextRows) {
    ++machine.cursorRow;
    return;
  }
  if (DrawsGlyphs(machine)) {
    const int lineBytes = kScreenWidth * kCellHeight;
    std::copy(machine.pixels.begin() + lineBytes, machine.pixels.begin() + kTextRows * lineBytes,
              machine.pixels.begin());
    std::fill(machine.pixels.begin() + (kTextRows - 1) * lineBytes, machine.pixels.end(), 0);
  } else {
    std::copy(machine.text.begin() + kTextColumns, machine.text.end(), machine.text.begin());
    std::fill(machine.text.end() - kTextColumns, machine.text.end(),
              TextCell{' ', machine.attribute});
  }
}

}  // namespace

void OutputCharacter(Machine& machine, uint8_t character) {
  if (machine.textThroughVideoBios && machine.pace.keepsTime) ++machine.services.biosCharacters;
  switch (character) {
    case kBell:
      machine.host->Bell(machine);
      break;
    case kBackspace:
      if (machine.cursorColumn > 1) --machine.cursorColumn;
      break;
    case kLineFeed:
      LineFeed(machine);
      break;
    case kCarriageReturn:
      machine.cursorColumn = 1;
      break;
    default:
      if (DrawsGlyphs(machine)) {
        DrawGlyphAtCursor(machine, character);
      } else {
        machine.CellAt(machine.cursorColumn, machine.cursorRow) = {character, machine.attribute};
      }
      if (++machine.cursorColumn > kTextColumns) {
        machine.cursorColumn = 1;
        LineFeed(machine);
      }
  }
  if (machine.videoMode != kGraphicsMode) machine.host->TextWritten(machine, character);
}

void ActOnBreak(Machine& machine) {
  if (!machine.breakPressed) return;
  machine.breakPressed = false;
  DropTypeAhead(machine);
  for (const uint8_t character : {uint8_t{'^'}, uint8_t{'C'}, kCarriageReturn, kLineFeed}) {
    OutputCharacter(machine, character);
  }
  EndProgram(kBreakStatus);
}

void SetTextColour(uint8_t colour) {
  Machine& machine = TheMachine();
  machine.attribute = static_cast<uint8_t>((machine.attribute & 0x70) | (colour & 0x0F) |
                                           (colour > 15 ? 0x80 : 0));
}

void SetBackgroundColour(uint8_t colour) {
  Machine& machine = TheMachine();
  machine.attribute = static_cast<uint8_t>((machine.attribute & 0x8F) | ((colour & 0x07) << 4));
}

void MoveCursor(int column, int row) {
  Machine& machine = TheMachine();
  if (column < 1 || column > kTextColumns || row < 1 || row > kTextRows) return;
  machine.cursorColumn = column;
  machine.cursorRow = row;
}

namespace {

void WriteChecked(std::string_view text, bool withLineEnd) {
  Machine& machine = TheMachine();
  // With an error pending nothing is written and the output check stops the
  // program.
  if (machine.pendingIoError != 0) RuntimeError(machine.pendingIoError);
  for (const char character : text) OutputCharacter(machine, static_cast<uint8_t>(character));
  if (withLineEnd) {
    OutputCharacter(machine, kCarriageReturn);
    OutputCharacter(machine, kLineFeed);
  }
  ActOnBreak(machine);
}

}  // namespace

void WriteText(std::string_view text) { WriteChecked(text, false); }

void WriteLine(std::string_view text) { WriteChecked(text, true); }

void DrawTextThroughVideoBios() { TheMachine().textThroughVideoBios = true; }

}  // namespace platform
