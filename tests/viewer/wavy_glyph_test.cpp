#include "viewer/wavy_glyph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/font.h"
#include "platform/memory/scripted_host.h"
#include "platform/screen.h"
#include "tests/support/viewer_harness.h"
#include "video/video_bios.h"

namespace {

using wello_test::ExpectedPage;
using wello_test::Picture;
using wello_test::RunInGraphicsMode;

Picture PictureOf(const platform::Machine& machine) { return {machine.pixels.begin(), machine.pixels.end()}; }

bool ScratchAreaBlank(const platform::Machine& machine) {
  for (int y = 0; y <= 14; ++y) {
    for (int x = 0; x <= 8; ++x) {
      if (machine.pixels[y * 640 + x] != 0) return false;
    }
  }
  return true;
}

Picture Plot(std::initializer_list<wello_test::PlacedChar> chars, int* bells = nullptr) {
  platform::Machine machine;
  platform::ScriptedHost host;
  RunInGraphicsMode(machine, host, [&] {
    for (const auto& placed : chars) {
      const char text[1] = {static_cast<char>(placed.ch)};
      PlotWavyChar(static_cast<int16_t>(placed.col), static_cast<int16_t>(placed.row), std::string_view(text, 1));
      EXPECT_TRUE(ScratchAreaBlank(machine)) << "after character " << int{placed.ch};
    }
  });
  if (bells) *bells = host.bells;
  return PictureOf(machine);
}

TEST(WavyGlyph, LetterAIsBentAlongTheSineAndTheScratchCellLeftBlank) {
  const Picture picture = Plot({{1, 1, 'A'}});
  EXPECT_EQ(picture, ExpectedPage({{1, 1, 'A'}}));

  // Column by column against the font: columns 1, 2 and 7 one line lower,
  // 4 and 5 one line higher, 0, 3 and 6 in place.
  const int shift[8] = {0, 1, 1, 0, -1, -1, 0, 1};
  const platform::FontGlyph& glyph = platform::kPcFont['A'];
  int set = 0;
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 14; ++y) {
      const bool inFont = glyph[y] & (0x80 >> x);
      EXPECT_EQ(picture[(28 + y + shift[x]) * 640 + 16 + x] == 10, inFont) << x << "," << y;
      set += inFont;
    }
  }
  EXPECT_GT(set, 10);
  EXPECT_EQ(std::count(picture.begin(), picture.end(), 10), set);
  EXPECT_EQ(std::count(picture.begin(), picture.end(), 0), 640 * 350 - set);
}

TEST(WavyGlyph, SameCharacterOneColumnOverIsTheSamePatternEightPixelsRight) {
  const Picture first = Plot({{1, 1, 'W'}});
  const Picture second = Plot({{2, 1, 'W'}});
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 632; ++x) ASSERT_EQ(first[y * 640 + x], second[y * 640 + x + 8]) << x << "," << y;
  }
  EXPECT_GT(std::count(first.begin(), first.end(), 10), 0);
}

TEST(WavyGlyph, ControlCharactersDrawNothingAndTheBellRings) {
  for (const uint8_t control : {8, 10, 13}) {
    int bells = 0;
    EXPECT_EQ(Plot({{5, 5, control}}, &bells), Picture(640 * 350, 0)) << int{control};
    EXPECT_EQ(bells, 0);
  }
  int bells = 0;
  EXPECT_EQ(Plot({{5, 5, 7}}, &bells), Picture(640 * 350, 0));
  EXPECT_EQ(bells, 1);
}

TEST(WavyGlyph, LastColumnsAndRowFallOffThePicture) {
  // Columns 79 and 80 start at x = 640 and 648: nothing of them is seen.
  EXPECT_EQ(Plot({{79, 5, 0xDB}, {80, 5, 0xDB}}), Picture(640 * 350, 0));
  // Row 23 starts at y = 336; a full block's lowest line, moved down one line
  // in columns 1, 2 and 7, would be y = 350.
  const Picture bottom = Plot({{1, 23, 0xDB}});
  EXPECT_EQ(bottom, ExpectedPage({{1, 23, 0xDB}}));
  const platform::FontGlyph& block = platform::kPcFont[0xDB];
  ASSERT_TRUE(block[13] & 0x40) << "the full block reaches the cell's last line";
  EXPECT_EQ(bottom[349 * 640 + 16 + 0], 10);  // column 0: last line at y = 349
  EXPECT_EQ(bottom[349 * 640 + 16 + 1], 10);  // column 1: its line 12, moved down
}

TEST(WavyGlyph, NothingOfOneGlyphLeaksIntoTheNext) {
  // A full block then a blank glyph, then a letter: each shows only itself.
  EXPECT_EQ(Plot({{3, 3, 0xDB}, {4, 3, 0}, {6, 3, 'x'}}), ExpectedPage({{3, 3, 0xDB}, {6, 3, 'x'}}));
}

TEST(WavyGlyph, EachColumnsShiftIsTheRoundedSineForEveryLine) {
  for (int x = 0; x <= 100; ++x) {
    for (int y = 0; y <= 14; ++y) {
      ASSERT_EQ(WaveShift(x) + y, std::lround(std::sin(static_cast<double>(x)) + y)) << x << "," << y;
    }
  }
  const int expected[9] = {0, 1, 1, 0, -1, -1, 0, 1, 1};
  for (int x = 0; x <= 8; ++x) EXPECT_EQ(WaveShift(x), expected[x]) << x;
}

TEST(WavyGlyph, LongerStringsThanTheCaptureHoldsAreCut) {
  platform::Machine machine;
  platform::ScriptedHost host;
  RunInGraphicsMode(machine, host, [] { PlotWavyChar(1, 1, std::string(40, '\xDB')); });
  // The first 100 captured columns are plotted, the rest of the drawn text is
  // left where the screen output put it.
  EXPECT_EQ(machine.pixels[30 * 640 + 16 + 99], 10);
  EXPECT_EQ(machine.pixels[30 * 640 + 16 + 101], 0);
}

// The rules' own order through the single pixel services: each column
// captured and erased, then its set pixels plotted, a sine for each.
void PlotPixelByPixel(int16_t Col, int16_t Row, std::string_view S) {
  platform::MoveCursor(1, 1);
  platform::WriteText(S);
  const int width = std::min<int>(8 * static_cast<int>(S.size()), 100);
  for (int16_t x = 0; x <= width; ++x) {
    bool GlyphBits[15];
    for (int16_t y = 0; y <= 14; ++y) {
      GlyphBits[y] = GetPixel(x, y);
      PutPixel(x, y, 0);
    }
    for (int16_t y = 0; y <= 14; ++y) {
      if (!GlyphBits[y]) continue;
      const int32_t py = (Row + 1) * 14 + static_cast<int32_t>(std::lround(std::sin(static_cast<double>(x)) + y));
      PutPixel(static_cast<int16_t>((Col + 1) * 8 + x), static_cast<int16_t>(py), 10);
    }
  }
}

// Everywhere a character can be placed, the picture, the pixels kept beyond
// it, what was shown less and every service counted are those of the rules'
// order: on the page, off its right and lower edges, where the place wraps
// round at 16 bits, and where the plot falls on the capture itself (the
// order of reads and writes then shows); strings longer than one character
// too; with overscan and without.
TEST(WavyGlyph, EveryPlaceDrawsAndCountsAsThePixelByPixelOrder) {
  struct Place {
    int col, row;
    std::string text;
  };
  const Place kPlaces[] = {{1, 1, "A"},       {77, 22, "\xDB"},      {78, 12, "\xDB"}, {79, 23, "\xDB"},
                           {80, 5, "g"},      {40, 23, "\xDB"},      {1, 24, "\xDB"},  {-1, -1, "\xDB"},
                           {-1, 0, "W"},      {0, -1, "\xB2"},       {-2, -1, "M"},     {8190, -1, "\xDB"},
                           {4095, 3, "\xDB"}, {5, 2339, "\xDB"},    {5, 2340, "\xDB"}, {3, 3, "AB"},
                           {70, 22, std::string(12, '\xDB')},         {-1, -1, std::string(13, '\xB1')}};
  for (const bool overscan : {false, true}) {
    for (const Place& place : kPlaces) {
      const std::string what = std::to_string(place.text.size()) + " x character " +
                               std::to_string(static_cast<uint8_t>(place.text[0])) + " at " + std::to_string(place.col) + "," +
                               std::to_string(place.row) + (overscan ? ", overscan" : "");
      std::unique_ptr<platform::Machine> machines[2] = {std::make_unique<platform::Machine>(),
                                                        std::make_unique<platform::Machine>()};
      for (int m = 0; m < 2; ++m) {
        machines[m]->pace = platform::kPeriodPace;
        machines[m]->overscan = overscan;
        platform::ScriptedHost host;
        RunInGraphicsMode(*machines[m], host, [&] {
          const auto Col = static_cast<int16_t>(place.col);
          const auto Row = static_cast<int16_t>(place.row);
          m == 0 ? PlotWavyChar(Col, Row, place.text) : PlotPixelByPixel(Col, Row, place.text);
        });
      }
      const platform::Machine& viewer = *machines[0];
      const platform::Machine& rules = *machines[1];
      EXPECT_TRUE(viewer.pixels == rules.pixels) << what << ": the picture";
      EXPECT_TRUE(viewer.beyondPicture == rules.beyondPicture) << what << ": the pixels beyond it";
      EXPECT_EQ(viewer.shownLess, rules.shownLess) << what;
      EXPECT_EQ(viewer.services.pixelReads, rules.services.pixelReads) << what;
      EXPECT_EQ(viewer.services.pixelsErased, rules.services.pixelsErased) << what;
      EXPECT_EQ(viewer.services.pixelsLit, rules.services.pixelsLit) << what;
    }
  }
}

}  // namespace
