#include "video/video_bios.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "platform/memory/scripted_host.h"
#include "tests/support/viewer_harness.h"

namespace {

using wello_test::RunInGraphicsMode;

TEST(VideoBios, GetPixelTellsAnyColourFromTheBackground) {
  platform::Machine machine;
  platform::ScriptedHost host;
  RunInGraphicsMode(machine, host, [] {
    for (const uint8_t colour : {0, 1, 10, 255}) {
      PutPixel(100, 100, colour);
      EXPECT_EQ(GetPixel(100, 100), colour != 0) << "colour " << int{colour};
    }
  });
  EXPECT_EQ(machine.pixels[100 * 640 + 100], 255);
}

TEST(VideoBios, PixelsOffThePictureAreDiscardedAndReadAsBackground) {
  platform::Machine machine;
  platform::ScriptedHost host;
  RunInGraphicsMode(machine, host, [] {
    for (const auto& [x, y] : {std::pair{640, 0}, {655, 349}, {0, 350}, {-1, 0}, {0, -1}, {-32768, 32767}}) {
      PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), 10);
      EXPECT_FALSE(GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y))) << x << "," << y;
    }
    PutPixel(639, 349, 10);
    EXPECT_TRUE(GetPixel(639, 349));
  });
  EXPECT_EQ(std::count(machine.pixels.begin(), machine.pixels.end(), 0), 640 * 350 - 1);
}

TEST(VideoBios, SettingTheGraphicsModeAgainClearsThePicture) {
  platform::Machine machine;
  platform::ScriptedHost host;
  RunInGraphicsMode(machine, host, [] {
    for (int16_t x = 0; x < 640; x += 7) PutPixel(x, static_cast<int16_t>(x % 350), 12);
    SetVideoMode(0x2D);
  });
  EXPECT_EQ(std::count(machine.pixels.begin(), machine.pixels.end(), 0), 640 * 350);
  EXPECT_EQ(machine.videoMode, 0x2D);
}

TEST(VideoBios, TextModeHasNoPixels) {
  platform::Machine machine;
  platform::ScriptedHost host;
  RunInGraphicsMode(machine, host, [] {
    SetVideoMode(3);
    PutPixel(10, 10, 10);
    EXPECT_FALSE(GetPixel(10, 10));
  });
  EXPECT_EQ(machine.videoMode, 3);
}

// What a machine shows and has counted, for two machines that must agree.
void ExpectSameState(const platform::Machine& block, const platform::Machine& single, const std::string& what) {
  EXPECT_TRUE(block.pixels == single.pixels) << what << ": the picture";
  EXPECT_TRUE(block.beyondPicture == single.beyondPicture) << what << ": the pixels beyond it";
  EXPECT_EQ(block.shownLess, single.shownLess) << what << ": what was shown less";
  EXPECT_EQ(block.services.pixelReads, single.services.pixelReads) << what;
  EXPECT_EQ(block.services.pixelsErased, single.services.pixelsErased) << what;
  EXPECT_EQ(block.services.pixelsLit, single.services.pixelsLit) << what;
}

// Every pixel of the picture and beyond it some colour, a third of them 0.
void FillWithPattern(platform::Machine& machine) {
  for (std::size_t i = 0; i < machine.pixels.size(); ++i) machine.pixels[i] = static_cast<uint8_t>(i * 7 % 3 * 5);
  for (std::size_t i = 0; i < machine.beyondPicture.size(); ++i) {
    machine.beyondPicture[i] = static_cast<uint8_t>(i * 11 % 3 * 6);
  }
}

// The block services against the single ones pixel by pixel, on blocks on
// the picture, at and across its right and lower edges, in the overscan,
// wrapping round at 16 bits, and in a text mode; with overscan and without.
TEST(VideoBios, BlocksOfPixelsDoWhatTheirSinglePixelsDo) {
  struct Block {
    int x, y, count, lines;
    bool textMode = false;
  };
  const Block kBlocks[] = {{0, 0, 9, 15},     {16, 27, 9, 17},    {624, 100, 16, 3}, {631, 10, 9, 17},
                           {632, 10, 9, 17},  {636, 10, 9, 4},    {640, 340, 9, 17}, {647, 0, 9, 2},
                           {16, 335, 9, 17},  {600, 349, 32, 2},  {-4, 5, 9, 3},     {3, -2, 9, 5},
                           {32764, 7, 9, 2},  {10, 32766, 9, 4},  {0, 0, 32, 21},    {628, 341, 12, 17},
                           {100, 100, 9, 15, true}};
  // Lit pixels in every column of a 32-column run, some lines blank.
  std::array<uint32_t, 21> lit{};
  for (std::size_t k = 0; k < lit.size(); ++k) lit[k] = k % 4 == 3 ? 0 : 0x9E3779B9u * uint32_t(k + 1);
  for (const bool overscan : {false, true}) {
    for (const Block& b : kBlocks) {
      const std::string what = "block at " + std::to_string(b.x) + "," + std::to_string(b.y) + ", " +
                               std::to_string(b.count) + " x " + std::to_string(b.lines) +
                               (b.textMode ? ", text mode" : "") + (overscan ? ", overscan" : "");
      const auto x = static_cast<int16_t>(b.x);
      const auto y = static_cast<int16_t>(b.y);
      const uint32_t columns = b.count == 32 ? ~0u : (1u << b.count) - 1;
      auto blocks = std::make_unique<platform::Machine>();
      auto singles = std::make_unique<platform::Machine>();
      std::array<uint32_t, 21> read{}, readOneByOne{};
      for (platform::Machine* machine : {blocks.get(), singles.get()}) {
        machine->pace = platform::kPeriodPace;
        machine->overscan = overscan;
        platform::ScriptedHost host;
        RunInGraphicsMode(*machine, host, [&] {
          if (b.textMode) SetVideoMode(3);
          FillWithPattern(*machine);
          if (machine == blocks.get()) {
            GetAndErasePixels(x, y, b.count, read.data(), b.lines);
            for (int k = 0; k < b.lines; ++k) read[k] ^= lit[k] & columns;  // some lit again, some erased
            PutPixels(x, y, read.data(), b.lines, 12);
            PutPixels(static_cast<int16_t>(x + 1), y, lit.data(), b.lines, 0);
            return;
          }
          for (int k = 0; k < b.lines; ++k) {
            const auto line = static_cast<int16_t>(y + k);
            for (int i = 0; i < b.count; ++i) {
              readOneByOne[k] |= uint32_t{GetPixel(static_cast<int16_t>(x + i), line)} << i;
              PutPixel(static_cast<int16_t>(x + i), line, 0);
            }
          }
          for (int k = 0; k < b.lines; ++k) {
            const auto line = static_cast<int16_t>(y + k);
            const uint32_t again = readOneByOne[k] ^ (lit[k] & columns);
            for (int i = 0; i < 32; ++i) {
              if (again >> i & 1) PutPixel(static_cast<int16_t>(x + i), line, 12);
            }
            for (int i = 0; i < 32; ++i) {
              if (lit[k] >> i & 1) PutPixel(static_cast<int16_t>(x + 1 + i), line, 0);
            }
          }
        });
      }
      for (int k = 0; k < b.lines; ++k) read[k] ^= lit[k] & columns;
      EXPECT_EQ(read, readOneByOne) << what << ": the pixels read";
      ExpectSameState(*blocks, *singles, what);
    }
  }
}

}  // namespace
