#pragma once
// A picture of ink on black in symbols, without chafa's search for every
// cell. Brought down to a cell's 2 x 4 dots, a cell with ink of one colour
// has one of 256 patterns; chafa's choice of symbol for each pattern is
// found once and then looked up.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/palette.h"
#include "platform/terminal/cell_fit.h"
#include "platform/terminal/terminal_capabilities.h"

namespace platform {

inline constexpr int kDotColumns = 2;  // a braille cell's dots
inline constexpr int kDotRows = 4;

// Bit n of a pattern is braille dot n + 1: dots 1-3 and 7 down the left,
// 4-6 and 8 down the right.
inline constexpr uint8_t kDotBit[kDotRows][kDotColumns] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20},
                                                           {0x40, 0x80}};

struct DotSymbol {
  char32_t symbol = U' ';
  bool inverted = false;  // the ink is the cell's background, the symbol black
};
using DotSymbols = std::array<DotSymbol, 256>;

// The block element that covers exactly the part of a cell that another
// leaves free (the full block's is the blank), or 0: drawn in the other's
// two colours swapped, it looks the same.
char32_t BlockComplement(char32_t block);

// The bytes that draw dots (area.columns * 2 wide, area.rows * 4 high, colour
// indices) into area, row by row, each cell the symbol for its pattern, the
// indices in the palette's colours as the terminal's colours come nearest
// them. Nothing when a cell holds ink of two colours, which no one symbol on
// black can show.
std::optional<std::string> DrawDotSymbols(const std::vector<uint8_t>& dots, PictureArea area,
                                          const DotSymbols& symbols, const Palette& palette,
                                          PictureColours colours);

}  // namespace platform
