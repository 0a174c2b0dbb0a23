#include "platform/palette.h"

#include <cmath>

namespace platform {
namespace {

// The DAC takes 6-bit levels.
uint8_t FromDacLevel(int level) { return static_cast<uint8_t>(std::lround(level * 255.0 / 63.0)); }

Palette MakePalette() {
  Palette palette{};
  static constexpr uint32_t kPcColours[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) {
    palette[i] = {static_cast<uint8_t>(kPcColours[i] >> 16), static_cast<uint8_t>(kPcColours[i] >> 8),
                  static_cast<uint8_t>(kPcColours[i])};
  }
  static constexpr int kGreys[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                     0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
  for (int i = 0; i < 16; ++i) palette[16 + i] = DacColour(kGreys[i], kGreys[i], kGreys[i]);

  // Then three brightnesses, each in three saturations, each a ring of 24
  // hues from blue through magenta, red, yellow, green and cyan; the ring's
  // levels are its low level, three steps and its high level.
  struct Ring {
    int low, step1, step2, step3, high;
  };
  static constexpr Ring kRings[9] = {
      {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
      {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
      {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10}};
  int index = 32;
  for (const Ring& ring : kRings) {
    const int up[5] = {ring.low, ring.step1, ring.step2, ring.step3, ring.high};
    for (int i = 0; i < 4; ++i) palette[index++] = DacColour(up[i], ring.low, ring.high);   // to magenta
    for (int i = 4; i > 0; --i) palette[index++] = DacColour(ring.high, ring.low, up[i]);   // to red
    for (int i = 0; i < 4; ++i) palette[index++] = DacColour(ring.high, up[i], ring.low);   // to yellow
    for (int i = 4; i > 0; --i) palette[index++] = DacColour(up[i], ring.high, ring.low);   // to green
    for (int i = 0; i < 4; ++i) palette[index++] = DacColour(ring.low, ring.high, up[i]);   // to cyan
    for (int i = 4; i > 0; --i) palette[index++] = DacColour(ring.low, up[i], ring.high);   // to blue
  }
  // 248-255 stay black.
  return palette;
}

}  // namespace

Rgb DacColour(int red, int green, int blue) { return {FromDacLevel(red), FromDacLevel(green), FromDacLevel(blue)}; }

const Palette& PcPalette() {
  static const Palette palette = MakePalette();
  return palette;
}

}  // namespace platform
