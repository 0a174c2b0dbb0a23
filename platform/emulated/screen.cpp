#include "platform/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/emulated/host.h"
#include "platform/emulated/machine.h"
#include "platform/font.h"
#include "platform/teletype.h"

namespace platform {
namespace {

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

// Everything one line up; the new line is blank in the attribute in force
// (background 0 in the picture).
void ScrollUp(Machine& machine) {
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

// The emulated machine's cells: the text screen, or glyphs in the picture,
// and the host told of each character.
class MachineCells {
 public:
  explicit MachineCells(Machine& machine) : machine_(machine) {}

  int& Column() { return machine_.cursorColumn; }
  int& Row() { return machine_.cursorRow; }
  static int Columns() { return kTextColumns; }
  static int Rows() { return kTextRows; }
  void Put(uint8_t character) {
    if (DrawsGlyphs(machine_)) {
      DrawGlyphAtCursor(machine_, character);
    } else {
      machine_.CellAt(machine_.cursorColumn, machine_.cursorRow) = {character, machine_.attribute};
    }
  }
  void ScrollUp() { platform::ScrollUp(machine_); }
  void Bell() { machine_.host->Bell(machine_); }
  void Written(uint8_t character) {
    if (machine_.textThroughVideoBios && machine_.pace.keepsTime) ++machine_.services.biosCharacters;
    if (machine_.videoMode != kGraphicsMode) machine_.host->TextWritten(machine_, character);
  }
  static void WritesDone() {}
  int PendingIoError() const { return machine_.pendingIoError; }
  bool TakeBreak() {
    const bool pressed = machine_.breakPressed;
    machine_.breakPressed = false;
    return pressed;
  }
  void DropTypeAhead() { platform::DropTypeAhead(machine_); }

 private:
  Machine& machine_;
};

}  // namespace

void OutputCharacter(Machine& machine, uint8_t character) {
  MachineCells cells(machine);
  TeletypeOutput(cells, character);
}

void ActOnBreak(Machine& machine) {
  MachineCells cells(machine);
  TeletypeActOnBreak(cells);
}

void SetTextColour(uint8_t colour) {
  Machine& machine = TheMachine();
  machine.attribute = WithTextColour(machine.attribute, colour);
}

void SetBackgroundColour(uint8_t colour) {
  Machine& machine = TheMachine();
  machine.attribute = WithBackgroundColour(machine.attribute, colour);
}

void MoveCursor(int column, int row) {
  MachineCells cells(TheMachine());
  TeletypeMoveCursor(cells, column, row);
}

void WriteText(std::string_view text) {
  MachineCells cells(TheMachine());
  TeletypeWrite(cells, text, false);
}

void WriteLine(std::string_view text) {
  MachineCells cells(TheMachine());
  TeletypeWrite(cells, text, true);
}

void DrawTextThroughVideoBios() { TheMachine().textThroughVideoBios = true; }

}  // namespace platform
