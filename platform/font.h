#pragma once
// The character generator: the 256 PC characters as 8 x 14 glyphs, one byte a
// pixel line, the leftmost pixel in bit 7.

#include <array>
#include <cstdint>

namespace platform {

using FontGlyph = std::array<uint8_t, 14>;

extern const std::array<FontGlyph, 256> kPcFont;

}  // namespace platform
