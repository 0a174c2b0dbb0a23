#include "platform/picture/sharp_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

constexpr int kWeightOne = 256;  // tap weights are in 256ths and sum to this

using Tap = PictureScale::Tap;
using Axis = PictureScale::Axis;

// The picture pixels that make up one output pixel along one axis.
struct Taps {
  std::vector<Tap> taps;
};

// Weights in 256ths that sum to exactly kWeightOne, so that a pure colour
// comes out exact.
Taps Normalised(const std::vector<std::pair<int, double>>& shares) {
  Taps result;
  double total = 0;
  for (const auto& share : shares) total += share.second;
  int given = 0;
  std::size_t largest = 0;
  for (const auto& [pixel, share] : shares) {
    const int weight = static_cast<int>(std::lround(share / total * kWeightOne));
    if (weight == 0) continue;
    result.taps.push_back({pixel, weight});
    given += weight;
    if (weight > result.taps[largest].weight) largest = result.taps.size() - 1;
  }
  if (result.taps.empty()) return result;
  result.taps[largest].weight += kWeightOne - given;
  return result;
}

// Growing sharply: within a picture pixel the output is pure; across the
// edge between two pixels it blends over the width of one output pixel.
Taps SharpGrowing(int i, int outputSize, int pictureSize) {
  const double scale = static_cast<double>(outputSize) / pictureSize;
  const double centre = (i + 0.5) / scale;  // in picture pixels
  const double edge = std::round(centre);
  const double towardsRight = std::clamp((centre - edge) * scale + 0.5, 0.0, 1.0);
  const int right = std::clamp(static_cast<int>(edge), 0, pictureSize - 1);
  const int left = std::clamp(static_cast<int>(edge) - 1, 0, pictureSize - 1);
  return Normalised({{left, 1.0 - towardsRight}, {right, towardsRight}});
}

// Shrinking: the average of the picture pixels the output pixel covers.
Taps Averaging(int i, int outputSize, int pictureSize) {
  const double first = static_cast<double>(i) * pictureSize / outputSize;
  const double last = static_cast<double>(i + 1) * pictureSize / outputSize;
  std::vector<std::pair<int, double>> shares;
  for (int pixel = static_cast<int>(first); pixel < pictureSize && pixel < last; ++pixel) {
    const double covered = std::min<double>(pixel + 1, last) - std::max<double>(pixel, first);
    if (covered > 0) shares.push_back({pixel, covered});
  }
  return Normalised(shares);
}

Taps Nearest(int i, int outputSize, int pictureSize) {
  const auto centre = static_cast<int>((2LL * i + 1) * pictureSize / (2LL * outputSize));
  return Taps{{{centre, kWeightOne}}};
}

Axis AxisTaps(ScaleFilter filter, int outputSize, int pictureSize) {
  Axis axis;
  axis.first.reserve(static_cast<std::size_t>(outputSize) + 1);
  for (int i = 0; i < outputSize; ++i) {
    axis.first.push_back(static_cast<uint32_t>(axis.taps.size()));
    Taps taps;
    const bool nearest = filter == ScaleFilter::kNearest ||
                         (filter == ScaleFilter::kSharpFromTwice && outputSize >= pictureSize &&
                          outputSize < 2 * pictureSize);
    if (nearest) {
      taps = Nearest(i, outputSize, pictureSize);
    } else if (outputSize >= pictureSize) {
      taps = SharpGrowing(i, outputSize, pictureSize);
    } else {
      taps = Averaging(i, outputSize, pictureSize);
    }
    axis.taps.insert(axis.taps.end(), taps.taps.begin(), taps.taps.end());
  }
  axis.first.push_back(static_cast<uint32_t>(axis.taps.size()));
  return axis;
}

}  // namespace

bool Axis::SameTaps(int a, int b) const {
  return std::equal(taps.begin() + first[a], taps.begin() + first[a + 1], taps.begin() + first[b],
                    taps.begin() + first[b + 1]);
}

// The taps' pixels never go back as the output pixels go on, so the output
// pixels that reach a span of the picture are one span too.
std::pair<int, int> Axis::Reach(int from, int to) const {
  const int outputs = static_cast<int>(first.size()) - 1;
  const auto reaches = [&](int i) {
    for (uint32_t t = first[i]; t < first[i + 1]; ++t) {
      if (taps[t].pixel >= from && taps[t].pixel < to) return true;
    }
    return false;
  };
  int begin = 0;
  while (begin < outputs && !reaches(begin)) ++begin;
  int end = begin;
  while (end < outputs && reaches(end)) ++end;
  return {begin, end};
}

PictureScale::PictureScale(ScaleFilter filter, int pictureWidth, int pictureHeight, int width, int height)
    : filter_(filter),
      pictureWidth_(pictureWidth),
      pictureHeight_(pictureHeight),
      columns_(AxisTaps(filter, width, pictureWidth)),
      lines_(AxisTaps(filter, height, pictureHeight)) {}

bool PictureScale::Scales(ScaleFilter filter, int pictureWidth, int pictureHeight, int width, int height) const {
  return filter == filter_ && pictureWidth == pictureWidth_ && pictureHeight == pictureHeight_ &&
         width == static_cast<int>(columns_.first.size()) - 1 && height == static_cast<int>(lines_.first.size()) - 1;
}

PixelRect PictureScale::Reach(PixelRect changed) const {
  if (changed.Empty()) return {};
  const auto [left, right] = columns_.Reach(changed.x, changed.x + changed.width);
  const auto [top, bottom] = lines_.Reach(changed.y, changed.y + changed.height);
  return {left, top, right - left, bottom - top};
}

void PictureScale::Write(IndexPicture picture, const std::array<Rgb, 256>& palette, PixelRect region, uint8_t* out,
                         std::size_t pitch, int bytesPerPixel, uint8_t fourth) const {
  if (region.Empty() || picture.width != pictureWidth_ || picture.height != pictureHeight_) return;
  // Only the picture's columns that the region's output columns blend.
  const auto pictureColumn = [&](uint32_t t) { return columns_.taps[t].pixel; };
  int leftColumn = picture.width;
  int rightColumn = 0;
  for (uint32_t t = columns_.first[region.x]; t < columns_.first[region.x + region.width]; ++t) {
    leftColumn = std::min(leftColumn, pictureColumn(t));
    rightColumn = std::max(rightColumn, pictureColumn(t) + 1);
  }
  const std::size_t lineBytes = static_cast<std::size_t>(region.width) * bytesPerPixel;
  // One line of the picture blended vertically, R, G, B in 256ths.
  std::vector<uint32_t> blended(static_cast<std::size_t>(picture.width) * 3);
  for (int y = region.y; y < region.y + region.height; ++y) {
    uint8_t* line = out + static_cast<std::size_t>(y - region.y) * pitch;
    // Output lines inside one picture line are all alike.
    if (y > region.y && lines_.SameTaps(y, y - 1)) {
      std::memcpy(line, line - pitch, lineBytes);
      continue;
    }
    std::fill(blended.begin() + leftColumn * 3, blended.begin() + rightColumn * 3, 0);
    for (uint32_t t = lines_.first[y]; t < lines_.first[y + 1]; ++t) {
      const Tap tap = lines_.taps[t];
      const uint8_t* source = picture.indices + static_cast<std::size_t>(tap.pixel) * picture.width;
      const auto weight = static_cast<uint32_t>(tap.weight);
      uint32_t* sum = blended.data() + static_cast<std::size_t>(leftColumn) * 3;
      for (int x = leftColumn; x < rightColumn; ++x) {
        const Rgb colour = palette[source[x]];
        *sum++ += colour.red * weight;
        *sum++ += colour.green * weight;
        *sum++ += colour.blue * weight;
      }
    }
    uint8_t* pixel = line;
    const Tap* tap = columns_.taps.data() + columns_.first[region.x];
    for (int x = region.x; x < region.x + region.width; ++x) {
      uint32_t red = 0;
      uint32_t green = 0;
      uint32_t blue = 0;
      for (const Tap* last = columns_.taps.data() + columns_.first[x + 1]; tap < last; ++tap) {
        const uint32_t* sum = blended.data() + static_cast<std::size_t>(tap->pixel) * 3;
        const auto weight = static_cast<uint32_t>(tap->weight);
        red += sum[0] * weight;
        green += sum[1] * weight;
        blue += sum[2] * weight;
      }
      constexpr uint32_t kHalf = kWeightOne * kWeightOne / 2;
      pixel[0] = static_cast<uint8_t>((red + kHalf) / (kWeightOne * kWeightOne));
      pixel[1] = static_cast<uint8_t>((green + kHalf) / (kWeightOne * kWeightOne));
      pixel[2] = static_cast<uint8_t>((blue + kHalf) / (kWeightOne * kWeightOne));
      if (bytesPerPixel == 4) pixel[3] = fourth;
      pixel += bytesPerPixel;
    }
  }
}

void ScalePictureToRgb(IndexPicture picture, const std::array<Rgb, 256>& palette, ScaleFilter filter,
                       uint8_t* out, int width, int height, std::size_t pitch, int bytesPerPixel) {
  if (width < 1 || height < 1 || picture.width < 1 || picture.height < 1) return;
  PictureScale(filter, picture.width, picture.height, width, height)
      .Write(picture, palette, {0, 0, width, height}, out, pitch, bytesPerPixel);
}

std::vector<uint8_t> ScalePictureToRgba(IndexPicture picture, const std::array<Rgb, 256>& palette,
                                        ScaleFilter filter, int width, int height) {
  if (width < 1 || height < 1) return {};
  std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  ScalePictureToRgb(picture, palette, filter, rgba.data(), width, height, static_cast<std::size_t>(width) * 4, 4);
  return rgba;
}

}  // namespace platform
