#pragma once
// Where the 640 x 350 picture goes in a terminal's grid of character cells,
// and the picture scaled to the pixels it gets there.

#include <cstdint>
#include <vector>

namespace platform {

struct PictureArea {
  int column = 1;  // top-left cell, counted from 1 as the terminal counts
  int row = 1;
  int columns = 0;  // size in cells
  int rows = 0;
  friend bool operator==(const PictureArea&, const PictureArea&) = default;
};

// However large a terminal says it is, the picture gets no more cells than
// the whole grid has pixels (finer symbols show nothing more of it), and in
// pixels no more than a 5K screen shows it at full height: six pixels for
// each of the 640 x 480 it filled on a PC monitor. A cell is no larger than
// a large font on an 8K screen.
inline constexpr int kMostPictureColumns = 656;
inline constexpr int kMostPictureRows = 351;
inline constexpr int kMostPictureWidth = 3840;
inline constexpr int kMostPictureHeight = 2880;
inline constexpr int kMostCellSide = 256;

struct CellSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const CellSize&, const CellSize&) = default;
};

// A cell size as a terminal tells it, brought within kMostCellSide with its
// shape kept, and at least a pixel each way.
CellSize SaneCellSize(int width, int height);

// The largest area of whole cells in the 4:3 shape (to the nearest cell;
// with overscan, the whole grid's shape) that fits a terminal of columns x
// rows cells, each cellWidth x cellHeight pixels (a sane size), within the
// limits above, centred.
PictureArea FitPictureToCells(int columns, int rows, int cellWidth, int cellHeight, bool overscan = false);

// Scales a picture of colour indices to width x height. Growing repeats
// pixels, so edges stay sharp; shrinking keeps ink: a pixel that covers
// several takes the colour of one that is not background (the ink of the
// leftmost of its columns that has any, from the first of its lines with ink
// there), so strokes one pixel thin do not fade away.
std::vector<uint8_t> ScalePicture(const uint8_t* indices, int sourceWidth, int sourceHeight, int width,
                                  int height);


}  // namespace platform
