#include "platform/picture/pixel_rect.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace platform {

PixelRect UniteRects(PixelRect a, PixelRect b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

PixelRect ChangedRect(const uint8_t* before, const uint8_t* after, int width, int height) {
  const auto line = [width](const uint8_t* picture, int y) { return picture + static_cast<std::size_t>(y) * width; };
  const auto lineChanged = [&](int y) { return std::memcmp(line(before, y), line(after, y), width) != 0; };
  int top = 0;
  while (top < height && !lineChanged(top)) ++top;
  if (top == height) return {};
  int bottom = height;
  while (!lineChanged(bottom - 1)) --bottom;
  int left = width;
  int right = 0;
  for (int y = top; y < bottom; ++y) {
    const uint8_t* old = line(before, y);
    const uint8_t* now = line(after, y);
    int x = 0;
    while (x < left && old[x] == now[x]) ++x;
    left = std::min(left, x);
    x = width;
    while (x > right && old[x - 1] == now[x - 1]) --x;
    right = std::max(right, x);
  }
  return {left, top, right - left, bottom - top};
}

}  // namespace platform
