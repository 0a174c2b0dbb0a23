#pragma once
// A rectangle of pixels, and the part of a picture that changed: a display
// that shows picture after picture draws again only what differs.

#include <cstddef>
#include <cstdint>

namespace platform {

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The smallest rectangle that holds both; an empty one adds nothing.
PixelRect UniteRects(PixelRect a, PixelRect b);

// The smallest rectangle that holds every pixel where two pictures of
// width x height colour indices differ; empty where they are alike.
PixelRect ChangedRect(const uint8_t* before, const uint8_t* after, int width, int height);

// Whether the count colour indices from a and from b are alike, compared
// eight at a time: a byte at a time, a whole picture takes the web page's
// module longer than drawing a character.
bool SamePixels(const uint8_t* a, const uint8_t* b, std::size_t count);

}  // namespace platform
