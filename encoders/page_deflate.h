#pragma once
// A zlib stream of 4-bit palette scanlines for a picture of the background
// (index 0) and at most one ink colour, as every page of the viewer is:
// glyphs on a grid of 8-pixel cells (four bytes) whose lines repeat. Each
// row's cells are compared, by their masks of ink sixteen at a time, with
// background, the line above and the line a glyph row (14 lines) above; a
// run of three or more cells of one kind is sent as a match (background as
// a match at distance 1). Beforehand the picture's bands of 14 lines are
// matched column by column against the earlier bands within the window,
// each column looked up by the columns of the shortest match from it; any
// other cell that such a match covers starts a match of the same cells in
// its own row where four or more of them are the same, which reaches back
// over the cells before it that are the same too, and is sent as its four
// literals otherwise. The parse is counted, and the codes are made for the
// picture from the counts. bench/README.md has the figures.

#include <cstddef>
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
  // Bands of 14 rows, a glyph row's height, whose columns of cells are
  // matched against earlier ones as wholes: text repeats its words, and a
  // word's cells repeat with it on every line of its glyph row.
  static constexpr std::size_t kBandRows = 14;
  static constexpr std::size_t kShortestBandMatch = 4;  // columns
  static constexpr int kEarlierBits = 12;  // 2^kEarlierBits slots for the columns looked up
  static constexpr uint16_t kNoSlot = 1 << kEarlierBits;  // of a column that starts no match

  // A run of a band's columns the same as earlier ones: from cell on, the
  // columns rows up and cellsBack to the left (to the right, below 0).
  struct BandMatch {
    uint32_t cell = 0;
    uint32_t cells = 0;
    uint32_t rows = 0;
    int32_t cellsBack = 0;
  };
  void MatchBands(std::size_t rowBytes, std::size_t height, const InkCells& cells);

  // The parse of the picture: a word for each byte, cell or match.
  std::vector<uint32_t> tokens_;
  std::unique_ptr<SymbolCounts> counts_;
  std::vector<uint32_t> signatures_;  // of each band's columns
  std::vector<uint32_t> blankPairs_;  // of each band's columns, the first blank pair from it on
  std::vector<uint16_t> slots_;  // of each band's columns, where earlier_ holds those seen like it
  // The last column seen with the signatures of each slot's two columns,
  // as its band and column, plus 1 (0: none), and for each column the one
  // seen before it in its slot; made anew for each picture.
  std::vector<uint32_t> earlier_;
  std::vector<uint32_t> chain_;
  std::vector<BandMatch> bandMatches_;  // band after band
  std::vector<std::size_t> bandStarts_;  // each band's first match, and the end
  // Of the band being parsed, a bit for each cell that one of its matches
  // covers, and the match that covers it.
  std::vector<uint64_t> covered_;
  std::vector<uint32_t> coveringMatch_;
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
