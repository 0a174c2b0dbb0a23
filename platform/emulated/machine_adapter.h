#pragma once
// The display adapter of the emulated machine: the picture and its pixel
// services, inline for the wave plot's loops. Pixels outside the picture, or
// in a text mode, are discarded and read 0; with overscan, those the page
// grid reaches (up to 656 x 351) are kept for the displays, and still read 0;
// without it, a pixel lit beyond the right edge is noted as shown less.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/emulated/machine.h"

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

// Bit i set for each of the eight pixels of a word (pixel i in byte i) that
// is not background: the high bit of every byte that is not zero, gathered
// into the low byte.
inline uint32_t LitBytes(uint64_t pixels) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  const uint64_t high = (((pixels & kLow7) + kLow7) | pixels) & ~kLow7;
  return static_cast<uint32_t>((high * 0x0002040810204081) >> 56);
}

// For each byte of bits, the word whose byte i is all ones where bit i is
// set: the pixels of a word that the bits choose.
constexpr std::array<uint64_t, 256> MakePixelsOfBits() {
  std::array<uint64_t, 256> words{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int i = 0; i < 8; ++i) {
      if (bits & (1 << i)) words[bits] |= uint64_t{0xFF} << (8 * i);
    }
  }
  return words;
}
inline constexpr std::array<uint64_t, 256> kPixelsOfBits = MakePixelsOfBits();

// The bits set in count words, added up two words at a time, with no
// instruction that every processor of the build may lack.
inline uint64_t BitsSet(const uint32_t* words, int count) {
  uint64_t total = 0;
  for (int k = 0; k < count; k += 2) {
    uint64_t v = words[k] | (k + 1 < count ? uint64_t{words[k + 1]} << 32 : 0);
    v -= (v >> 1) & 0x5555555555555555;
    v = (v & 0x3333333333333333) + ((v >> 2) & 0x3333333333333333);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0F;
    total += (v * 0x0101010101010101) >> 56;
  }
  return total;
}

// Whether a block of lines pixels high and columns wide lies wholly on the
// picture, so that its pixels can be taken without a test each.
inline bool BlockOnPicture(const Machine& machine, uint16_t column, uint16_t line, int columns, int lines) {
  return machine.videoMode == kGraphicsMode && column + columns <= kScreenWidth && line + lines <= kScreenHeight;
}

// count pixels of each of lines lines from (x, y), line k at y + k: each
// pixel read and erased, as that many reads and erasing writes would, and
// bit i of bits[k] set where pixel x + i of line y + k was not background.
// On the picture eight pixels at a time; elsewhere each on its own, the
// coordinates wrapping as 16-bit ones do.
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
    uint8_t* const first = &machine.pixels[std::size_t{line} * kScreenWidth + column];
    for (int k = 0; k < lines; ++k) {
      uint8_t* const pixels = first + std::size_t(k) * kScreenWidth;
      uint32_t lit = 0;
      int i = 0;
      for (; i + 8 <= count; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, pixels + i, sizeof eight);
        lit |= LitBytes(eight) << i;
        const uint64_t none = 0;
        std::memcpy(pixels + i, &none, sizeof none);
      }
      for (; i < count; ++i) {
        lit |= uint32_t{pixels[i] != 0} << i;
        pixels[i] = 0;
      }
      bits[k] = lit;
    }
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
// bits[k], as a write of its own would. On the picture eight pixels at a
// time, a word's pixels that are not chosen stored back as they were, so
// that the places written do not depend on the bits; elsewhere each on its
// own, the coordinates wrapping as 16-bit ones do.
inline void BiosWritePixels(int16_t x, int16_t y, const uint32_t* bits, int lines, uint8_t colour) {
  Machine& machine = TheMachine();
  if (machine.pace.keepsTime) (colour == 0 ? machine.services.pixelsErased : machine.services.pixelsLit) += BitsSet(bits, lines);
  const auto column = static_cast<uint16_t>(x);
  const auto line = static_cast<uint16_t>(y);
  uint32_t any = 0;
  for (int k = 0; k < lines; ++k) any |= bits[k];
  if (BlockOnPicture(machine, column, line, std::bit_width(any), lines)) {
    uint8_t* const first = &machine.pixels[std::size_t{line} * kScreenWidth + column];
    const uint64_t colours = colour * uint64_t{0x0101010101010101};
    const int words = (kScreenWidth - column) / 8;  // those that lie wholly on the picture
    for (int k = 0; k < lines; ++k) {
      uint8_t* const pixels = first + std::size_t(k) * kScreenWidth;
      uint64_t rest = bits[k];  // the bits still to write, from pixels[i] on
      int i = 0;
      for (; i < 8 * words && (i == 0 || rest != 0); i += 8, rest >>= 8) {
        const uint64_t chosen = kPixelsOfBits[rest & 0xFF];
        uint64_t eight;
        std::memcpy(&eight, pixels + i, sizeof eight);
        eight = (eight & ~chosen) | (colours & chosen);
        std::memcpy(pixels + i, &eight, sizeof eight);
      }
      for (; rest != 0; rest &= rest - 1) pixels[i + std::countr_zero(rest)] = colour;
    }
    return;
  }
  for (int k = 0; k < lines; ++k) {
    const auto at = static_cast<uint16_t>(line + k);
    for (uint32_t rest = bits[k]; rest != 0; rest &= rest - 1) {
      StorePixel(machine, static_cast<uint16_t>(column + std::countr_zero(rest)), at, colour);
    }
  }
}

// The whole surface that the grid reaches, kOverscanWidth x kOverscanHeight:
// the picture and the pixels kept beyond it.
void OverscanPicture(const Machine& machine, uint8_t* out);

}  // namespace platform
