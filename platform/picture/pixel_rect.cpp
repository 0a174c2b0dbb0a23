#include "platform/picture/pixel_rect.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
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

namespace {

static_assert(std::endian::native == std::endian::little, "a word's first pixel is its lowest byte");

// The first x from 0 on, before limit, where the lines differ; limit where
// they do not. Eight pixels are compared at a time.
int FirstDifference(const uint8_t* a, const uint8_t* b, int limit) {
  int x = 0;
  for (; x + 8 <= limit; x += 8) {
    uint64_t wordA;
    uint64_t wordB;
    std::memcpy(&wordA, a + x, sizeof wordA);
    std::memcpy(&wordB, b + x, sizeof wordB);
    if (wordA != wordB) return x + std::countr_zero(wordA ^ wordB) / 8;
  }
  while (x < limit && a[x] == b[x]) ++x;
  return x;
}

// One past the last x from width down, after limit, where the lines
// differ; limit where they do not.
int LastDifference(const uint8_t* a, const uint8_t* b, int width, int limit) {
  int x = width;
  for (; x - 8 >= limit; x -= 8) {
    uint64_t wordA;
    uint64_t wordB;
    std::memcpy(&wordA, a + x - 8, sizeof wordA);
    std::memcpy(&wordB, b + x - 8, sizeof wordB);
    if (wordA != wordB) return x - std::countl_zero(wordA ^ wordB) / 8;
  }
  while (x > limit && a[x - 1] == b[x - 1]) --x;
  return x;
}

}  // namespace

bool SamePixels(const uint8_t* a, const uint8_t* b, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t wordA;
    uint64_t wordB;
    std::memcpy(&wordA, a + i, sizeof wordA);
    std::memcpy(&wordB, b + i, sizeof wordB);
    if (wordA != wordB) return false;
  }
  for (; i < count; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The lines are compared eight pixels at a time: the web page's module
// takes memcmp from a C library that compares a byte at a time, and a
// display looks for the change at every frame.
PixelRect ChangedRect(const uint8_t* before, const uint8_t* after, int width, int height) {
  const auto line = [width](const uint8_t* picture, int y) { return picture + static_cast<std::size_t>(y) * width; };
  const auto lineChanged = [&](int y) { return !SamePixels(line(before, y), line(after, y), std::size_t(width)); };
  int top = 0;
  while (top < height && !lineChanged(top)) ++top;
  if (top == height) return {};
  int bottom = height;
  while (!lineChanged(bottom - 1)) --bottom;
  int left = width;
  int right = 0;
  for (int y = top; y < bottom; ++y) {
    left = FirstDifference(line(before, y), line(after, y), left);
    right = LastDifference(line(before, y), line(after, y), width, right);
  }
  return {left, top, right - left, bottom - top};
}

}  // namespace platform
