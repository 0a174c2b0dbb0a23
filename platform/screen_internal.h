#pragma once
// Screen services that the platform itself uses around the viewer's writes.

#include <cstdint>

namespace platform {

struct Machine;

// Puts one character through the screen output: glyph or cell, cursor moves,
// bell, line ends and scrolling.
void OutputCharacter(Machine& machine, uint8_t character);

// When Ctrl-Break was pressed: discards waiting keys, writes "^C" and a line
// end at the cursor, and ends the program with status 255.
void ActOnBreak(Machine& machine);

}  // namespace platform
