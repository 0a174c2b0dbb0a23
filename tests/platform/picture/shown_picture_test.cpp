// The picture a display showed last: what has changed in the machine's
// since, with and without the pixels beyond the picture; the palette's
// colours as RGBA.

#include "platform/picture/shown_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/emulated/machine.h"
#include "platform/emulated/machine_adapter.h"
#include "platform/palette.h"
#include "platform/picture/pixel_rect.h"

namespace platform {
namespace {

TEST(ShownPicture, KnowsNothingAtFirstAndThenWhatChanged) {
  Machine machine;
  ShownPicture shown;
  EXPECT_FALSE(shown.Known());
  EXPECT_TRUE(shown.Outdated(machine)) << "nothing is shown yet";
  EXPECT_EQ(shown.Changed(machine), (PixelRect{0, 0, kScreenWidth, kScreenHeight}));

  const IndexPicture taken = shown.Take(machine);
  EXPECT_EQ(taken.width, kScreenWidth);
  EXPECT_EQ(taken.height, kScreenHeight);
  EXPECT_FALSE(shown.Outdated(machine));
  EXPECT_TRUE(shown.Changed(machine).Empty());

  machine.pixels[100 * kScreenWidth + 20] = kLightGreen;
  machine.pixels[120 * kScreenWidth + 30] = kLightGreen;
  EXPECT_TRUE(shown.Outdated(machine));
  EXPECT_EQ(shown.Changed(machine), (PixelRect{20, 100, 11, 21}));
  EXPECT_EQ(shown.Picture().indices[100 * kScreenWidth + 20], kBlack) << "what was shown stays as it was";

  // Without overscan what lies beyond the picture is not shown.
  machine.beyondPicture[kOverscanWidth * kScreenHeight + 3] = kLightGreen;
  shown.Take(machine);
  EXPECT_FALSE(shown.Outdated(machine));
  EXPECT_EQ(shown.Picture().indices[100 * kScreenWidth + 20], kLightGreen);

  shown.Forget();
  EXPECT_TRUE(shown.Outdated(machine)) << "the screen no longer holds it";
  EXPECT_EQ(shown.Changed(machine), (PixelRect{0, 0, kScreenWidth, kScreenHeight}));
}

TEST(ShownPicture, WithOverscanTheWholeGridIsShownAndCompared) {
  Machine machine;
  machine.overscan = true;
  ShownPicture shown;
  shown.SetOverscan(true);
  EXPECT_EQ(shown.Changed(machine), (PixelRect{0, 0, kOverscanWidth, kOverscanHeight}));
  shown.Take(machine);
  // Column 80 and the line below the picture: beyond it, in the grid's own
  // coordinates, which hold the picture at their top left.
  machine.beyondPicture[kScreenHeight * kOverscanWidth + 650] = kLightGreen;
  machine.pixels[5 * kScreenWidth + 7] = kLightGreen;
  EXPECT_TRUE(shown.Outdated(machine));
  EXPECT_EQ(shown.Changed(machine), (PixelRect{7, 5, 644, kScreenHeight - 4}));

  const IndexPicture grid = shown.Take(machine);
  EXPECT_EQ(grid.width, kOverscanWidth);
  EXPECT_EQ(grid.height, kOverscanHeight);
  std::vector<uint8_t> expected(std::size_t{kOverscanWidth} * kOverscanHeight);
  OverscanPicture(machine, expected.data());
  EXPECT_EQ(std::vector<uint8_t>(grid.indices, grid.indices + expected.size()), expected);

  std::vector<uint8_t> scratch;
  const IndexPicture machineGrid = MachineGrid(machine, true, scratch);
  EXPECT_EQ(std::vector<uint8_t>(machineGrid.indices, machineGrid.indices + expected.size()), expected);
  EXPECT_EQ(MachineGrid(machine, false, scratch).indices, machine.pixels.data()) << "the picture itself, not a copy";

  shown.SetOverscan(false);
  EXPECT_FALSE(shown.Known()) << "another grid: what was shown is forgotten";
}

TEST(ShownPicture, AClearedScreenShowsBlack) {
  Machine machine;
  ShownPicture shown;
  shown.ShowBlack();
  EXPECT_FALSE(shown.Outdated(machine));
  machine.pixels[0] = kLightGreen;
  EXPECT_EQ(shown.Changed(machine), (PixelRect{0, 0, 1, 1}));

  // Cleared over a picture shown before, with and without overscan: no
  // pixel of it is left, to the last of the grid.
  for (const bool overscan : {false, true}) {
    Machine lit;
    lit.overscan = overscan;
    lit.pixels.fill(kLightGreen);
    lit.beyondPicture.fill(kLightGreen);
    ShownPicture cleared;
    cleared.SetOverscan(overscan);
    cleared.Take(lit);
    cleared.ShowBlack();
    Machine black;
    black.overscan = overscan;
    EXPECT_FALSE(cleared.Outdated(black)) << "overscan " << overscan;
    const IndexPicture grid = cleared.Picture();
    const std::size_t count = std::size_t(grid.width) * grid.height;
    EXPECT_EQ(std::count(grid.indices, grid.indices + count, kBlack), static_cast<std::ptrdiff_t>(count))
        << "overscan " << overscan;
  }
}

TEST(PaletteToRgba, GivesThePaletteColoursOpaque) {
  EXPECT_EQ(PaletteToRgba(std::vector<uint8_t>{kBlack, kLightGreen}, PcPalette()),
            (std::vector<uint8_t>{0, 0, 0, 255, 0x55, 0xFF, 0x55, 255}));
}

}  // namespace
}  // namespace platform
