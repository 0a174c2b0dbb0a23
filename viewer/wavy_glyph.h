#pragma once
// The wave glyph renderer: puts one character of the viewed file on the
// graphics screen at a page grid position, each pixel column of its glyph
// moved up or down by the rounded sine of the column's index.

#include <cstdint>
#include <string_view>

// Draws S (the viewer passes one character) at grid column Col and row Row.
// The glyph is drawn by the screen output into the top-left cell, read back
// and erased there, and plotted in light green at the grid position; the
// top-left cell is blank again afterwards.
void PlotWavyChar(int16_t Col, int16_t Row, std::string_view S);

// The vertical shift of glyph pixel column x, in pixel lines: round(sin(x)).
int32_t WaveShift(int x);
