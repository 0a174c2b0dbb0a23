#include "platform/ink.h"

namespace platform {
namespace {

struct InkRow {
  std::string_view name;
  Ink ink;
};

constexpr InkRow kInks[] = {{"green", Ink::kGreen}, {"amber", Ink::kAmber}, {"white", Ink::kWhite}};

}  // namespace

std::optional<Ink> ParseInk(std::string_view name) {
  if (name.empty()) return Ink::kGreen;
  for (const InkRow& row : kInks) {
    if (name == row.name) return row.ink;
  }
  return std::nullopt;
}

std::string InkChoices() {
  std::string choices;
  for (std::size_t i = 0; i < std::size(kInks); ++i) {
    if (i > 0) choices += i + 1 == std::size(kInks) ? " or " : ", ";
    choices += "\"" + std::string(kInks[i].name) + "\"";
  }
  return choices;
}

Rgb InkColour(Ink ink) {
  switch (ink) {
    case Ink::kGreen: break;
    // An amber phosphor's orange-yellow (about #FFB000), in the DAC's 6-bit
    // levels: #FFB200.
    case Ink::kAmber: return DacColour(63, 44, 0);
    // A white phosphor's is near neutral: the DAC's brightest white, the
    // PC's own colour 15, which a terminal of 16 colours also has.
    case Ink::kWhite: return DacColour(63, 63, 63);
  }
  return PcPalette()[kLightGreen];
}

Palette PaletteWithInk(Ink ink) {
  Palette palette = PcPalette();
  palette[kLightGreen] = InkColour(ink);
  return palette;
}

}  // namespace platform
