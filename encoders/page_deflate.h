#pragma once
// A zlib stream of 4-bit palette scanlines for a picture of the background
// (index 0) and at most one ink colour, as every page of the viewer is:
// glyphs on a grid of 8-pixel cells (four bytes) whose lines repeat. Each
// row's cells are compared, sixteen bytes at a time, with background, the
// line above and the line a glyph row (14 lines) above; a run of three or
// more cells of one kind is sent as a match (background as a match at
// distance 1), and any other cell as its four literals in one code. The
// codes are fixed, chosen for such pictures, so that the stream is written
// in one pass with no search. bench/README.md has the figures.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "encoders/png_chunks.h"

namespace encoders {

// Keeps its buffers from picture to picture; use one per thread.
class PageDeflater {
 public:
  PageDeflater();
  ~PageDeflater();
  PageDeflater(const PageDeflater&) = delete;
  PageDeflater& operator=(const PageDeflater&) = delete;

  // Appends the zlib stream of scanlines: height lines of rowBytes each (the
  // filter byte 0, then the row's pixels, two a byte), with cells as
  // ToNibbleScanlines found them. Appends nothing and returns false when
  // the picture has more than one ink.
  bool Deflate(std::span<const uint8_t> scanlines, int rowBytes, int height, const InkCells& cells,
               std::vector<uint8_t>& out);

 private:
  struct Codes;
  class RowWriter;

  std::unique_ptr<Codes> codes_;  // for the last picture's ink and row length
  // Of the row being sent, a bit for each cell: background, the same as the
  // line above, the same as the glyph row above, and cells that start a
  // run of three of one of them.
  std::vector<uint64_t> background_;
  std::vector<uint64_t> sameAbove_;
  std::vector<uint64_t> sameGlyphAbove_;
  std::vector<uint64_t> starts_;
};

}  // namespace encoders
