#include "platform/picture/shown_picture.h"

#include <algorithm>
#include <cstring>

#include "platform/emulated/machine_adapter.h"
#include "platform/palette.h"

namespace platform {

void ShownPicture::SetOverscan(bool overscan) {
  if (overscan == overscan_) return;
  overscan_ = overscan;
  known_ = false;
}

namespace {

// Sized and cleared to black with one memset: assign(count, colour) takes
// the colour by reference, which may lie in the vector itself, and so
// fills a byte at a time where the compiler cannot tell it does not.
void FillBlack(std::vector<uint8_t>& pixels, std::size_t count) {
  pixels.resize(count);
  std::memset(pixels.data(), kBlack, count);
}

}  // namespace

void ShownPicture::ShowBlack() {
  FillBlack(picture_, std::size_t{kScreenWidth} * kScreenHeight);
  if (overscan_) {
    FillBlack(beyond_, std::size_t{kOverscanWidth} * kOverscanHeight);
    FillBlack(grid_, std::size_t{kOverscanWidth} * kOverscanHeight);
  }
  known_ = true;
}

bool ShownPicture::Outdated(const Machine& machine) const {
  return !known_ || !SamePixels(picture_.data(), machine.pixels.data(), picture_.size()) ||
         (overscan_ && !SamePixels(beyond_.data(), machine.beyondPicture.data(), beyond_.size()));
}

PixelRect ShownPicture::Changed(const Machine& machine) const {
  if (!known_) return {0, 0, Width(), Height()};
  const PixelRect inPicture = ChangedRect(picture_.data(), machine.pixels.data(), kScreenWidth, kScreenHeight);
  if (!overscan_) return inPicture;
  // The grid holds the picture at its top left: one set of coordinates.
  return UniteRects(inPicture,
                    ChangedRect(beyond_.data(), machine.beyondPicture.data(), kOverscanWidth, kOverscanHeight));
}

IndexPicture ShownPicture::Take(const Machine& machine) {
  picture_.assign(machine.pixels.begin(), machine.pixels.end());
  if (overscan_) {
    beyond_.assign(machine.beyondPicture.begin(), machine.beyondPicture.end());
    grid_.resize(std::size_t{kOverscanWidth} * kOverscanHeight);
    OverscanPicture(machine, grid_.data());
  }
  known_ = true;
  return Picture();
}

IndexPicture ShownPicture::Picture() const {
  if (overscan_) return {grid_.data(), kOverscanWidth, kOverscanHeight};
  return {picture_.data(), kScreenWidth, kScreenHeight};
}

IndexPicture MachineGrid(const Machine& machine, bool overscan, std::vector<uint8_t>& grid) {
  if (!overscan) return {machine.pixels.data(), kScreenWidth, kScreenHeight};
  grid.resize(std::size_t{kOverscanWidth} * kOverscanHeight);
  OverscanPicture(machine, grid.data());
  return {grid.data(), kOverscanWidth, kOverscanHeight};
}

void PaletteToRgba(const uint8_t* indices, std::size_t count, const Palette& palette, uint8_t* rgba) {
  for (std::size_t i = 0; i < count; ++i) {
    const Rgb rgb = palette[indices[i]];
    *rgba++ = rgb.red;
    *rgba++ = rgb.green;
    *rgba++ = rgb.blue;
    *rgba++ = 0xFF;
  }
}

std::vector<uint8_t> PaletteToRgba(const std::vector<uint8_t>& indices, const Palette& palette) {
  std::vector<uint8_t> rgba(indices.size() * 4);
  PaletteToRgba(indices.data(), indices.size(), palette, rgba.data());
  return rgba;
}

}  // namespace platform
