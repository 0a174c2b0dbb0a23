// The screen output on the real machine: the text window over the whole
// screen as the BIOS reports it, written straight into text video memory;
// once switched, characters in the graphics mode are drawn as glyphs of the
// program's own font into the picture, as every display of the emulated
// machine draws them.

#include "platform/screen.h"

#include "platform/display_adapter.h"
#include "platform/dos/dos_program.h"
#include "platform/dos/real_mode.h"
#include "platform/font.h"
#include "platform/teletype.h"

namespace platform {
namespace {

using dos::VideoBios;

constexpr uint16_t kColourTextSegment = 0xB800;
constexpr uint16_t kMonochromeTextSegment = 0xB000;
constexpr uint8_t kMonochromeTextMode = 7;
constexpr uint8_t kLastStandardTextMode = 3;
constexpr uint16_t kBiosDataSegment = 0x40;
constexpr uint16_t kBiosScreenColumns = 0x4A;
constexpr uint16_t kBiosScreenLastRow = 0x84;

int screenColumns = kTextColumns;
int screenRows = kTextRows;
int cursorColumn = 1;
int cursorRow = 1;
uint8_t attribute;
bool textThroughVideoBios = false;

bool DrawsGlyphs() { return textThroughVideoBios && dos::CurrentVideoMode() == kGraphicsMode; }

// The glyph in the attribute's colour, the rest of the cell background.
void DrawGlyphAtCursor(uint8_t character) {
  const FontGlyph& glyph = kPcFont[character];
  const int left = (cursorColumn - 1) * kCellWidth;
  const int top = (cursorRow - 1) * kCellHeight;
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      const bool set = glyph[y] & (0x80 >> x);
      BiosWritePixel(static_cast<int16_t>(left + x), static_cast<int16_t>(top + y), set ? attribute : 0);
    }
  }
}

// Everything one line up; the new line is blank in the attribute in force
// (background 0 in the picture).
void ScrollUp() {
  if (DrawsGlyphs()) {
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const int from = y + kCellHeight;
        const uint8_t colour = from < kScreenHeight ? BiosReadPixel(static_cast<int16_t>(x), static_cast<int16_t>(from)) : 0;
        BiosWritePixel(static_cast<int16_t>(x), static_cast<int16_t>(y), colour);
      }
    }
  } else {
    constexpr uint16_t kScrollUpOneLine = 0x0601;
    VideoBios(kScrollUpOneLine, static_cast<uint16_t>(attribute << 8), 0,
              static_cast<uint16_t>((screenRows - 1) << 8 | (screenColumns - 1)));
  }
}

// The text screen's cursor follows the output; the picture has none.
void PlaceCursor() {
  if (dos::CurrentVideoMode() == kGraphicsMode) return;
  constexpr uint16_t kSetCursor = 0x0200;
  VideoBios(kSetCursor, 0, 0, static_cast<uint16_t>((cursorRow - 1) << 8 | (cursorColumn - 1)));
}

// The real machine's cells: text video memory, or glyphs in the picture.
struct VideoMemoryCells {
  static int& Column() { return cursorColumn; }
  static int& Row() { return cursorRow; }
  static int Columns() { return screenColumns; }
  static int Rows() { return screenRows; }
  static void Put(uint8_t character) {
    if (DrawsGlyphs()) {
      DrawGlyphAtCursor(character);
    } else {
      dos::PokeText(static_cast<uint16_t>(((cursorRow - 1) * screenColumns + cursorColumn - 1) * 2),
                    static_cast<uint16_t>(attribute << 8 | character));
    }
  }
  static void ScrollUp() { platform::ScrollUp(); }
  static void Bell() {
    constexpr uint16_t kTeletypeBell = 0x0E00 | kBell;
    VideoBios(kTeletypeBell);
  }
  static void Written(uint8_t) {}
  static void WritesDone() { PlaceCursor(); }
  static int PendingIoError() { return dos::PendingIoError(); }
  static bool TakeBreak() {
    if (!dos::dos_break_pressed) return false;
    dos::dos_break_pressed = 0;
    return true;
  }
  static void DropTypeAhead() { dos::DropTypeAhead(); }
};

VideoMemoryCells cells;

}  // namespace

void dos::StartScreen() {
  uint8_t mode = TakeVideoModeFromBios();
  if (mode > kLastStandardTextMode && mode != kMonochromeTextMode) {
    BiosSetVideoMode(kColourTextMode);
    mode = kColourTextMode;
  }
  SetTextSegment(mode == kMonochromeTextMode ? kMonochromeTextSegment : kColourTextSegment);
  screenColumns = PeekFar(kBiosDataSegment, kBiosScreenColumns);
  const uint8_t lastRow = PeekFar(kBiosDataSegment, kBiosScreenLastRow);
  screenRows = lastRow != 0 ? lastRow + 1 : kTextRows;
  constexpr uint16_t kGetCursor = 0x0300;
  const uint16_t position = VideoBios(kGetCursor).dx;
  cursorRow = (position >> 8) + 1;
  cursorColumn = (position & 0xFF) + 1;
  constexpr uint16_t kReadCharacterAndAttribute = 0x0800;
  attribute = static_cast<uint8_t>((VideoBios(kReadCharacterAndAttribute).ax >> 8) & ~kBlinkBit);
}

void dos::ActOnBreak() { TeletypeActOnBreak(cells); }

void SetTextColour(uint8_t colour) { attribute = WithTextColour(attribute, colour); }

void SetBackgroundColour(uint8_t colour) { attribute = WithBackgroundColour(attribute, colour); }

void MoveCursor(int column, int row) { TeletypeMoveCursor(cells, column, row); }

void WriteText(std::string_view text) { TeletypeWrite(cells, text, false); }

void WriteLine(std::string_view text) { TeletypeWrite(cells, text, true); }

void DrawTextThroughVideoBios() { textThroughVideoBios = true; }

}  // namespace platform
