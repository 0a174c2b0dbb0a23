#include "platform/picture_fit.h"

#include <algorithm>

namespace platform {
namespace {

// Title bar and borders that the window manager adds around the window.
constexpr int kFrameAllowance = 48;

}  // namespace

PixelRect FitPicture(int areaWidth, int areaHeight) {
  PixelRect rect;
  if (areaWidth * kShapeHeight >= areaHeight * kShapeWidth) {
    rect.height = areaHeight;
    rect.width = areaHeight * kShapeWidth / kShapeHeight;
  } else {
    rect.width = areaWidth;
    rect.height = areaWidth * kShapeHeight / kShapeWidth;
  }
  rect.x = (areaWidth - rect.width) / 2;
  rect.y = (areaHeight - rect.height) / 2;
  return rect;
}

int PicturePixelAt(int outputPixel, int outputSize, int pictureSize) {
  // The centre of output pixel i lies at (i + 1/2) * pictureSize / outputSize.
  return static_cast<int>((2LL * outputPixel + 1) * pictureSize / (2LL * outputSize));
}

PixelRect FirstWindowSize(int usableWidth, int usableHeight) {
  const int times = std::max(1, std::min(usableWidth / kSmallestWindowWidth,
                                         (usableHeight - kFrameAllowance) / kSmallestWindowHeight));
  return {0, 0, times * kSmallestWindowWidth, times * kSmallestWindowHeight};
}

}  // namespace platform
