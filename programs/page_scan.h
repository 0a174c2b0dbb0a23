#pragma once
// The viewer's page loop run ahead of the drawing: the same program, built a
// second time, whose plot draws nothing into the page but leaves the
// machine as the wave plot does (the character through the screen output,
// with its checks; the top-left cell read back and erased; the services
// counted for the pace's clock), a glyph character's cell and services
// known without drawing it. Every key, file read, error and end therefore
// comes where it comes in the real run, and what the pages show is kept as
// the list of characters plotted, to be drawn elsewhere.

#include <cstdint>
#include <vector>

namespace wello_render {

// One call of the wave plot: a character at a grid column and row.
struct PlottedCharacter {
  int16_t column = 0;
  int16_t row = 0;
  uint8_t character = 0;
};
using PlottedCharacters = std::vector<PlottedCharacter>;

// Where the scan's plots are kept while it runs (null: nowhere).
void KeepPlotsIn(PlottedCharacters* plots);

// The viewer's program with the plot above; run it as WelloProgram is run.
void ScanWelloPages();

}  // namespace wello_render
