// The two-colour deflate against zlib's own inflate, which also checks the
// stream's Adler-32 sum: every picture must come back as its scanlines.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "encoders/png_chunks.h"
#include "encoders/two_colour_deflate.h"

namespace {

struct Picture {
  std::string name;
  int width;
  int height;
  std::function<uint8_t(int x, int y)> pixel;
};

std::vector<uint8_t> Pixels(const Picture& picture) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) pixels.push_back(picture.pixel(x, y));
  }
  return pixels;
}

// The stream inflated by zlib; empty when zlib takes it for broken.
std::vector<uint8_t> Inflated(const std::vector<uint8_t>& stream, std::size_t expectedSize) {
  std::vector<uint8_t> out(expectedSize + 1);
  uLongf size = out.size();
  if (uncompress(out.data(), &size, stream.data(), stream.size()) != Z_OK) return {};
  out.resize(size);
  return out;
}

TEST(TwoColourDeflate, GivesBackTheScanlinesOfEveryTwoColourPicture) {
  std::mt19937 random(12);
  std::vector<uint8_t> noise(640 * 350);
  for (uint8_t& pixel : noise) pixel = (random() & 1) ? 15 : 0;
  const Picture pictures[] = {
      {"all background", 640, 350, [](int, int) { return uint8_t{0}; }},
      {"all ink", 640, 350, [](int, int) { return uint8_t{10}; }},
      {"ink in the first pixel only", 640, 350, [](int x, int y) { return uint8_t(x == 0 && y == 0 ? 10 : 0); }},
      {"ink in the last pixel only", 640, 350,
       [](int x, int y) { return uint8_t(x == 639 && y == 349 ? 10 : 0); }},
      {"ink after a run longer than two matches", 656, 351,
       [](int x, int y) { return uint8_t(y == 2 && x == 11 ? 4 : 0); }},
      {"rows of no whole group of eight", 13, 5, [](int x, int y) { return uint8_t((x + y) % 3 == 0 ? 255 : 0); }},
      {"one pixel", 1, 1, [](int, int) { return uint8_t{7}; }},
      {"two-colour noise", 640, 350, [&](int x, int y) { return noise[std::size_t(y) * 640 + x]; }},
      {"stripes across the groups", 640, 350, [](int x, int) { return uint8_t(x % 11 < 5 ? 10 : 0); }},
  };
  for (const Picture& picture : pictures) {
    const std::vector<uint8_t> pixels = Pixels(picture);
    std::vector<uint8_t> scanlines;
    encoders::ToScanlines(pixels, picture.width, picture.height, scanlines);
    std::vector<uint8_t> stream = {0xAB};  // what was there before stays
    ASSERT_TRUE(encoders::DeflateTwoColours(pixels, picture.width, picture.height, stream)) << picture.name;
    ASSERT_EQ(stream.front(), 0xAB) << picture.name;
    stream.erase(stream.begin());
    EXPECT_EQ(Inflated(stream, scanlines.size()), scanlines) << picture.name;
    // At most two bits a pixel, as the buffer it is written into allows for.
    EXPECT_LE(stream.size(), scanlines.size() / 4 + 64) << picture.name;
  }
}

TEST(TwoColourDeflate, RefusesASecondInkColourAndLeavesTheOutputAsItWas) {
  for (const auto& [x, y] : {std::pair{3, 0}, std::pair{639, 349}, std::pair{5, 200}}) {
    std::vector<uint8_t> pixels(640 * 350, 0);
    pixels[10] = 10;
    pixels[std::size_t(y) * 640 + x] = 7;
    std::vector<uint8_t> stream = {1, 2, 3};
    EXPECT_FALSE(encoders::DeflateTwoColours(pixels, 640, 350, stream)) << x << "," << y;
    EXPECT_EQ(stream, (std::vector<uint8_t>{1, 2, 3})) << x << "," << y;
  }
}

}  // namespace
