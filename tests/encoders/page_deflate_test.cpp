// The page deflate against zlib's own inflate, which also checks the
// stream's Adler-32 sum: every picture of the background and one ink must
// come back as its 4-bit scanlines, and any other is refused. The PNG
// encoder's choice of 4 or 8 bits, read back by libpng.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/palette.h"
#include "encoders/page_deflate.h"
#include "encoders/png_chunks.h"
#include "encoders/png_encoder.h"

namespace {

// Pictures are drawn by small functions of x and y and flattened to one palette index a byte. The
// deflate tests pack those indices into 4-bit scanlines, which also fills the ink cells that the
// deflater needs beside the scanlines, then compare what zlib inflates with the scanlines that
// went in. Two further tests check the packing and the ink marks by themselves, with no
// compression between. The last test takes whole PNG files through libpng and compares indices,
// bit depth and palette.
struct Picture {
  std::string name;
  int width;
  int height;
  std::function<uint8_t(int x, int y)> pixel;
};

// Row by row from the top, so pixel x, y lands at y * width + x, the index the tests use.
std::vector<uint8_t> Pixels(const Picture& picture) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) pixels.push_back(picture.pixel(x, y));
  }
  return pixels;
}

// The stream inflated by zlib; empty when zlib takes it for broken.
std::vector<uint8_t> Inflated(const std::vector<uint8_t>& stream, std::size_t expectedSize) {
  // One byte more than expected, so that a stream one byte too long comes back whole and differs
  // in the comparison. Anything longer makes uncompress fail for want of room.
  std::vector<uint8_t> out(expectedSize + 1);
  // The room on the way in, the inflated length on the way out; the resize below cuts the buffer
  // to it.
  uLongf size = out.size();
  if (uncompress(out.data(), &size, stream.data(), stream.size()) != Z_OK) return {};
  out.resize(size);
  return out;
}

// A row of glyph-like cells: each text row's lines differ, and the text
// rows repeat, some of them shifted by a few cells.
uint8_t Text(int x, int y) {
  const int row = y / 14;
  // Text rows 2, 5, 8 and so on start as many cells further on as their number: row 2 begins with
  // the glyph that row 0 has in its cell 2. The other rows are all alike.
  const int cell = x / 8 + (row % 3 == 2 ? row : 0);
  // The product is unsigned and wraps, which scatters the bits of neighbouring cells. The shift is
  // at most 13 + 4 = 17, and 7 more below, so it stays under the 32 bits.
  const unsigned bits = (cell * 2654435761u) >> ((y % 14) + (cell % 5));
  return (bits >> (x % 8)) & 1 ? 10 : 0;
}

// A glyph row of cells that each differ, as a line of text does: cell id's
// glyph, line y % 14 of it.
uint8_t Glyphs(int id, int x, int y) {
  const unsigned bits = (unsigned(id) * 2654435761u) >> (y % 14 + id % 7);
  return y % 14 != 0 && (bits >> (x % 8)) & 1 ? 10 : 0;
}

// Glyph row 3 repeats glyph row 1 seven cells to the right; its cell 6
// holds, on each line, the last cell of glyph row 1 on the line before,
// which comes just before the repeated cells in the stream but is no part
// of them.
uint8_t RepeatAfterTheLineBeforesEnd(int x, int y) {
  const int cell = x / 8;
  if (y / 14 != 3) return Glyphs((y / 14) * 100 + cell, x, y);
  if (cell == 6) return Glyphs(100 + 79, x, y - 1);
  return Glyphs(cell < 6 ? 300 + cell : 100 + cell - 7, x, y);
}

TEST(PageDeflate, GivesBackTheScanlinesOfEveryPictureOfBackgroundAndOneInk) {
  std::mt19937 random(12);
  std::vector<uint8_t> noise(656 * 351);
  for (uint8_t& pixel : noise) pixel = (random() & 1) ? 15 : 0;
  const Picture pictures[] = {
      {"all background", 640, 350, [](int, int) { return uint8_t{0}; }},
      {"all ink", 640, 350, [](int, int) { return uint8_t{10}; }},
      {"ink in the first pixel only", 640, 350, [](int x, int y) { return uint8_t(x == 0 && y == 0 ? 10 : 0); }},
      {"ink in the last pixel only", 640, 350,
       [](int x, int y) { return uint8_t(x == 639 && y == 349 ? 10 : 0); }},
      {"ink after a run longer than two matches", 656, 351,
       [](int x, int y) { return uint8_t(y == 2 && x == 11 ? 4 : 0); }},
      {"rows of no whole cell", 13, 5, [](int x, int y) { return uint8_t((x + y) % 3 == 0 ? 9 : 0); }},
      {"an odd width: the last byte's second pixel is padding", 651, 40,
       [](int x, int y) { return uint8_t((x * 7 + y) % 5 == 0 ? 10 : 0); }},
      {"one pixel", 1, 1, [](int, int) { return uint8_t{7}; }},
      {"two-colour noise", 656, 351, [&](int x, int y) { return noise[std::size_t(y) * 656 + x]; }},
      {"stripes across the cells", 640, 350, [](int x, int) { return uint8_t(x % 11 < 5 ? 10 : 0); }},
      {"text whose rows repeat", 640, 350, Text},
      {"text in overscan's width", 656, 351, Text},
      {"a glyph row repeated from a row's start, after a cell like the line before's end", 640, 70,
       RepeatAfterTheLineBeforesEnd},
      {"lines that repeat the line above for long", 640, 350, [](int x, int y) { return uint8_t(x % 3 == 0 && y > 3 ? 2 : 0); }},
      {"rows wider than the window", 20000, 4, [](int x, int y) { return uint8_t((x / 8 + y) % 4 == 0 ? 10 : 0); }},
  };
  encoders::PageDeflater deflater;  // one for all, as the encoder keeps it
  for (const Picture& picture : pictures) {
    const std::vector<uint8_t> pixels = Pixels(picture);
    std::vector<uint8_t> scanlines;
    encoders::InkCells cells;
    ASSERT_TRUE(encoders::ToNibbleScanlines(pixels, picture.width, picture.height, scanlines, &cells)) << picture.name;
    const int rowBytes = int(encoders::ScanlineBytes(picture.width, encoders::PngColour::kPalette16));
    std::vector<uint8_t> stream = {0xAB};  // what was there before stays
    ASSERT_TRUE(deflater.Deflate(scanlines, rowBytes, picture.height, cells, stream)) << picture.name;
    ASSERT_EQ(stream.front(), 0xAB) << picture.name;
    stream.erase(stream.begin());
    EXPECT_EQ(Inflated(stream, scanlines.size()), scanlines) << picture.name;
    // At most four bits a byte, as the buffer it is written into allows for.
    EXPECT_LE(stream.size(), scanlines.size() / 2 + 64) << picture.name;
  }
}

// Bytes of the page deflate's stream for a picture, checked to come back.
std::size_t DeflatedBytes(const Picture& picture) {
  const std::vector<uint8_t> pixels = Pixels(picture);
  std::vector<uint8_t> scanlines;
  encoders::InkCells cells;
  EXPECT_TRUE(encoders::ToNibbleScanlines(pixels, picture.width, picture.height, scanlines, &cells));
  const int rowBytes = int(encoders::ScanlineBytes(picture.width, encoders::PngColour::kPalette16));
  std::vector<uint8_t> stream;
  encoders::PageDeflater deflater;
  EXPECT_TRUE(deflater.Deflate(scanlines, rowBytes, picture.height, cells, stream)) << picture.name;
  EXPECT_EQ(Inflated(stream, scanlines.size()), scanlines) << picture.name;
  return stream.size();
}

TEST(PageDeflate, SendsAGlyphRowThatRepeatsAnEarlierOneElsewhereInTheLineAsMatches) {
  // Glyph row 3 of 5 holds the cells of glyph row 1 moved 7 cells left or
  // right (or, for the baseline, cells of its own); the others are cells of
  // their own. The moved row must save more than half of what a fresh one
  // costs, a fifth of the baseline.
  const auto picture = [](const char* name, int shift) {
    return Picture{name, 640, 70, [shift](int x, int y) {
                     const int row = y / 14;
                     const int cell = x / 8;
                     if (row == 3 && shift != 0) return Glyphs(100 + cell + shift, x, y);
                     return Glyphs(row * 100 + cell, x, y);
                   }};
  };
  const std::size_t fresh = DeflatedBytes(picture("fresh", 0));
  for (const int shift : {7, -7}) {
    const std::size_t moved = DeflatedBytes(picture(shift > 0 ? "moved left" : "moved right", shift));
    EXPECT_LT(moved * 10, fresh * 9) << shift << ": " << moved << " bytes against " << fresh;
  }
}

TEST(PageDeflate, RefusesASecondInkColourAndLeavesTheOutputAsItWas) {
  // Where the second colour is: in a cell, in a cell that would repeat the
  // one above but for it, in the last pixels that are no whole cell.
  struct Case {
    int width;
    int x;
    int y;
  };
  for (const Case& at : {Case{640, 3, 0}, Case{640, 639, 349}, Case{640, 5, 200}, Case{645, 644, 20}}) {
    std::vector<uint8_t> pixels(std::size_t(at.width) * 350, 0);
    // The same column of ink in each row, so the rows repeat except where the second colour
    // stands.
    for (int y = 0; y < 350; ++y) pixels[std::size_t(y) * at.width + 10] = 10;
    pixels[std::size_t(at.y) * at.width + at.x] = 7;
    std::vector<uint8_t> scanlines;
    encoders::InkCells cells;
    // Packing succeeds, as 7 fits in four bits; the second ink shows in oneInk and in the
    // deflater's refusal.
    ASSERT_TRUE(encoders::ToNibbleScanlines(pixels, at.width, 350, scanlines, &cells));
    EXPECT_FALSE(cells.oneInk) << at.x << "," << at.y;
    std::vector<uint8_t> stream = {1, 2, 3};
    encoders::PageDeflater deflater;
    const int rowBytes = int(encoders::ScanlineBytes(at.width, encoders::PngColour::kPalette16));
    EXPECT_FALSE(deflater.Deflate(scanlines, rowBytes, 350, cells, stream)) << at.x << "," << at.y;
    EXPECT_EQ(stream, (std::vector<uint8_t>{1, 2, 3})) << at.x << "," << at.y;
  }
}

TEST(NibbleScanlines, PacksTwoPixelsAByteFirstHighAndRefusesIndicesBeyond15) {
  // 37 pixels: a whole 32 packed at once and an odd rest; 109: a whole 64
  // (on a CPU with AVX2), then 32, then the rest.
  for (const int width : {37, 109}) {
    const std::size_t line = std::size_t(width + 1) / 2 + 1;
    std::vector<uint8_t> pixels;
    // No period that would hide pixels packed in the wrong order.
    for (int x = 0; x < width * 2; ++x) pixels.push_back(uint8_t((x * 7 + x / 16) % 16));
    std::vector<uint8_t> scanlines;
    ASSERT_TRUE(encoders::ToNibbleScanlines(pixels, width, 2, scanlines)) << width;
    ASSERT_EQ(scanlines.size(), 2u * line) << width;
    for (int y = 0; y < 2; ++y) {
      EXPECT_EQ(scanlines[y * line], 0) << "the filter byte";
      for (int x = 0; x < width; ++x) {
        const uint8_t pair = scanlines[y * line + 1 + x / 2];
        EXPECT_EQ(x % 2 == 0 ? pair >> 4 : pair & 0x0F, pixels[y * width + x]) << width << ": " << x << "," << y;
      }
      EXPECT_EQ(scanlines[y * line + line - 1] & 0x0F, 0) << "the padding";
    }
    for (const int at : {0, 31, 33, 63, 64, 100, width - 1, 2 * width - 1}) {
      if (at >= 2 * width) continue;
      std::vector<uint8_t> beyond = pixels;
      beyond[at] = 16;
      EXPECT_FALSE(encoders::ToNibbleScanlines(beyond, width, 2, scanlines)) << width << ": " << at;
    }
  }
}

TEST(NibbleScanlines, MarksThePixelsOfInkAndFindsWhetherThereIsOneInk) {
  // 45 pixels a row: a whole 32 marked at once, and a rest of 13; 109: a
  // whole 64 (on a CPU with AVX2), 32 and 13.
  struct Case {
    std::string name;
    std::function<uint8_t(int x, int y, int width)> pixel;
    bool oneInk;
    uint8_t ink;
  };
  const Case cases[] = {
      {"all background", [](int, int, int) { return uint8_t{0}; }, true, 0},
      {"one ink", [](int x, int y, int) { return uint8_t((x * 3 + y) % 4 == 0 ? 10 : 0); }, true, 10},
      {"a second ink among the first 32",
       [](int x, int y, int) { return uint8_t(x == 5 && y == 1 ? 7 : x % 3 ? 0 : 10); }, false, 0},
      {"a second ink in the rest",
       [](int x, int y, int width) { return uint8_t(x == width - 5 && y == 2 ? 2 : x % 3 ? 0 : 10); }, false, 0},
      {"a second ink in the second 32",
       [](int x, int y, int) { return uint8_t(x == 40 && y == 2 ? 2 : x % 3 ? 0 : 10); }, false, 0},
      {"inks that share bits", [](int x, int, int width) { return uint8_t(x == width - 1 ? 11 : x % 3 ? 0 : 10); },
       false, 0},
  };
  for (const int width : {45, 109}) {
    for (const Case& c : cases) {
      const std::vector<uint8_t> pixels =
          Pixels({c.name, width, 3, [&](int x, int y) { return c.pixel(x, y, width); }});
      std::vector<uint8_t> scanlines;
      encoders::InkCells cells;
      ASSERT_TRUE(encoders::ToNibbleScanlines(pixels, width, 3, scanlines, &cells)) << c.name;
      EXPECT_EQ(cells.oneInk, c.oneInk) << width << ": " << c.name;
      if (c.oneInk) {
        EXPECT_EQ(cells.ink, c.ink) << width << ": " << c.name;
      }
      const std::size_t maskBytes = std::size_t(width + 7) / 8;
      ASSERT_EQ(cells.rowBytes, maskBytes) << c.name;
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < width; ++x) {
          const bool marked = cells.masks[y * maskBytes + x / 8] >> (x % 8) & 1;
          EXPECT_EQ(marked, pixels[y * width + x] != 0) << width << ": " << c.name << " " << x << "," << y;
        }
      }
    }
  }
}

struct DecodedPng {
  int bitDepth = 0;
  std::vector<uint8_t> indices;
  std::vector<platform::Rgb> palette;
};

DecodedPng Decoded(std::span<const uint8_t> file) {
  DecodedPng decoded;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::span<const uint8_t> rest = file;
  std::vector<uint8_t> row;  // made before libpng can jump out
  // An error in libpng jumps back to here. The empty result has bit depth 0, which matches no
  // case.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
  }
  // The reader takes its bytes off the front of rest, which must therefore live until the last
  // read.
  png_set_read_fn(png, &rest, [](png_structp p, png_bytep out, png_size_t size) {
    auto& from = *static_cast<std::span<const uint8_t>*>(png_get_io_ptr(p));
    // png_error does not return, so the copy below never runs past the end.
    if (size > from.size()) png_error(p, "short");
    std::copy_n(from.begin(), size, out);
    from = from.subspan(size);
  });
  png_read_info(png, info);
  // Asked for before the update below, after which libpng reports the unpacked depth of 8.
  decoded.bitDepth = png_get_bit_depth(png, info);
  png_set_packing(png);  // 4-bit indices one a byte
  png_read_update_info(png, info);
  // The row size after unpacking, a byte a pixel: 640 for a 4-bit row that takes 320 in the file.
  row.resize(png_get_rowbytes(png, info));
  for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y) {
    png_read_row(png, row.data(), nullptr);
    decoded.indices.insert(decoded.indices.end(), row.begin(), row.begin() + png_get_image_width(png, info));
  }
  png_colorp colours;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  // Copied out before the destroy, since colours points into memory that libpng frees there.
  // Without a palette count stays 0.
  for (int i = 0; i < count; ++i) decoded.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
  png_destroy_read_struct(&png, &info, nullptr);
  return decoded;
}

TEST(PngEncoder, WritesFourBitsAPixelWhereEveryIndexFitsAndEightOtherwise) {
  struct Case {
    std::string name;
    std::function<uint8_t(int x, int y)> pixel;
    int bitDepth;
  };
  const Case cases[] = {
      {"the background and one ink", Text, 4},
      {"three of the 16 colours", [](int x, int y) { return uint8_t(Text(x, y) ? (x < 300 ? 10 : 7) : 0); }, 4},
      {"a colour beyond the 16", [](int x, int y) { return uint8_t(x == 600 && y == 300 ? 16 : Text(x, y)); }, 8},
      {"all 256", [](int x, int y) { return uint8_t(x + y); }, 8},
  };
  encoders::PngEncoder encoder(platform::PcPalette());
  for (const Case& c : cases) {
    const std::vector<uint8_t> pixels = Pixels({c.name, 640, 350, c.pixel});
    const std::span<const uint8_t> png = encoder.EncodeIndices(pixels, 640, 350);
    const DecodedPng decoded = Decoded(png);
    EXPECT_EQ(decoded.bitDepth, c.bitDepth) << c.name;
    EXPECT_EQ(decoded.indices, pixels) << c.name;
    ASSERT_EQ(decoded.palette.size(), std::size_t{1} << c.bitDepth) << c.name;
    EXPECT_TRUE(std::equal(decoded.palette.begin(), decoded.palette.end(), platform::PcPalette().begin())) << c.name;
  }
}

}  // namespace
