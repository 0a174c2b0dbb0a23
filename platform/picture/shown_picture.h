#pragma once
// The picture a display showed last, against which the machine's picture is
// compared: a display (or the animation's recorder) shows again only when
// it has changed, and may draw only the rectangle that changed. The grid
// shown is the 640 x 350 picture, or with overscan the whole grid of
// 656 x 351 that the page reaches, the picture at its top left.

#include <cstdint>
#include <vector>

#include "platform/emulated/machine.h"
#include "platform/picture/pixel_rect.h"
#include "platform/picture/sharp_scale.h"

namespace platform {

class ShownPicture {
 public:
  // Whether the whole grid is shown; a change forgets what was shown.
  void SetOverscan(bool overscan);
  bool Overscan() const { return overscan_; }
  int Width() const { return overscan_ ? kOverscanWidth : kScreenWidth; }
  int Height() const { return overscan_ ? kOverscanHeight : kScreenHeight; }

  // A picture is shown (taken and not forgotten since).
  bool Known() const { return known_; }
  // The screen no longer holds what was shown (it was cleared, or laid out
  // anew): the next picture is shown whole.
  void Forget() { known_ = false; }
  // The screen was cleared to black: that is what it shows.
  void ShowBlack();

  // The machine's picture differs from the one shown, or none is known.
  bool Outdated(const Machine& machine) const;
  // The smallest rectangle of the grid that holds every pixel where the
  // machine's picture differs from the one shown; all of it when none is
  // known, empty when they are alike.
  PixelRect Changed(const Machine& machine) const;
  // The machine's picture becomes the one shown; returns its grid.
  IndexPicture Take(const Machine& machine);
  // The grid shown.
  IndexPicture Picture() const;

 private:
  bool overscan_ = false;
  bool known_ = false;
  // Filled when a picture is first known: memory that a display never
  // shows (the overscan's, mostly) is never touched.
  std::vector<uint8_t> picture_;
  std::vector<uint8_t> beyond_;  // with overscan
  std::vector<uint8_t> grid_;  // with overscan, the grid made of the two
};

// The machine's picture as its pages are shown: the 640 x 350 picture
// itself, or with overscan the whole grid, made in grid.
IndexPicture MachineGrid(const Machine& machine, bool overscan, std::vector<uint8_t>& grid);

// Colour indices as opaque RGBA pixels in a palette, four bytes a pixel
// into rgba.
void PaletteToRgba(const uint8_t* indices, std::size_t count, const Palette& palette, uint8_t* rgba);
std::vector<uint8_t> PaletteToRgba(const std::vector<uint8_t>& indices, const Palette& palette);

}  // namespace platform
