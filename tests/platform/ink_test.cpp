// The ink: the colour light green shows, the only entry of the palette that
// it changes.

#include <gtest/gtest.h>

#include <optional>

#include "platform/ink.h"
#include "platform/palette.h"

namespace {

using platform::Ink;
using platform::Rgb;

TEST(Ink, ChangesLightGreenAloneToItsColour) {
  struct Row {
    Ink ink;
    Rgb colour;
  };
  const Row rows[] = {
      {Ink::kGreen, {0x55, 0xFF, 0x55}},
      {Ink::kAmber, {0xFF, 0xB2, 0x00}},
      {Ink::kWhite, {0xFF, 0xFF, 0xFF}},
  };
  // Each ink is checked against the literal colour both in the palette and through InkColour, so
  // the two cannot drift apart.
  for (const Row& row : rows) {
    const platform::Palette palette = platform::PaletteWithInk(row.ink);
    EXPECT_EQ(palette[platform::kLightGreen], row.colour) << int(row.ink);
    EXPECT_EQ(platform::InkColour(row.ink), row.colour) << int(row.ink);
    for (int index = 0; index < 256; ++index) {
      if (index != platform::kLightGreen) {
        // ASSERT stops at the first wrong entry, where EXPECT could report up to 255 of them for
        // one ink.
        ASSERT_EQ(palette[index], platform::PcPalette()[index]) << index;
      }
    }
  }
  EXPECT_EQ(platform::PaletteWithInk(Ink::kGreen), platform::PcPalette()) << "green is the palette as it was";
}

TEST(Ink, TakesItsThreeNamesAsWrittenAndEmptyForGreen) {
  struct Row {
    const char* name;
    std::optional<Ink> ink;
  };
  // Names match whole and exactly: a capital, a space at either end, a number or a colour code
  // gives nullopt, not a nearest guess.
  const Row rows[] = {
      {"", Ink::kGreen},       {"green", Ink::kGreen},  {"amber", Ink::kAmber}, {"white", Ink::kWhite},
      {"Amber", std::nullopt}, {"amber ", std::nullopt}, {" white", std::nullopt}, {"pink", std::nullopt},
      {"10", std::nullopt},    {"#FFB000", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(platform::ParseInk(row.name), row.ink) << '"' << row.name << '"';
  // The wording is pinned to the letter, so a new or renamed ink needs this line changed along
  // with the rows above.
  EXPECT_EQ(platform::InkChoices(), "\"green\", \"amber\" or \"white\"");
}

}  // namespace
