#pragma once
// The display's picture of colour indices scaled to an exact size in RGB or
// RGBA pixels. Sharp scaling keeps every picture pixel a block of pure colour
// and smooths only where two pixels meet, over one output pixel: edges stay
// crisp and lines keep an even thickness at any fraction of a scale, where
// plain nearest-neighbour makes them 2 or 3 pixels thick by turns. Shrinking
// averages what each output pixel covers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/palette.h"
#include "platform/picture/pixel_rect.h"
#include "platform/picture/scale_filter.h"

namespace platform {

struct IndexPicture {
  const uint8_t* indices = nullptr;  // width * height, line by line
  int width = 0;
  int height = 0;
};

// One picture size scaled to one output size, its blends worked out once:
// for a display that scales picture after picture, and draws again only the
// part of the output that a change in the picture reaches.
class PictureScale {
 public:
  PictureScale() = default;
  PictureScale(ScaleFilter filter, int pictureWidth, int pictureHeight, int width, int height);

  bool Scales(ScaleFilter filter, int pictureWidth, int pictureHeight, int width, int height) const;
  // The output pixels that show any of the picture's pixels in changed.
  PixelRect Reach(PixelRect changed) const;
  // Writes the output pixels of region into out, which points at the
  // region's first pixel, its lines pitch bytes apart; bytesPerPixel 3
  // (R, G, B) or 4 (R, G, B, then fourth: an opaque A, or what a format
  // without alpha keeps there). Each is the pixel a scale of the whole
  // picture gives there.
  void Write(IndexPicture picture, const std::array<Rgb, 256>& palette, PixelRect region, uint8_t* out,
             std::size_t pitch, int bytesPerPixel, uint8_t fourth = 0xFF) const;

  struct Tap {
    int pixel;
    int weight;
    friend bool operator==(const Tap&, const Tap&) = default;
  };
  // The taps of every output pixel along one axis, one after another.
  struct Axis {
    std::vector<Tap> taps;
    std::vector<uint32_t> first;  // output pixel i has taps [first[i], first[i + 1])
    bool SameTaps(int a, int b) const;
    // The output pixels [begin, end) whose taps reach a picture pixel in [from, to).
    std::pair<int, int> Reach(int from, int to) const;
  };

 private:
  ScaleFilter filter_ = ScaleFilter::kSharp;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  Axis columns_;
  Axis lines_;
};

// Writes the picture scaled to width x height into out, whose lines are
// pitch bytes apart, bytesPerPixel 3 (R, G, B) or 4 (R, G, B, opaque A).
void ScalePictureToRgb(IndexPicture picture, const std::array<Rgb, 256>& palette, ScaleFilter filter,
                       uint8_t* out, int width, int height, std::size_t pitch, int bytesPerPixel);

// The same into a new RGBA buffer of width x height.
std::vector<uint8_t> ScalePictureToRgba(IndexPicture picture, const std::array<Rgb, 256>& palette,
                                        ScaleFilter filter, int width, int height);

}  // namespace platform
