#pragma once
// A zlib stream of palette scanlines (a filter byte 0 before each row) for a
// picture whose pixels are the background 0 and at most one ink colour, as
// every page of the viewer is. Such a picture needs no search for matches:
// one dynamic Huffman block gives the background one bit and the ink two,
// so that eight pixels at a time are coded by one table lookup, and a run of
// background, 64 pixels and more, is a match at distance 1.

#include <cstdint>
#include <span>
#include <vector>

namespace encoders {

// Appends the zlib stream of the scanlines of pixels (width x height colour
// indices) to out. Appends nothing and returns false when the picture holds
// a second ink colour.
bool DeflateTwoColours(std::span<const uint8_t> pixels, int width, int height, std::vector<uint8_t>& out);

}  // namespace encoders
