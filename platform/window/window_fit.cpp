#include "platform/window/window_fit.h"

#include <algorithm>

#include "platform/emulated/machine_adapter.h"

namespace platform {
namespace {

// Title bar and borders that the window manager adds around the window.
constexpr int kFrameAllowance = 48;

}  // namespace

PixelRect FitPictureToWindow(int areaWidth, int areaHeight, bool overscan) {
  const long long shapeWidth = overscan ? kOverscanShapeWidth : kPictureShapeWidth;
  const long long shapeHeight = overscan ? kOverscanShapeHeight : kPictureShapeHeight;
  PixelRect rect;
  if (areaWidth * shapeHeight >= areaHeight * shapeWidth) {
    rect.height = areaHeight;
    rect.width = static_cast<int>(areaHeight * shapeWidth / shapeHeight);
  } else {
    rect.width = areaWidth;
    rect.height = static_cast<int>(areaWidth * shapeHeight / shapeWidth);
  }
  rect.x = (areaWidth - rect.width) / 2;
  rect.y = (areaHeight - rect.height) / 2;
  return rect;
}

std::array<PixelRect, 4> BarsAroundBox(int areaWidth, int areaHeight, PixelRect box) {
  const int right = box.x + box.width;
  const int bottom = box.y + box.height;
  return {PixelRect{0, 0, areaWidth, box.y}, PixelRect{0, bottom, areaWidth, areaHeight - bottom},
          PixelRect{0, box.y, box.x, box.height}, PixelRect{right, box.y, areaWidth - right, box.height}};
}

PixelRect TextureForBox(int boxWidth, int boxHeight) {
  const int largest = std::max(boxWidth, boxHeight);
  if (largest <= kLargestTextureSide) return {0, 0, boxWidth, boxHeight};
  const auto shrunk = [largest](int side) {
    return std::max(1, static_cast<int>(static_cast<long long>(side) * kLargestTextureSide / largest));
  };
  return {0, 0, shrunk(boxWidth), shrunk(boxHeight)};
}

PixelRect FirstWindowSize(int usableWidth, int usableHeight) {
  const int roomHeight = usableHeight - kFrameAllowance;
  if (usableWidth <= 0 || usableHeight <= 0) return {0, 0, kSmallestWindowWidth, kSmallestWindowHeight};
  const int times = std::min(usableWidth / kSmallestWindowWidth, roomHeight / kSmallestWindowHeight);
  if (times >= 1) return {0, 0, times * kSmallestWindowWidth, times * kSmallestWindowHeight};
  // A screen too small for 640 x 480: the largest 4:3 window that fits it.
  const PixelRect fit = FitPictureToWindow(usableWidth, std::max(roomHeight, kPictureShapeHeight));
  return {0, 0, std::max(fit.width, kPictureShapeWidth), std::max(fit.height, kPictureShapeHeight)};
}

}  // namespace platform
