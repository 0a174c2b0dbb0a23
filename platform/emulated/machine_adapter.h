#pragma once
// The display adapter of the emulated machine: the picture and its pixel
// services, inline for the wave plot's loops. Pixels outside the picture, or
// in a text mode, are discarded and read 0; with overscan, those the page
// grid reaches (up to 656 x 351) are kept for the displays, and still read 0;
// without it, a pixel lit beyond the right edge is noted as shown less.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/emulated/machine.h"
#include "platform/emulated/pixel_blocks.h"

namespace platform {

// The picture's shape on the monitor: its 350 lines filled a 4:3 screen.
inline constexpr int kPictureShapeWidth = 4;
inline constexpr int kPictureShapeHeight = 3;
// With overscan, the whole grid (656 x 351) in the same shape per pixel:
// 656 * 4/640 to 351 * 3/350.
inline constexpr int kOverscanShapeWidth = 1435;
inline constexpr int kOverscanShapeHeight = 1053;

// Coordinates are taken as unsigned, so that one comparison each keeps the
// negative ones out too, and the offset is worked out without widening a
// signed product.
inline bool OnPicture(const Machine& machine, uint16_t column, uint16_t line) {
  return machine.videoMode == kGraphicsMode && column < kScreenWidth && line < kScreenHeight;
}

// A pixel stored and loaded as the services below do, uncounted.
inline void StorePixel(Machine& machine, uint16_t column, uint16_t line, uint8_t colour) {
  if (OnPicture(machine, column, line)) {
    machine.pixels[std::size_t{line} * kScreenWidth + column] = colour;
  } else if (machine.videoMode == kGraphicsMode && column < kOverscanWidth && line < kOverscanHeight) {
    if (machine.overscan) {
      machine.beyondPicture[std::size_t{line} * kOverscanWidth + column] = colour;
    } else if (colour != 0 && column >= kScreenWidth) {
      machine.shownLess.beyondRightEdge = true;  // columns 79 and 80 of the grid
    }
  }
}

inline uint8_t LoadPixel(const Machine& machine, uint16_t column, uint16_t line) {
  return OnPicture(machine, column, line) ? machine.pixels[std::size_t{line} * kScreenWidth + column] : 0;
}

inline void BiosWritePixel(int16_t x, int16_t y, uint8_t colour) {
  Machine& machine = TheMachine();
  if (machine.pace.keepsTime) ++(colour == 0 ? machine.services.pixelsErased : machine.services.pixelsLit);
  StorePixel(machine, static_cast<uint16_t>(x), static_cast<uint16_t>(y), colour);
}

inline uint8_t BiosReadPixel(int16_t x, int16_t y) {
  Machine& machine = TheMachine();
  if (machine.pace.keepsTime) ++machine.services.pixelReads;
  return LoadPixel(machine, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

// Whether a block of lines pixels high and columns wide lies wholly on the
// picture, so that its pixels can be taken without a test each.
inline bool BlockOnPicture(const Machine& machine, uint16_t column, uint16_t line, int columns, int lines) {
  return machine.videoMode == kGraphicsMode && column + columns <= kScreenWidth && line + lines <= kScreenHeight;
}

// count pixels of each of lines lines from (x, y), line k at y + k: each
// pixel read and erased, as that many reads and erasing writes would, and
// bit i of bits[k] set where pixel x + i of line y + k was not background.
// On the picture with the block's loops (pixel_blocks.h); elsewhere each
// pixel on its own, the coordinates wrapping as 16-bit ones do.
inline void BiosReadAndErasePixels(int16_t x, int16_t y, int count, uint32_t* bits, int lines) {
  Machine& machine = TheMachine();
  if (machine.pace.keepsTime) {
    const auto pixels = static_cast<uint64_t>(count) * static_cast<uint64_t>(lines);
    machine.services.pixelReads += pixels;
    machine.services.pixelsErased += pixels;
  }
  const auto column = static_cast<uint16_t>(x);
  const auto line = static_cast<uint16_t>(y);
  if (BlockOnPicture(machine, column, line, count, lines)) {
    ReadAndEraseBlock(&machine.pixels[std::size_t{line} * kScreenWidth + column], count, bits, lines);
    return;
  }
  for (int k = 0; k < lines; ++k) {
    const auto at = static_cast<uint16_t>(line + k);
    uint32_t lit = 0;
    for (int i = 0; i < count; ++i) {
      const auto pixel = static_cast<uint16_t>(column + i);
      lit |= uint32_t{LoadPixel(machine, pixel, at) != 0} << i;
      StorePixel(machine, pixel, at, 0);
    }
    bits[k] = lit;
  }
}

// Pixel x + i of line y + k written in the colour for each bit i set in
// bits[k], as a write of its own would. The lines on the picture with the
// block's loops (pixel_blocks.h), whose places do not depend on the bits;
// the rest (the page's last row reaches below the picture), or a block
// beyond the picture's sides, each pixel on its own, the coordinates
// wrapping as 16-bit ones do.
inline void BiosWritePixels(int16_t x, int16_t y, const uint32_t* bits, int lines, uint8_t colour) {
  Machine& machine = TheMachine();
  uint64_t& written = colour == 0 ? machine.services.pixelsErased : machine.services.pixelsLit;
  const auto column = static_cast<uint16_t>(x);
  const auto line = static_cast<uint16_t>(y);
  const int linesOnPicture = line < kScreenHeight ? std::min(lines, kScreenHeight - line) : 0;
  // Room for the first eight pixels of every line, which the loops may write
  // back as they were, and for the highest bit set. Only a block near the
  // right edge looks at the bits for that: away from it, no load of them
  // waits for the stores that have just written them.
  const auto highestBitOnPicture = [&] {
    uint32_t any = 0;
    for (int k = 0; k < linesOnPicture; ++k) any |= bits[k];
    return BlockOnPicture(machine, column, line, std::max(8, static_cast<int>(std::bit_width(any))), linesOnPicture);
  };
  int k = 0;
  if (linesOnPicture > 0 && (BlockOnPicture(machine, column, line, 32, linesOnPicture) || highestBitOnPicture())) {
    const bool counted = machine.pace.keepsTime;
    const uint64_t pixels =
        WriteBlock(&machine.pixels[std::size_t{line} * kScreenWidth + column], bits, linesOnPicture, colour, counted);
    if (counted) written += pixels;
    k = linesOnPicture;
  }
  for (; k < lines; ++k) {
    const auto at = static_cast<uint16_t>(line + k);
    for (uint32_t rest = bits[k]; rest != 0; rest &= rest - 1) {
      if (machine.pace.keepsTime) ++written;
      StorePixel(machine, static_cast<uint16_t>(column + std::countr_zero(rest)), at, colour);
    }
  }
}

// The whole surface that the grid reaches, kOverscanWidth x kOverscanHeight:
// the picture and the pixels kept beyond it.
void OverscanPicture(const Machine& machine, uint8_t* out);

}  // namespace platform
