#include "platform/terminal/dot_symbols.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/cp437.h"
#include "platform/palette.h"

namespace platform {
namespace {

// The 16 PC colours in the terminal's 16: the PC counts blue, green, red,
// the terminal red, green, blue.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int Distance(Rgb a, Rgb b) {
  const int red = a.red - b.red, green = a.green - b.green, blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

// The nearest of the 240 colours of a 256-colour terminal that themes leave
// alone: the 6 x 6 x 6 cube from 16 and the greys from 232.
int Nearest240(Rgb colour) {
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  int best = 16;
  int bestDistance = 1 << 30;
  for (int index = 16; index < 256; ++index) {
    Rgb candidate{};
    if (index < 232) {
      const int cube = index - 16;
      candidate = {static_cast<uint8_t>(kLevels[cube / 36]), static_cast<uint8_t>(kLevels[cube / 6 % 6]),
                   static_cast<uint8_t>(kLevels[cube % 6])};
    } else {
      const auto grey = static_cast<uint8_t>(8 + 10 * (index - 232));
      candidate = {grey, grey, grey};
    }
    const int distance = Distance(colour, candidate);
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

// The terminal's 16-colour code (30-37, 90-97) nearest a colour: the
// terminal's 16 are taken as the PC's 16, so that each of those, as the
// BIOS loads them, is its own.
int Nearest16(Rgb colour) {
  const Palette& pc = PcPalette();
  int best = 0;
  for (int index = 1; index < 16; ++index) {
    if (Distance(colour, pc[index]) < Distance(colour, pc[best])) best = index;
  }
  return (best >= 8 ? 90 : 30) + kAnsiOfPc[best % 8];
}

std::string Foreground(Rgb rgb, PictureColours colours) {
  char sequence[32];
  switch (colours) {
    case PictureColours::kDirect: std::snprintf(sequence, sizeof sequence, "\x1b[38;2;%d;%d;%dm", rgb.red, rgb.green, rgb.blue); break;
    case PictureColours::kIndexed256: std::snprintf(sequence, sizeof sequence, "\x1b[38;5;%dm", Nearest240(rgb)); break;
    case PictureColours::kSixteen: std::snprintf(sequence, sizeof sequence, "\x1b[%dm", Nearest16(rgb)); break;
  }
  return sequence;
}

// The background's sequence is the foreground's with 38 made 48, or 3x 4x
// and 9x 10x.
std::string Background(Rgb rgb, PictureColours colours) {
  if (colours == PictureColours::kSixteen) return "\x1b[" + std::to_string(Nearest16(rgb) + 10) + "m";
  std::string sequence = Foreground(rgb, colours);
  sequence[2] = '4';
  return sequence;
}

}  // namespace

char32_t BlockComplement(char32_t block) {
  constexpr std::pair<char32_t, char32_t> kPairs[] = {
      {U'\u2580', U'\u2584'}, {U'\u258C', U'\u2590'}, {U'\u2596', U'\u259C'}, {U'\u2597', U'\u259B'},
      {U'\u2598', U'\u259F'}, {U'\u259D', U'\u2599'}, {U'\u259A', U'\u259E'}, {U'\u2594', U'\u2587'},
      {U'\u2595', U'\u2589'}, {U'\u2588', U' '}};
  for (const auto& [one, other] : kPairs) {
    if (block == one) return other;
    if (block == other) return one;
  }
  return 0;
}

std::optional<std::string> DrawDotSymbols(const std::vector<uint8_t>& dots, PictureArea area,
                                          const DotSymbols& symbols, const Palette& palette,
                                          PictureColours colours) {
  const int dotWidth = area.columns * kDotColumns;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(area.columns) * area.rows * 4);
  std::array<std::string, 256> foregrounds;
  std::array<std::string, 256> backgrounds;
  const auto foreground = [&](int colour) -> const std::string& {
    if (foregrounds[colour].empty()) foregrounds[colour] = Foreground(palette[colour], colours);
    return foregrounds[colour];
  };
  const auto background = [&](int colour) -> const std::string& {
    if (backgrounds[colour].empty()) backgrounds[colour] = Background(palette[colour], colours);
    return backgrounds[colour];
  };
  // Every cell is its ink on black, or black on its ink where chafa's
  // choice is the symbol inverted: then in reverse video, which costs a few
  // bytes where setting both colours again would cost twenty. The colours
  // and reverse video hold from row to row, so each is sent only where it
  // changes, and the terminal has that much less to take in.
  bytes += background(0);
  int shownForeground = -1;  // what was set last
  bool shownReverse = false;
  char position[32];
  for (int row = 0; row < area.rows; ++row) {
    // The next row in the first column is a line end away.
    if (row > 0 && area.column == 1) {
      bytes += "\r\n";
    } else {
      std::snprintf(position, sizeof position, "\x1b[%d;%dH", area.row + row, area.column);
      bytes += position;
    }
    for (int column = 0; column < area.columns; ++column) {
      uint8_t pattern = 0;
      int colour = 0;
      for (int y = 0; y < kDotRows; ++y) {
        const uint8_t* line = &dots[static_cast<std::size_t>(row * kDotRows + y) * dotWidth + column * kDotColumns];
        for (int x = 0; x < kDotColumns; ++x) {
          if (line[x] == 0) continue;
          if (colour != 0 && line[x] != colour) return std::nullopt;
          colour = line[x];
          pattern |= kDotBit[y][x];
        }
      }
      DotSymbol symbol = symbols[pattern];
      if (colour == 0) symbol = {U' ', false};
      // A block whose complement looks the same in the colours swapped is
      // drawn as the one that keeps reverse video as it is.
      if (const char32_t complement = BlockComplement(symbol.symbol);
          complement != 0 && symbol.inverted != shownReverse && !(symbol.symbol == U' ' && !symbol.inverted)) {
        symbol = {complement, !symbol.inverted};
      }
      const bool blank = symbol.symbol == U' ' && !symbol.inverted;
      if (!blank && colour != shownForeground) {
        bytes += foreground(colour);
        shownForeground = colour;
      }
      // A blank shows the background; in reverse video that would be the ink.
      if (symbol.inverted != shownReverse && !(blank && !shownReverse)) {
        bytes += symbol.inverted ? "\x1b[7m" : "\x1b[27m";
        shownReverse = symbol.inverted;
      }
      AppendUtf8(bytes, symbol.symbol);
    }
  }
  bytes += "\x1b[0m";
  return bytes;
}

}  // namespace platform
