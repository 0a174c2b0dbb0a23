#include "tests/support/gif_frames.h"

#include <gif_lib.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/palette.h"

namespace wello_test {
namespace {

// The palette's index (the first of that colour) of a pixel in a colour
// table.
uint8_t PaletteIndex(const ColorMapObject* colours, uint8_t pixel, const platform::Palette& palette) {
  EXPECT_LT(pixel, colours->ColorCount);
  const GifColorType& rgb = colours->Colors[pixel];
  const auto found = std::find(palette.begin(), palette.end(), platform::Rgb{rgb.Red, rgb.Green, rgb.Blue});
  EXPECT_NE(found, palette.end()) << "a colour of the palette";
  return uint8_t(found - palette.begin());
}

}  // namespace

// Every frame of the GIF drawn over the ones before, as a browser shows it,
// as the indices of the palette whose colours its tables give.
Decoded DecodeWhole(const std::string& path, const platform::Palette& palette) {
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  EXPECT_NE(gif, nullptr) << GifErrorString(code);
  Decoded decoded;
  if (!gif) return decoded;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  decoded.width = gif->SWidth;
  decoded.height = gif->SHeight;
  Picture screen(std::size_t(gif->SWidth) * gif->SHeight, 0);
  int64_t start = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& at = image.ImageDesc;
    const ColorMapObject* colours = at.ColorMap ? at.ColorMap : gif->SColorMap;
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT) << "each frame drawn over the one before";
    for (int y = 0; y < at.Height; ++y) {
      for (int x = 0; x < at.Width; ++x) {
        const uint8_t pixel = image.RasterBits[y * at.Width + x];
        if (pixel != control.TransparentColor) {
          screen[std::size_t(at.Top + y) * gif->SWidth + at.Left + x] = PaletteIndex(colours, pixel, palette);
        }
      }
    }
    decoded.frames.push_back({screen, control.DelayTime, start});
    start += control.DelayTime;
  }
  DGifCloseFile(gif, &code);
  return decoded;
}

// The frames of a GIF of the 640 x 350 picture.
std::vector<Frame> Decode(const std::string& path) {
  Decoded decoded = DecodeWhole(path);
  EXPECT_EQ(decoded.width, 640);
  EXPECT_EQ(decoded.height, 350);
  return decoded.frames;
}

}  // namespace wello_test
