#pragma once
// The screen output of the old machine: a text window over the whole 80 x 25
// screen with a cursor and a text attribute. Every write is checked: a
// pending I/O error stops the program with the run-time error report, and a
// pending Ctrl-Break is acted on once the text is written.

#include <cstdint>
#include <string_view>

#include "platform/teletype.h"

namespace platform {

struct Machine;

// Text colour c: attribute bits 0-3 become c mod 16, blink (bit 7) is set
// when c is above 15.
void SetTextColour(uint8_t colour);

// Background colour c: attribute bits 4-6 become c mod 8.
void SetBackgroundColour(uint8_t colour);

// Moves the cursor to a column and row of the text window, counted from 1.
void MoveCursor(int column, int row);

void WriteText(std::string_view text);

// Writes text followed by a line end (carriage return, line feed).
void WriteLine(std::string_view text = {});

// From now on characters written in a graphics mode are drawn as glyphs into
// the picture, as the video BIOS draws them.
void DrawTextThroughVideoBios();

// The platform's own services around the viewer's writes.

// Puts one character through the screen output: glyph or cell, cursor moves,
// bell, line ends and scrolling.
void OutputCharacter(Machine& machine, uint8_t character);

// When Ctrl-Break was pressed: discards waiting keys, writes "^C" and a line
// end at the cursor, and ends the program with status 255.
void ActOnBreak(Machine& machine);

}  // namespace platform
