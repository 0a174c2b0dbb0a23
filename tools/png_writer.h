#pragma once
// Writes a picture of colour indices as an 8-bit palette PNG in the PC's
// colours.

#include <cstdint>
#include <span>
#include <string>

namespace tools {

// Returns false and says why in error when the file cannot be written.
bool WritePalettePng(const std::string& path, std::span<const uint8_t> pixels, int width, int height,
                     std::string& error);

}  // namespace tools
