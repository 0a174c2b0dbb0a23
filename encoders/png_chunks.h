#pragma once
// The chunks of a PNG file around picture data that the caller deflates in
// zlib form straight into the same buffer: palette pictures in the DAC's
// colours (4 bits a pixel where every index is one of the first 16, else 8),
// or 8-bit RGB ones.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/palette.h"

namespace encoders {

enum class PngColour {
  kPalette,    // one colour index a byte, in the palette's 256 colours
  kPalette16,  // two colour indices a byte, first pixel high, in its first 16
  kRgb,        // red, green and blue bytes a pixel
};

// Bytes of one scanline: the filter byte, then the row's pixels.
std::size_t ScanlineBytes(int width, PngColour colour);

// Replaces png with the signature, IHDR, PLTE (for a palette picture: the
// palette's colours it can index) and the start of the IDAT chunk; the zlib
// stream goes on at png's end. Returns where the IDAT chunk starts, for
// EndPng.
std::size_t BeginPng(int width, int height, PngColour colour, const platform::Palette& palette,
                     std::vector<uint8_t>& png);

// Closes the IDAT chunk begun at idatStart (its length and CRC) and adds IEND.
void EndPng(std::size_t idatStart, std::vector<uint8_t>& png);

// Lays a picture of colour indices out as palette scanlines: before each row
// the filter byte 0 (none), which suits pictures that are mostly background.
void ToScanlines(std::span<const uint8_t> pixels, int width, int height, std::vector<uint8_t>& scanlines);

// What laying a picture out as 4-bit scanlines finds out on the way: a byte
// for each 8 pixels of each row (bit p: pixel p is not background), and
// whether every pixel that is not background has one colour, the ink.
struct InkCells {
  std::size_t rowBytes = 0;    // of masks: (width + 7) / 8
  std::vector<uint8_t> masks;
  bool oneInk = false;
  uint8_t ink = 0;  // 0 when every pixel is background
};

// The same as 4-bit scanlines (kPalette16), two pixels a byte, and, given
// cells, what it holds of them; false, with scanlines and cells in no
// particular state, when an index does not fit in 4 bits.
bool ToNibbleScanlines(std::span<const uint8_t> pixels, int width, int height, std::vector<uint8_t>& scanlines,
                       InkCells* cells = nullptr);

}  // namespace encoders
