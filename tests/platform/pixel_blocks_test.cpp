// The loops of the block pixel services in both their forms, eight pixels
// at a time and with masked stores (where this processor has them), held
// to what each pixel on its own would do.

#include "platform/emulated/pixel_blocks.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/video_modes.h"

namespace {

using platform::kScreenHeight;
using platform::kScreenWidth;
using Picture = std::vector<uint8_t>;

// Every pixel some colour, a third of them 0.
Picture Patterned() {
  Picture picture(kScreenWidth * kScreenHeight);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7 % 3 * 5);
  return picture;
}

struct Block {
  int column, line, count, lines;
};

// Blocks of one character's capture and place, of a longer string's, one
// at the picture's right edge and one on its last lines.
constexpr Block kBlocks[] = {{0, 0, 9, 15}, {16, 27, 9, 17}, {0, 0, 32, 15}, {7, 3, 20, 4},
                             {631, 100, 9, 17}, {608, 348, 32, 2}, {300, 200, 1, 1}};

std::vector<const platform::PixelBlockLoops*> Forms() {
  std::vector<const platform::PixelBlockLoops*> forms = {&platform::kEightPixelsAtATime};
  if (platform::kMaskedLoops) forms.push_back(platform::kMaskedLoops);
  return forms;
}

TEST(PixelBlocks, EachFormReadsAndErasesEveryPixelOfTheBlockAndNoOther) {
  for (const platform::PixelBlockLoops* form : Forms()) {
    for (const Block& b : kBlocks) {
      const std::string what = std::string(form == &platform::kEightPixelsAtATime ? "eight at a time" : "masked") +
                               ", block at " + std::to_string(b.column) + "," + std::to_string(b.line) + " " +
                               std::to_string(b.count) + " x " + std::to_string(b.lines);
      Picture picture = Patterned();
      Picture expected = picture;
      std::array<uint32_t, 21> bits{}, expectedBits{};
      for (int k = 0; k < b.lines; ++k) {
        for (int i = 0; i < b.count; ++i) {
          uint8_t& pixel = expected[std::size_t(b.line + k) * kScreenWidth + b.column + i];
          expectedBits[k] |= uint32_t{pixel != 0} << i;
          pixel = 0;
        }
      }
      form->readAndErase(&picture[std::size_t(b.line) * kScreenWidth + b.column], b.count, bits.data(), b.lines);
      EXPECT_EQ(bits, expectedBits) << what;
      EXPECT_TRUE(picture == expected) << what;
    }
  }
}

TEST(PixelBlocks, EachFormWritesTheChosenPixelsAndCountsThemOnlyWhenAsked) {
  for (const platform::PixelBlockLoops* form : Forms()) {
    for (const Block& b : kBlocks) {
      const std::string what = std::string(form == &platform::kEightPixelsAtATime ? "eight at a time" : "masked") +
                               ", block at " + std::to_string(b.column) + "," + std::to_string(b.line) + " " +
                               std::to_string(b.count) + " x " + std::to_string(b.lines);
      // Bits over the whole width the block may take, some lines blank.
      std::array<uint32_t, 21> bits{};
      const uint32_t columns = b.count == 32 ? ~0u : (1u << b.count) - 1;
      for (int k = 0; k < b.lines; ++k) bits[k] = k % 4 == 3 ? 0 : 0x9E3779B9u * uint32_t(k + 1) & columns;
      Picture expected = Patterned();
      uint64_t chosen = 0;
      for (int k = 0; k < b.lines; ++k) {
        for (int i = 0; i < 32; ++i) {
          if (bits[k] >> i & 1) {
            expected[std::size_t(b.line + k) * kScreenWidth + b.column + i] = 12;
            ++chosen;
          }
        }
      }
      for (const bool counted : {true, false}) {
        Picture picture = Patterned();
        const uint64_t written =
            form->write(&picture[std::size_t(b.line) * kScreenWidth + b.column], bits.data(), b.lines, 12, counted);
        EXPECT_TRUE(picture == expected) << what;
        EXPECT_EQ(written, counted ? chosen : 0) << what;
      }
    }
  }
}

}  // namespace
