// What chafa makes of the picture: symbols in the cells the ink falls in,
// pictures in the pixel protocols, and only what changed sent again.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/emulated/machine.h"
#include "platform/ink.h"
#include "platform/palette.h"
#include "platform/picture/sharp_scale.h"
#include "platform/terminal/cell_fit.h"
#include "platform/terminal/chafa_picture_encoder.h"
#include "platform/terminal/dot_symbols.h"
#include "platform/terminal/terminal_capabilities.h"
#include "platform/terminal/tmux_passthrough.h"
#include "platform/terminal/usual_dot_symbols.h"
#include "tests/support/terminal_screen_reader.h"

namespace platform {
namespace {

using P = PictureProtocol;
using C = PictureColours;
constexpr char kittyDeleteAllForTest[] = "\x1b_Ga=d,d=A";

// What a cell shows: its symbol and whether its strokes are green (a blank's
// field). A block in black on green is its complement in green on black.
std::pair<char32_t, bool> Seen(const wello_test::ScreenCell& cell) {
  if (cell.character == U' ') {
    return cell.FieldIs(wello_test::LightGreen) ? std::pair{U'\u2588', true} : std::pair{U' ', false};
  }
  if (const char32_t complement = BlockComplement(cell.character);
      complement != 0 && !cell.StrokeIs(wello_test::LightGreen) && cell.FieldIs(wello_test::LightGreen)) {
    return {complement == U' ' ? U'\u2588' : complement, true};
  }
  return {cell.character, cell.StrokeIs(wello_test::LightGreen)};
}

TEST(ChafaPictureEncoder, DrawsInkAsGreenSymbolsInTheCellsItFallsIn) {
  // Two blocks of ink in an otherwise black picture: one at the top left,
  // one at the bottom right.
  std::array<uint8_t, kScreenWidth * kScreenHeight> pixels{};
  for (int y = 14; y < 28; ++y) {
    for (int x = 8; x < 40; ++x) pixels[y * kScreenWidth + x] = 10;
  }
  for (int y = 300; y < 340; ++y) pixels[y * kScreenWidth + 600] = 10;  // a one-pixel line
  pixels[150 * kScreenWidth + 320] = 10;  // one dot, second from the top: no block has it

  char term[] = "TERM=xterm-256color";
  char colorTerm[] = "COLORTERM=truecolor";
  char* environment[] = {term, colorTerm, nullptr};
  ChafaPictureEncoder encoder({P::kSymbols, C::kDirect}, environment);
  const PictureArea area = FitPictureToCells(80, 24, 8, 16);  // 64 x 24 cells from column 9
  const std::string bytes = encoder.Encode(pixels.data(), kScreenWidth, kScreenHeight, PcPalette(), area, 8, 16);
  wello_test::TerminalScreenReader screen(80, 24);
  screen.Read(bytes);

  // Each cell covers 10 x 14.6 picture pixels.
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < 80; ++column) {
      const wello_test::ScreenCell& cell = screen.At(column, row);
      const int x0 = (column - 8) * 10, x1 = x0 + 10;
      const int y0 = row * kScreenHeight / 24, y1 = (row + 1) * kScreenHeight / 24;
      const bool ink = (x1 > 8 && x0 < 40 && y1 > 14 && y0 < 28) || (x0 <= 600 && x1 > 600 && y1 > 300 && y0 < 340) ||
                       (x0 <= 320 && x1 > 320 && y0 <= 150 && y1 > 150);
      const bool inside = column >= 8 && column < 72;
      const bool green = (cell.character != U' ' && cell.StrokeIs(wello_test::LightGreen)) ||
                         cell.FieldIs(wello_test::LightGreen);
      EXPECT_EQ(green, inside && ink) << "cell " << column << "," << row;
      // The rest of the area is black, and what is outside it untouched.
      if (!green) {
        EXPECT_EQ(cell.FieldIs(wello_test::Black), inside) << "cell " << column << "," << row;
      }
      if (green && cell.character != U' ') {
        EXPECT_TRUE(wello_test::IsBlock(cell.character) || wello_test::IsBraille(cell.character))
            << "cell " << column << "," << row << " U+" << std::hex << static_cast<uint32_t>(cell.character);
      }
    }
  }
  EXPECT_EQ(screen.At(40, 10).character, U'\u2802') << "the single dot is a braille pattern";
}

TEST(ChafaPictureEncoder, DrawsWithTheSymbolClassesItIsGiven) {
  // Glyph-like ink: strokes one pixel thin, in rows and columns.
  std::array<uint8_t, kScreenWidth * kScreenHeight> pixels{};
  for (int y = 14; y < 336; ++y) {
    for (int x = 8; x < 632; ++x) {
      if (x % 7 == 0 || y % 9 == 0) pixels[y * kScreenWidth + x] = 10;
    }
  }
  char term[] = "TERM=xterm-256color";
  char* environment[] = {term, nullptr};
  const PictureArea area = FitPictureToCells(80, 24, 8, 16);
  const auto symbols = [&](SymbolStyle style) {
    ChafaPictureEncoder encoder({P::kSymbols, C::kDirect}, environment);
    encoder.SetSymbolStyle(style);
    wello_test::TerminalScreenReader screen(80, 24);
    screen.Read(encoder.Encode(pixels.data(), kScreenWidth, kScreenHeight, PcPalette(), area, 8, 16));
    int blocks = 0, braille = 0, sextants = 0, others = 0;
    for (int row = 0; row < 24; ++row) {
      for (int column = 0; column < 80; ++column) {
        const char32_t c = screen.At(column, row).character;
        if (c == U' ') continue;
        blocks += wello_test::IsBlock(c);
        braille += wello_test::IsBraille(c);
        sextants += c >= 0x1FB00 && c <= 0x1FB3B;
        others += !wello_test::IsBlock(c) && !wello_test::IsBraille(c) && !(c >= 0x1FB00 && c <= 0x1FB3B);
      }
    }
    return std::array<int, 4>{blocks, braille, sextants, others};
  };
  const std::array<int, 4> usual = symbols({});
  EXPECT_GT(usual[0], 0);
  EXPECT_GT(usual[1], 0);
  EXPECT_EQ(usual[2] + usual[3], 0) << "blocks and braille only";
  const std::array<int, 4> braille = symbols({kSymbolBraille, 0.5});
  EXPECT_GT(braille[1], 0);
  EXPECT_EQ(braille[0] + braille[2] + braille[3], 0) << "braille only";
  const std::array<int, 4> sextants = symbols({kSymbolSextants, 0.5});
  EXPECT_GT(sextants[2], 0);
  EXPECT_EQ(sextants[1] + sextants[3], 0) << "sextants, and the blocks that are sextants too";
}

// The lookup of blocks and braille gives what chafa's own search gives, in
// every colour depth, for a page of glyph-like ink; a cell with two inks
// goes to chafa.
TEST(ChafaPictureEncoder, LooksUpTheSymbolsChafaWouldChoose) {
  std::array<uint8_t, kScreenWidth * kScreenHeight> pixels{};
  for (int y = 14; y < 336; ++y) {
    for (int x = 8; x < 632; ++x) {
      if ((x * 7 + y * 3) % 11 < 3 || (x / 3 + y / 5) % 9 == 0) pixels[y * kScreenWidth + x] = 10;
    }
  }
  char term[] = "TERM=xterm-256color";
  char* environment[] = {term, nullptr};
  const PictureArea area = FitPictureToCells(100, 40, 8, 16);
  const auto screen = [&](C colours, bool search) {
    ChafaPictureEncoder encoder({P::kSymbols, colours}, environment);
    encoder.SetSymbolStyle({kSymbolBlocks | kSymbolBraille, 0.5, search});
    wello_test::TerminalScreenReader reader(100, 40);
    reader.Read(encoder.Encode(pixels.data(), kScreenWidth, kScreenHeight, PcPalette(), area, 8, 16));
    std::u32string characters;
    std::vector<bool> green;
    for (int row = 0; row < 40; ++row) {
      for (int column = 0; column < 100; ++column) {
        const wello_test::ScreenCell& cell = reader.At(column, row);
        const auto [character, stroke] = Seen(cell);
        characters += character;
        green.push_back(stroke);
      }
    }
    return std::pair{characters, green};
  };
  for (const C colours : {C::kDirect, C::kIndexed256, C::kSixteen}) {
    EXPECT_EQ(screen(colours, false), screen(colours, true)) << "colours " << static_cast<int>(colours);
  }
  pixels[200 * kScreenWidth + 320] = 12;  // a light red dot beside green ones
  pixels[200 * kScreenWidth + 321] = 10;
  EXPECT_EQ(screen(C::kDirect, false), screen(C::kDirect, true)) << "with a cell of two inks";
}

// The table built with the program is what this chafa chooses: a chafa
// that changed its choices since the build would draw other symbols.
TEST(ChafaPictureEncoder, BuiltDotSymbolsAreChafasChoices) {
  const DotSymbols found = ChafaDotSymbols(SymbolStyle{});
  for (int pattern = 0; pattern < 256; ++pattern) {
    EXPECT_EQ(kUsualDotSymbols[pattern].symbol, found[pattern].symbol) << "pattern " << pattern;
    EXPECT_EQ(kUsualDotSymbols[pattern].inverted, found[pattern].inverted) << "pattern " << pattern;
  }
  EXPECT_EQ(kUsualDotSymbols[0].symbol, U' ');
  const DotSymbol full = kUsualDotSymbols[255];
  EXPECT_TRUE((full.symbol == U'\u2588' && !full.inverted) || (full.symbol == U' ' && full.inverted))
      << "every dot: the cell all ink";
}

// While a page builds up, a picture in symbols is sent again only in the
// cell rows that change: over the last picture, the screen must be what the
// whole new picture gives, looked up or searched by chafa, and also when the
// change leaves a cell with two inks, which the lookup hands to chafa.
TEST(ChafaPictureEncoder, SendsOnlyTheRowsThatChangeOverTheLastPicture) {
  std::array<uint8_t, kScreenWidth * kScreenHeight> before{};
  for (int y = 14; y < 140; ++y) {
    for (int x = 8; x < 632; ++x) {
      if ((x * 7 + y * 3) % 11 < 3) before[y * kScreenWidth + x] = 10;
    }
  }
  char term[] = "TERM=xterm-256color";
  char* environment[] = {term, nullptr};
  const PictureArea area = FitPictureToCells(100, 40, 8, 16);
  const auto shown = [](const std::string& bytes, wello_test::TerminalScreenReader& reader) {
    reader.Read(bytes);
    std::vector<std::pair<char32_t, bool>> cells;
    for (int row = 0; row < reader.Rows(); ++row) {
      for (int column = 0; column < reader.Columns(); ++column) {
        const wello_test::ScreenCell& cell = reader.At(column, row);
        cells.push_back(Seen(cell));
      }
    }
    return cells;
  };
  for (const bool twoInks : {false, true}) {
    for (const bool search : {false, true}) {
      SCOPED_TRACE(testing::Message() << (search ? "chafa's search" : "lookup") << (twoInks ? ", two inks" : ""));
      std::array<uint8_t, kScreenWidth * kScreenHeight> after = before;
      for (int x = 100; x < 180; ++x) after[(200 + x % 14) * kScreenWidth + x] = 10;  // a stroke or so
      if (twoInks) after[201 * kScreenWidth + 101] = 12;
      ChafaPictureEncoder encoder({P::kSymbols, C::kDirect}, environment);
      encoder.SetSymbolStyle({kSymbolBlocks | kSymbolBraille, 0.5, search});
      const std::string whole = encoder.Encode(before.data(), kScreenWidth, kScreenHeight, PcPalette(), area, 8, 16);
      const std::string band = encoder.Encode(after.data(), kScreenWidth, kScreenHeight,
                                              PcPalette(), area, 8, 16, true);
      EXPECT_TRUE(encoder.Encode(after.data(), kScreenWidth, kScreenHeight, PcPalette(), area, 8, 16, true).empty())
          << "nothing changed, nothing sent";
      wello_test::TerminalScreenReader updated(100, 40);
      shown(whole, updated);
      wello_test::TerminalScreenReader fresh(100, 40);
      ChafaPictureEncoder another({P::kSymbols, C::kDirect}, environment);
      another.SetSymbolStyle({kSymbolBlocks | kSymbolBraille, 0.5, search});
      EXPECT_EQ(shown(band, updated),
                shown(another.Encode(after.data(), kScreenWidth, kScreenHeight, PcPalette(), area, 8, 16), fresh));
      if (!twoInks || search) {
        EXPECT_LT(band.size() * 4, whole.size()) << "a band of rows, not the picture";
      }
    }
  }
}

TEST(ChafaPictureEncoder, SendsPicturesInThePixelProtocols) {
  std::array<uint8_t, kScreenWidth * kScreenHeight> pixels{};
  pixels[100] = 10;
  char term[] = "TERM=xterm";
  char* environment[] = {term, nullptr};
  const PictureArea area{3, 2, 40, 15};

  ChafaPictureEncoder sixel({P::kSixel, C::kIndexed256}, environment);
  const std::string sixelBytes = sixel.Encode(pixels.data(), kScreenWidth, kScreenHeight, PcPalette(), area, 8, 16);
  EXPECT_TRUE(sixelBytes.starts_with("\x1b[2;3H\x1bP")) << "placed, then a device control string";
  EXPECT_TRUE(sixelBytes.ends_with("\x1b\\"));
  EXPECT_NE(sixelBytes.find("\"1;1;320;240"), std::string::npos) << "320 x 240 pixels";
  EXPECT_TRUE(sixel.RemovePictures().empty());

  // Through tmux: tmux's cursor to the place in the pane, the outer
  // terminal's, inside the wrapped bytes, to the same place on its screen.
  ChafaPictureEncoder passed({P::kSixel, C::kIndexed256, true}, environment);
  passed.SetTmuxPaneOffset(10, 5);
  const std::string passedBytes = passed.Encode(pixels.data(), kScreenWidth, kScreenHeight, PcPalette(), area, 8, 16);
  EXPECT_EQ(passedBytes, "\x1b[2;3H" + WrapForTmux("\x1b[12;8H" + sixelBytes.substr(std::string("\x1b[2;3H").size())));

  ChafaPictureEncoder iterm({P::kIterm2, C::kDirect}, environment);
  const std::string itermBytes = iterm.Encode(pixels.data(), kScreenWidth, kScreenHeight, PcPalette(), area, 8, 16);
  EXPECT_TRUE(itermBytes.starts_with("\x1b[2;3H\x1b]1337;File=")) << "placed, then an iTerm2 image";
  EXPECT_TRUE(iterm.RemovePictures().empty());

  ChafaPictureEncoder kitty({P::kKitty, C::kDirect}, environment);
  const std::string kittyBytes = kitty.Encode(pixels.data(), kScreenWidth, kScreenHeight, PcPalette(), area, 8, 16);
  // In numbered strips of whole cell rows at least 64 pixels high, that
  // kitty does not answer.
  EXPECT_TRUE(kittyBytes.starts_with(kitty.RemovePictures() + "\x1b[2;3H\x1b_Ga=T,i=1,q=2,"));
  EXPECT_NE(kittyBytes.find("s=320,v=64"), std::string::npos);
  EXPECT_NE(kittyBytes.find("\x1b[14;3H\x1b_Ga=T,i=13,q=2,"), std::string::npos);
  EXPECT_NE(kittyBytes.find("s=320,v=48"), std::string::npos) << "the last strip, 3 rows";
}

// The bytes of the first image in kitty's graphics protocol: the base64
// payloads of its chunks, up to the one that says it is the last (m=0).
std::vector<uint8_t> FirstKittyImage(std::string_view bytes) {
  const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> image;
  uint32_t bits = 0;
  int held = 0;
  bool inImage = false;
  for (std::size_t at = bytes.find("\x1b_G"); at != std::string_view::npos; at = bytes.find("\x1b_G", at)) {
    const std::size_t end = bytes.find("\x1b\\", at);
    const std::string_view command = bytes.substr(at + 3, end - at - 3);
    at = end;
    const std::size_t split = command.find(';');
    const std::string_view keys = command.substr(0, split);
    if (keys.find("a=T") != std::string_view::npos) {
      if (inImage) break;
      inImage = true;
    }
    if (!inImage) continue;
    if (split != std::string_view::npos) {
      held = 0;  // each chunk is a base64 text of its own
      for (const char c : command.substr(split + 1)) {
        const std::size_t value = alphabet.find(c);
        if (value == std::string_view::npos) break;  // padding
        bits = (bits << 6) | static_cast<uint32_t>(value);
        held += 6;
        if (held >= 8) {
          held -= 8;
          image.push_back(static_cast<uint8_t>(bits >> held));
        }
      }
    }
    if (keys.find("m=1") == std::string_view::npos) break;
  }
  return image;
}

// The picture goes to the terminal at the size the area's cells make, so
// that chafa scales nothing: pixel for pixel the page as scaled here.
// The cells are neither square nor twice as high as wide, so that a side
// taken from the other's cell size shows.
TEST(ChafaPictureEncoder, SendsThePictureAtTheAreasPixelSizeInEveryProtocol) {
  std::array<uint8_t, kScreenWidth * kScreenHeight> pixels{};
  for (int x = 0; x < kScreenWidth; x += 3) pixels[(x % 100) * kScreenWidth + x] = 10;
  char term[] = "TERM=xterm";
  char* environment[] = {term, nullptr};
  const PictureArea area{1, 1, 80, 24};
  const CellSize cell{9, 20};  // 720 x 480 pixels

  ChafaPictureEncoder sixel({P::kSixel, C::kIndexed256}, environment);
  EXPECT_NE(sixel.Encode(pixels.data(), kScreenWidth, kScreenHeight,
                         PcPalette(), area, cell.width, cell.height).find("\"1;1;720;480"),
            std::string::npos);

  ChafaPictureEncoder kitty({P::kKitty, C::kDirect}, environment);
  const std::string kittyBytes = kitty.Encode(pixels.data(), kScreenWidth, kScreenHeight,
                                              PcPalette(), area, cell.width, cell.height);
  ASSERT_NE(kittyBytes.find("f=32,s=720,v=80,c=80,r=4,"), std::string::npos) << "strips of four 20-pixel rows";
  const std::vector<uint8_t> sharp =
      ScalePictureToRgba({pixels.data(), kScreenWidth, kScreenHeight}, PcPalette(), ScaleFilter::kSharpFromTwice, 720, 480);
  const std::vector<uint8_t> strip = FirstKittyImage(kittyBytes);
  ASSERT_EQ(strip.size(), std::size_t{720} * 80 * 4);
  // Its colours, pixel for pixel (chafa's chunks of the payload leave the
  // alpha of a chunk's last pixel other than opaque).
  int wrong = 0;
  for (std::size_t i = 0; i < strip.size(); i += 4) wrong += !std::equal(&strip[i], &strip[i + 3], &sharp[i]);
  EXPECT_EQ(wrong, 0) << "the first strip as the sharp scale made it";

  ChafaPictureEncoder iterm({P::kIterm2, C::kDirect}, environment);
  EXPECT_NE(iterm.Encode(pixels.data(), kScreenWidth, kScreenHeight, PcPalette(), area, cell.width, cell.height)
                .find("\x1b]1337;File=inline=1;width=80;height=24;preserveAspectRatio=0:"),
            std::string::npos)
      << "the image fills the area's cells";
}

// The ink is the colour the palette gives light green, in symbols in each
// of the terminal's colour forms and in pixels; the palette as the BIOS
// loads it is today's light green.
TEST(ChafaPictureEncoder, DrawsTheInkInThePalettesColourInEveryForm) {
  std::array<uint8_t, kScreenWidth * kScreenHeight> pixels{};
  for (int y = 14; y < 28; ++y) {
    for (int x = 8; x < 200; ++x) pixels[y * kScreenWidth + x] = kLightGreen;
  }
  char term[] = "TERM=xterm-256color";
  char* environment[] = {term, nullptr};
  const PictureArea area{1, 1, 80, 24};
  struct Row {
    Ink ink;
    C colours;
    const char* sequence;  // the ink's foreground
  };
  const Row rows[] = {
      {Ink::kGreen, C::kDirect, "\x1b[38;2;85;255;85m"}, {Ink::kGreen, C::kIndexed256, "\x1b[38;5;83m"},
      {Ink::kGreen, C::kSixteen, "\x1b[92m"},           {Ink::kAmber, C::kDirect, "\x1b[38;2;255;178;0m"},
      {Ink::kAmber, C::kIndexed256, "\x1b[38;5;214m"},    {Ink::kAmber, C::kSixteen, "\x1b[93m"},
      {Ink::kWhite, C::kDirect, "\x1b[38;2;255;255;255m"}, {Ink::kWhite, C::kIndexed256, "\x1b[38;5;231m"},
      {Ink::kWhite, C::kSixteen, "\x1b[97m"},
  };
  for (const Row& row : rows) {
    ChafaPictureEncoder encoder({P::kSymbols, row.colours}, environment);
    const std::string bytes =
        encoder.Encode(pixels.data(), kScreenWidth, kScreenHeight, PaletteWithInk(row.ink), area, 8, 16);
    EXPECT_NE(bytes.find(row.sequence), std::string::npos) << int(row.ink) << " in " << int(row.colours);
    for (const Row& other : rows) {
      if (other.colours == row.colours && other.ink != row.ink) {
        EXPECT_EQ(bytes.find(other.sequence), std::string::npos) << int(row.ink) << " in " << int(row.colours);
      }
    }
  }
  for (const Ink ink : {Ink::kGreen, Ink::kAmber, Ink::kWhite}) {
    const Palette palette = PaletteWithInk(ink);
    ChafaPictureEncoder kitty({P::kKitty, C::kDirect}, environment);
    const std::vector<uint8_t> strip =
        FirstKittyImage(kitty.Encode(pixels.data(), kScreenWidth, kScreenHeight, palette, area, 8, 16));
    ASSERT_FALSE(strip.empty());
    const std::vector<uint8_t> expected = ScalePictureToRgba({pixels.data(), kScreenWidth, kScreenHeight}, palette,
                                                             ScaleFilter::kSharpFromTwice, 640, 384);
    int wrong = 0;
    for (std::size_t i = 0; i < strip.size(); i += 4) wrong += !std::equal(&strip[i], &strip[i + 3], &expected[i]);
    EXPECT_EQ(wrong, 0) << "the first strip in the ink's colours, " << int(ink);
    const Rgb colour = InkColour(ink);
    bool inkShown = false;
    for (std::size_t i = 0; i < strip.size(); i += 4) {
      inkShown |= strip[i] == colour.red && strip[i + 1] == colour.green && strip[i + 2] == colour.blue;
    }
    EXPECT_TRUE(inkShown) << int(ink);
  }
}

// While a page builds, a picture in pixels is sent again only in the cell
// rows that change: at a 4K screen's size a character's change costs a
// sliver of the whole picture.
TEST(ChafaPictureEncoder, SendsPicturesInPixelsAgainOnlyWhereTheyChange) {
  std::array<uint8_t, kScreenWidth * kScreenHeight> before{};
  std::array<uint8_t, kScreenWidth * kScreenHeight> after{};
  for (int x = 0; x < 600; x += 3) before[200 * kScreenWidth + x] = 10;
  after = before;
  after[100 * kScreenWidth + 320] = 10;  // one pixel more, 100 lines down
  char term[] = "TERM=xterm";
  char* environment[] = {term, nullptr};
  const CellSize cell{18, 36};
  const PictureArea area = FitPictureToCells(213, 59, cell.width, cell.height);  // 3840 x 2160
  for (const P protocol : {P::kKitty, P::kSixel, P::kIterm2}) {
    ChafaPictureEncoder encoder({protocol, C::kDirect}, environment);
    const std::string whole = encoder.Encode(before.data(), kScreenWidth, kScreenHeight,
                                             PcPalette(), area, cell.width, cell.height);
    EXPECT_EQ(encoder.Encode(before.data(), kScreenWidth, kScreenHeight,
                             PcPalette(), area, cell.width, cell.height, true), "")
        << "nothing changed";
    const std::string part = encoder.Encode(after.data(), kScreenWidth, kScreenHeight,
                                            PcPalette(), area, cell.width, cell.height, true);
    ChafaPictureEncoder fresh({protocol, C::kDirect}, environment);
    const std::string afterWhole = fresh.Encode(after.data(), kScreenWidth, kScreenHeight,
                                                PcPalette(), area, cell.width, cell.height);
    const auto name = static_cast<int>(protocol);
    EXPECT_LT(part.size() * 8, afterWhole.size()) << name;
    EXPECT_FALSE(part.empty()) << name;
    // Line 100 of 350 lands 100 / 350 of the way down: the part starts at
    // its cell row or one above it.
    const int changedRow = area.row + 100 * area.rows / kScreenHeight;
    int partRow = 0, partColumn = 0;
    ASSERT_EQ(std::sscanf(part.c_str() + (protocol == P::kKitty ? part.find("\x1b[") : 0), "\x1b[%d;%dH", &partRow,
                          &partColumn), 2)
        << name;
    EXPECT_EQ(partColumn, area.column) << name;
    EXPECT_LE(partRow, changedRow) << name;
    EXPECT_GE(partRow, changedRow - 1) << name;
    if (protocol == P::kKitty) {
      // The strip that holds it is replaced: its image removed, then sent again.
      const int strip = (changedRow - area.row) / 2 * 2;
      const std::string number = std::to_string(1 + strip);
      EXPECT_TRUE(part.starts_with("\x1b_Ga=d,d=I,i=" + number + ",q=2\x1b\\")) << part.substr(0, 40);
      EXPECT_NE(part.find("a=T,i=" + number + ",q=2,"), std::string::npos);
      EXPECT_EQ(part.find(kittyDeleteAllForTest), std::string::npos);
    }
    if (protocol == P::kSixel) {
      // Whole six-pixel bands from a row's top (36-pixel rows are whole
      // bands), no more than two rows.
      const std::string size = "\"1;1;" + std::to_string(area.columns * cell.width) + ";";
      ASSERT_NE(part.find(size), std::string::npos) << part.substr(0, 60);
      const int lines = std::atoi(part.c_str() + part.find(size) + size.size());
      EXPECT_TRUE(lines == cell.height || lines == 2 * cell.height) << lines;
    }
  }
}

}  // namespace
}  // namespace platform
