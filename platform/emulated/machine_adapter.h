#pragma once
// The display adapter of the emulated machine: the picture and its pixel
// services, inline for the wave plot's loops. Pixels outside the picture, or
// in a text mode, are discarded and read 0; with overscan, those the page
// grid reaches (up to 656 x 351) are kept for the displays, and still read 0;
// without it, a pixel lit beyond the right edge is noted as shown less.

#include <cstddef>
#include <cstdint>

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

inline void BiosWritePixel(int16_t x, int16_t y, uint8_t colour) {
  Machine& machine = TheMachine();
  if (machine.pace.keepsTime) ++(colour == 0 ? machine.services.pixelsErased : machine.services.pixelsLit);
  const auto column = static_cast<uint16_t>(x);
  const auto line = static_cast<uint16_t>(y);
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

inline uint8_t BiosReadPixel(int16_t x, int16_t y) {
  Machine& machine = TheMachine();
  if (machine.pace.keepsTime) ++machine.services.pixelReads;
  const auto column = static_cast<uint16_t>(x);
  const auto line = static_cast<uint16_t>(y);
  return OnPicture(machine, column, line) ? machine.pixels[std::size_t{line} * kScreenWidth + column] : 0;
}

// The whole surface that the grid reaches, kOverscanWidth x kOverscanHeight:
// the picture and the pixels kept beyond it.
void OverscanPicture(const Machine& machine, uint8_t* out);

}  // namespace platform
