#pragma once
// The ink: the colour that the viewer's colour index, light green, shows,
// as monochrome screens of the old PC's time came in three phosphors. Only
// that one index changes; the pictures keep their indices.

#include <optional>
#include <string>
#include <string_view>

#include "platform/palette.h"

namespace platform {

enum class Ink {
  kGreen,  // the PC's light green, as the DAC holds it after the mode set
  kAmber,
  kWhite,
};

// "green" (or empty), "amber" or "white"; nothing for any other name.
std::optional<Ink> ParseInk(std::string_view name);
// The good names, for a message: "\"green\", \"amber\" or \"white\"".
std::string InkChoices();

Rgb InkColour(Ink ink);

// The DAC's palette with the ink in light green's place.
Palette PaletteWithInk(Ink ink);

}  // namespace platform
