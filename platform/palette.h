#pragma once
// The colours of the display's 256 colour indices, as the DAC holds them:
// a value that the machine keeps and hands to whatever shows its picture.

#include <array>
#include <cstdint>

namespace platform {

// The PC colours that the program names.
inline constexpr uint8_t kBlack = 0;
inline constexpr uint8_t kBlue = 1;
inline constexpr uint8_t kLightGrey = 7;
inline constexpr uint8_t kLightGreen = 10;

struct Rgb {
  uint8_t red, green, blue;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

using Palette = std::array<Rgb, 256>;

// A colour as the DAC's three 6-bit levels (0-63) show it.
Rgb DacColour(int red, int green, int blue);

// The palette the BIOS loads into the DAC with the graphics mode: 0-15 the
// 16 PC colours, 16-255 the VGA's default palette.
const Palette& PcPalette();

}  // namespace platform
