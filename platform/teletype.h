#pragma once
// The screen output's rules, the same on every machine: the teletype's
// commands (bell, backspace, line feed, carriage return), the wrap after the
// last column, the scroll at the bottom, the text attribute's colours, the
// check before every write and the "^C" of Ctrl-Break. A machine keeps only
// where the cells go, in a cell store that the rules are given:
//
//   int& Column(), int& Row()    the cursor, counted from 1
//   int Columns(), int Rows()    the text window's size
//   void Put(uint8_t character)  the character at the cursor, in the attribute
//   void ScrollUp()              everything one line up, the bottom line blank
//   void Bell()
//   void Written(uint8_t)        told of each character once it is put through
//   void WritesDone()            told when a write, or the "^C", is done
//   int PendingIoError()
//   bool TakeBreak()             a Ctrl-Break pressed since, its flag cleared
//   void DropTypeAhead()

#include <cstdint>
#include <string_view>

#include "platform/program.h"

namespace platform {

// The characters that the screen output takes as commands rather than glyphs.
inline constexpr uint8_t kBell = 7;
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kLineFeed = 10;
inline constexpr uint8_t kCarriageReturn = 13;

// Whether the screen output acts on the character rather than drawing its
// glyph at the cursor.
inline constexpr bool IsTeletypeCommand(uint8_t character) {
  return character == kBell || character == kBackspace || character == kLineFeed || character == kCarriageReturn;
}

inline constexpr int kBreakStatus = 255;
inline constexpr uint8_t kBlinkBit = 0x80;

// At the bottom a line end moves everything up one line.
template <typename CellStore>
void TeletypeLineFeed(CellStore& screen) {
  if (screen.Row() < screen.Rows()) {
    ++screen.Row();
    return;
  }
  screen.ScrollUp();
}

template <typename CellStore>
void TeletypeOutput(CellStore& screen, uint8_t character) {
  switch (character) {
    case kBell:
      screen.Bell();
      break;
    case kBackspace:
      if (screen.Column() > 1) --screen.Column();
      break;
    case kLineFeed:
      TeletypeLineFeed(screen);
      break;
    case kCarriageReturn:
      screen.Column() = 1;
      break;
    default:
      screen.Put(character);
      if (++screen.Column() > screen.Columns()) {
        screen.Column() = 1;
        TeletypeLineFeed(screen);
      }
  }
  screen.Written(character);
}

// When Ctrl-Break was pressed: discards waiting keys, writes "^C" and a line
// end at the cursor, and ends the program with status 255.
template <typename CellStore>
void TeletypeActOnBreak(CellStore& screen) {
  if (!screen.TakeBreak()) return;
  screen.DropTypeAhead();
  for (const uint8_t character : {uint8_t{'^'}, uint8_t{'C'}, kCarriageReturn, kLineFeed}) {
    TeletypeOutput(screen, character);
  }
  screen.WritesDone();
  EndProgram(kBreakStatus);
}

// A checked write: with an I/O error pending nothing is written and the
// program stops with the run-time error report; a pending Ctrl-Break is acted
// on once the text is written.
template <typename CellStore>
void TeletypeWrite(CellStore& screen, std::string_view text, bool withLineEnd) {
  if (screen.PendingIoError() != 0) RuntimeError(screen.PendingIoError());
  for (const char character : text) TeletypeOutput(screen, static_cast<uint8_t>(character));
  if (withLineEnd) {
    TeletypeOutput(screen, kCarriageReturn);
    TeletypeOutput(screen, kLineFeed);
  }
  screen.WritesDone();
  TeletypeActOnBreak(screen);
}

// Text colour c: attribute bits 0-3 become c mod 16, blink (bit 7) is set
// when c is above 15.
inline uint8_t WithTextColour(uint8_t attribute, uint8_t colour) {
  return static_cast<uint8_t>((attribute & 0x70) | (colour & 0x0F) | (colour > 15 ? kBlinkBit : 0));
}

// Background colour c: attribute bits 4-6 become c mod 8.
inline uint8_t WithBackgroundColour(uint8_t attribute, uint8_t colour) {
  return static_cast<uint8_t>((attribute & 0x8F) | ((colour & 0x07) << 4));
}

// The cursor moves only to a place inside the text window.
template <typename CellStore>
void TeletypeMoveCursor(CellStore& screen, int column, int row) {
  if (column < 1 || column > screen.Columns() || row < 1 || row > screen.Rows()) return;
  screen.Column() = column;
  screen.Row() = row;
}

}  // namespace platform
