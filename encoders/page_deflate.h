#pragma once
// A zlib stream of 4-bit palette scanlines for a picture of the background
// (index 0) and at most one ink colour, as every page of the viewer is:
// glyphs on a grid of 8-pixel cells (four bytes) whose lines repeat. Each
// row's cells are compared, by their masks of ink sixteen at a time, with
// background, the line above and the line a glyph row (14 lines) above; a
// run of three or more cells of one kind is sent as a match (background as
// a match at distance 1). Any other cell starts a match of the cells last
// seen with the same masks, anywhere in the window, where four or more of
// them are the same, and is sent as its four literals otherwise. The parse
// is counted, and the codes are made for the picture from the counts.
// bench/README.md has the figures.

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
  struct SymbolCounts;
  struct Codes;
  class RowParser;
  // The cells looked up for matches of earlier ones: 2^kEarlierBits slots.
  static constexpr int kEarlierBits = 14;

  // The parse of the picture: a word for each byte, cell or match.
  std::vector<uint32_t> tokens_;
  std::unique_ptr<SymbolCounts> counts_;
  // The last cell seen with the masks of each slot's four cells, as its row
  // and cell, plus 1 (0: none); left from picture to picture, since every
  // match is checked against the picture's own masks.
  std::vector<uint32_t> earlier_;
  std::vector<uint32_t> chain_;
  // Of the row being parsed, a bit for each cell: background, the same as
  // the line above, the same as the glyph row above, and cells that start a
  // run of three of one of them.
  std::vector<uint64_t> background_;
  std::vector<uint64_t> sameAbove_;
  std::vector<uint64_t> sameGlyphAbove_;
  std::vector<uint64_t> starts_;
  std::vector<uint8_t> stream_;  // the zlib stream being written
};

}  // namespace encoders
