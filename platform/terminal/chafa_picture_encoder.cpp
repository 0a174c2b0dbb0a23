#include "platform/terminal/chafa_picture_encoder.h"

#include <chafa.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>
#include <string_view>
#include <vector>

#include "platform/palette.h"
#include "platform/picture/sharp_scale.h"
#include "platform/picture/shown_picture.h"
#include "platform/terminal/dot_symbols.h"
#include "platform/terminal/tmux_passthrough.h"

namespace platform {
namespace {

constexpr int kSymbolCellPixels = 8;  // chafa matches symbols to 8 x 8 pixels of a cell
constexpr int kBrailleColumns = kDotColumns;
constexpr int kBrailleRows = kDotRows;
constexpr int kSextantRows = 3;
constexpr int kSixelBand = 6;
constexpr char kKittyDeleteAll[] = "\x1b_Ga=d,d=A\x1b\\";
// kitty keeps pictures apart from the text, so a part sent again must take
// the place of the part it updates: the picture goes as strips of whole
// cell rows at least this high, each an image of its own number.
constexpr int kKittyStripPixels = 64;
constexpr int kKittyFirstImage = 1;

std::string CursorTo(int row, int column) {
  char position[32];
  std::snprintf(position, sizeof position, "\x1b[%d;%dH", row, column);
  return position;
}

ChafaTermInfo* Detect(char** environment) {
  return chafa_term_db_detect(chafa_term_db_get_default(), environment);
}

// Adds the sequences of a terminal that has them, for what the database did
// not know this one can do.
void Supplement(ChafaTermInfo* info, ChafaTermSeq needed, const char* variableWithIt) {
  if (chafa_term_info_have_seq(info, needed)) return;
  char variable[64];
  std::snprintf(variable, sizeof variable, "%s", variableWithIt);
  char* environment[] = {variable, nullptr};
  ChafaTermInfo* source = Detect(environment);
  chafa_term_info_supplement(info, source);
  chafa_term_info_unref(source);
}

// A canvas of columns x rows cells that draws as the encoder is set to.
ChafaCanvas* NewCanvas(TerminalPicture mode, ChafaSymbolMap* symbolMap, double workFactor, int columns, int rows,
                       int cellWidth, int cellHeight) {
  const bool symbols = mode.protocol == PictureProtocol::kSymbols;
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, columns, rows);
  chafa_canvas_config_set_cell_geometry(config, cellWidth, cellHeight);
  switch (mode.protocol) {
    case PictureProtocol::kSymbols: chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS); break;
    case PictureProtocol::kSixel: chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS); break;
    case PictureProtocol::kKitty: chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_KITTY); break;
    case PictureProtocol::kIterm2: chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_ITERM2); break;
  }
  ChafaCanvasMode canvasMode = CHAFA_CANVAS_MODE_TRUECOLOR;
  if (symbols && mode.colours == PictureColours::kSixteen) canvasMode = CHAFA_CANVAS_MODE_INDEXED_16;
  // 240 leaves out the 16 colours that terminal themes change.
  if (symbols && mode.colours == PictureColours::kIndexed256) canvasMode = CHAFA_CANVAS_MODE_INDEXED_240;
  chafa_canvas_config_set_canvas_mode(config, canvasMode);
  chafa_canvas_config_set_symbol_map(config, symbolMap);
  chafa_canvas_config_set_work_factor(config, static_cast<float>(workFactor));
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
  chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
  chafa_canvas_config_set_bg_color(config, 0x000000);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_config_unref(config);
  return canvas;
}

// The symbols of a style's classes.
ChafaSymbolMap* NewSymbolMap(const SymbolStyle& style) {
  unsigned tags = CHAFA_SYMBOL_TAG_SPACE;
  if (style.classes & kSymbolBlocks) tags |= CHAFA_SYMBOL_TAG_BLOCK;
  if (style.classes & kSymbolBraille) tags |= CHAFA_SYMBOL_TAG_BRAILLE;
  if (style.classes & kSymbolSextants) tags |= CHAFA_SYMBOL_TAG_SEXTANT;
  if (style.classes & kSymbolLegacy) tags |= CHAFA_SYMBOL_TAG_LEGACY;
  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(tags));
  // An empty cell is a space, not the blank braille pattern.
  chafa_symbol_map_remove_by_range(symbols, 0x2800, 0x2800);
  return symbols;
}

}  // namespace

struct ChafaPictureEncoder::Chafa {
  ChafaTermInfo* info = nullptr;
  // Made with the first canvas: a picture whose symbols are looked up never
  // starts chafa, which takes a millisecond or more to set itself up.
  ChafaSymbolMap* symbols = nullptr;
  ChafaCanvas* canvas = nullptr;
  std::map<int, ChafaCanvas*> bands;  // canvases of the whole width, by their rows
  PictureArea area;
  int cellWidth = 0;
  int cellHeight = 0;

  // What the terminal was last sent in symbols, cell row after cell row of
  // shownCellRowBytes each: the dots, or the pixels handed to chafa.
  std::vector<uint8_t> shownCells;
  std::size_t shownCellRowBytes = 0;
  PictureArea shownArea;

  // A canvas of the area's width and rows cells: the whole one, or one kept
  // for the next band of as many rows.
  ChafaCanvas* Band(TerminalPicture mode, const SymbolStyle& style, int rows) {
    if (rows == area.rows) return canvas;
    ChafaCanvas*& band = bands[rows];
    if (!band) band = NewCanvas(mode, Symbols(style), style.workFactor, area.columns, rows, cellWidth, cellHeight);
    return band;
  }

  ChafaSymbolMap* Symbols(const SymbolStyle& style) {
    if (!symbols) symbols = NewSymbolMap(style);
    return symbols;
  }

  void DropCanvases() {
    if (canvas) chafa_canvas_unref(canvas);
    canvas = nullptr;
    for (const auto& [rows, band] : bands) chafa_canvas_unref(band);
    bands.clear();
  }

  ~Chafa() {
    DropCanvases();
    if (symbols) chafa_symbol_map_unref(symbols);
    if (info) chafa_term_info_unref(info);
  }
};

ChafaPictureEncoder::ChafaPictureEncoder(TerminalPicture mode, char** environment)
    : mode_(mode), chafa_(std::make_unique<Chafa>()) {
  chafa_->info = Detect(environment);
  switch (mode.protocol) {
    case PictureProtocol::kSixel:
      Supplement(chafa_->info, CHAFA_TERM_SEQ_BEGIN_SIXELS, "TERM=mlterm");
      break;
    case PictureProtocol::kKitty:
      Supplement(chafa_->info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1, "TERM=xterm-kitty");
      break;
    case PictureProtocol::kIterm2:
      Supplement(chafa_->info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE, "TERM_PROGRAM=iTerm.app");
      break;
    case PictureProtocol::kSymbols:
      Supplement(chafa_->info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16, "TERM=xterm-256color");
      if (mode.colours != PictureColours::kSixteen) {
        Supplement(chafa_->info, mode.colours == PictureColours::kDirect ? CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT
                                                                          : CHAFA_TERM_SEQ_SET_COLOR_FGBG_256,
                   "TERM=xterm-256color");
      }
      break;
  }
}

ChafaPictureEncoder::~ChafaPictureEncoder() = default;

void ChafaPictureEncoder::SetSymbolStyle(SymbolStyle style) {
  if (style == style_) return;
  style_ = style;
  if (chafa_->symbols) chafa_symbol_map_unref(chafa_->symbols);
  chafa_->symbols = nullptr;
  chafa_->DropCanvases();
  chafa_->shownCells.clear();
  dotSymbols_.reset();
}

std::string ChafaPictureEncoder::RemovePictures() const {
  if (mode_.protocol != PictureProtocol::kKitty) return "";
  return mode_.throughTmux ? WrapForTmux(kKittyDeleteAll) : kKittyDeleteAll;
}

// One canvas of 16 x 16 cells, cell n holding dot pattern n in light green
// on black, drawn as the pictures are; what chafa made of each cell is read
// back. The symbols are shapes, whatever the ink: they are found in the
// BIOS's light green, so that those made beforehand hold for every ink.
DotSymbols ChafaDotSymbols(const SymbolStyle& style) {
  constexpr int kSide = 16;
  constexpr uint8_t kInk = 10;
  const int dotSide = kSide * kDotColumns;
  const int dotHeight = kSide * kDotRows;
  std::vector<uint8_t> dots(static_cast<std::size_t>(dotSide) * dotHeight);
  for (int pattern = 0; pattern < 256; ++pattern) {
    const int column = pattern % kSide, row = pattern / kSide;
    for (int y = 0; y < kDotRows; ++y) {
      for (int x = 0; x < kDotColumns; ++x) {
        if (pattern & kDotBit[y][x]) dots[(row * kDotRows + y) * dotSide + column * kDotColumns + x] = kInk;
      }
    }
  }
  const int pixels = kSide * kSymbolCellPixels;
  const std::vector<uint8_t> rgba =
      PaletteToRgba(ScalePicture(dots.data(), dotSide, dotHeight, pixels, pixels), PcPalette());
  // The cell size in pixels matters only to the pixel modes.
  ChafaSymbolMap* symbolMap = NewSymbolMap(style);
  ChafaCanvas* canvas = NewCanvas(TerminalPicture{PictureProtocol::kSymbols, PictureColours::kDirect}, symbolMap,
                                  style.workFactor, kSide, kSide, kSymbolCellPixels, kSymbolCellPixels);
  // So few cells are done sooner by this thread alone than by starting others.
  const gint threads = chafa_get_n_threads();
  chafa_set_n_threads(1);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), pixels, pixels, pixels * 4);
  chafa_set_n_threads(threads);
  DotSymbols symbols;
  for (int pattern = 0; pattern < 256; ++pattern) {
    const int column = pattern % kSide, row = pattern / kSide;
    gint foreground = 0, background = 0;
    chafa_canvas_get_colors_at(canvas, column, row, &foreground, &background);
    symbols[pattern].symbol = chafa_canvas_get_char_at(canvas, column, row);
    // The ink as the cell's background: its green is the brighter.
    symbols[pattern].inverted = ((background >> 8) & 0xFF) > ((foreground >> 8) & 0xFF);
  }
  chafa_canvas_unref(canvas);
  chafa_symbol_map_unref(symbolMap);
  return symbols;
}

void ChafaPictureEncoder::GiveDotSymbols(const SymbolStyle& style, const DotSymbols& symbols) {
  if (style == style_) dotSymbols_ = std::make_unique<DotSymbols>(symbols);
}

// The cell rows of area that differ from what the terminal shows, as an
// area of their own: all of it unless the terminal shows the last picture
// sent in the same area and form, none when nothing differs. cells is that
// picture's input, cell row after cell row of cellRowBytes each.
PictureArea ChafaPictureEncoder::ChangedBand(const std::vector<uint8_t>& cells, std::size_t cellRowBytes,
                                             PictureArea area, bool screenHoldsLast) {
  Chafa& chafa = *chafa_;
  PictureArea band = area;
  if (screenHoldsLast && chafa.shownArea == area && chafa.shownCellRowBytes == cellRowBytes &&
      chafa.shownCells.size() == cells.size()) {
    const PixelRect changed =
        ChangedRect(chafa.shownCells.data(), cells.data(), static_cast<int>(cellRowBytes), area.rows);
    band.row = area.row + changed.y;
    band.rows = changed.height;
  }
  chafa.shownCells = cells;
  chafa.shownCellRowBytes = cellRowBytes;
  chafa.shownArea = area;
  return band;
}

std::string ChafaPictureEncoder::Encode(const uint8_t* indices, int width, int height, const Palette& palette,
                                        PictureArea area, int cellWidth, int cellHeight, bool screenHoldsLast) {
  Chafa& chafa = *chafa_;
  const bool symbols = mode_.protocol == PictureProtocol::kSymbols;
  // Blocks and braille for a picture of one ink colour a cell: chafa's
  // choice for each dot pattern, looked up, in a fraction of its time.
  if (symbols && style_.classes == (kSymbolBlocks | kSymbolBraille) && !style_.search) {
    if (!dotSymbols_) dotSymbols_ = std::make_unique<DotSymbols>(ChafaDotSymbols(style_));
    const std::vector<uint8_t> dots =
        ScalePicture(indices, width, height, area.columns * kDotColumns, area.rows * kDotRows);
    const std::size_t cellRowBytes = static_cast<std::size_t>(area.columns) * kDotColumns * kDotRows;
    const PictureArea band = ChangedBand(dots, cellRowBytes, area, screenHoldsLast);
    if (band.rows == 0) return "";
    // The band's dots, copied out where they are not all of them.
    std::vector<uint8_t> bandDots;
    if (band.rows != area.rows) {
      const auto first = dots.begin() + static_cast<std::ptrdiff_t>((band.row - area.row) * cellRowBytes);
      bandDots.assign(first, first + static_cast<std::ptrdiff_t>(band.rows * cellRowBytes));
    }
    if (std::optional<std::string> bytes = DrawDotSymbols(band.rows != area.rows ? bandDots : dots, band,
                                                          *dotSymbols_, palette, mode_.colours)) {
      return std::move(*bytes);
    }
    chafa.shownCells.clear();  // chafa draws it instead, all of it
  }
  if (!chafa.canvas || chafa.area != area || chafa.cellWidth != cellWidth || chafa.cellHeight != cellHeight) {
    chafa.DropCanvases();
    chafa.canvas =
        NewCanvas(mode_, chafa.Symbols(style_), style_.workFactor, area.columns, area.rows, cellWidth, cellHeight);
    chafa.area = area;
    chafa.cellWidth = cellWidth;
    chafa.cellHeight = cellHeight;
  }

  // The picture goes in at the size chafa draws it, so that chafa scales
  // nothing (a sixel picture is a whole number of six-pixel bands high).
  // For symbols it is first brought down to the dots of the finest pattern
  // drawn, braille's 2 x 4 or the sextants' 2 x 3, so that every cell has a
  // symbol that matches it exactly, in the picture's own colours; blocks
  // and the rest take the picture as it is. A larger picture in pixels is
  // scaled sharply: pure pixels, blended only where two meet.
  const int pixelWidth = area.columns * (symbols ? kSymbolCellPixels : cellWidth);
  int pixelHeight = area.rows * (symbols ? kSymbolCellPixels : cellHeight);
  if (mode_.protocol == PictureProtocol::kSixel && pixelHeight >= kSixelBand) {
    pixelHeight -= pixelHeight % kSixelBand;
  }
  std::vector<uint8_t> rgba;
  if (symbols) {
    const int dotRows = (style_.classes & kSymbolBraille) ? kBrailleRows
                        : (style_.classes & kSymbolSextants) ? kSextantRows
                                                             : 0;
    if (dotRows == 0) {
      rgba = PaletteToRgba(ScalePicture(indices, width, height, pixelWidth, pixelHeight), palette);
    } else {
      const int dotWidth = area.columns * kBrailleColumns;
      const int dotHeight = area.rows * dotRows;
      const std::vector<uint8_t> dots = ScalePicture(indices, width, height, dotWidth, dotHeight);
      rgba = PaletteToRgba(ScalePicture(dots.data(), dotWidth, dotHeight, pixelWidth, pixelHeight), palette);
    }
  } else if (pixelWidth < width || pixelHeight < height) {
    // Smaller than the picture: pixels that keep their ink, not averages.
    rgba = PaletteToRgba(ScalePicture(indices, width, height, pixelWidth, pixelHeight), palette);
  } else {
    rgba = ScalePictureToRgba({indices, width, height}, palette, filter_, pixelWidth, pixelHeight);
  }
  if (!symbols) return EncodePixels(std::move(rgba), pixelWidth, pixelHeight, area, cellHeight, screenHoldsLast);
  // In symbols only the band of cell rows that changed is drawn again, on
  // a canvas of its own size: each cell's symbol depends on its own pixels.
  ChafaCanvas* canvas = chafa.canvas;
  const std::size_t cellRowBytes = static_cast<std::size_t>(pixelWidth) * 4 * kSymbolCellPixels;
  const PictureArea band = ChangedBand(rgba, cellRowBytes, area, screenHoldsLast);
  if (band.rows == 0) return "";
  const uint8_t* bandPixels = rgba.data() + (band.row - area.row) * cellRowBytes;
  if (band.rows != area.rows) canvas = chafa.Band(mode_, style_, band.rows);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, bandPixels, pixelWidth,
                               band.rows * kSymbolCellPixels, pixelWidth * 4);
  GString* printed = chafa_canvas_print(canvas, chafa.info);
  const std::string_view text(printed->str, printed->len);
  std::string bytes;
  bytes.reserve(text.size() + 16 * static_cast<std::size_t>(band.rows) + 32);
  // Row by row, each placed with the cursor: the area need not start in the
  // first column.
  std::size_t start = 0;
  for (int row = 0; row < band.rows && start <= text.size(); ++row) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string_view::npos) stop = text.size();
    bytes += CursorTo(band.row + row, band.column);
    bytes.append(text.substr(start, stop - start));
    start = stop + 1;
  }
  bytes += "\x1b[0m";
  g_string_free(printed, TRUE);
  return bytes;
}

// The cell rows of a picture in pixels that differ from what the terminal
// shows are sent again, as the symbols are: all of them unless it shows the
// last picture sent in the same place and size. A sixel picture starts at
// a cell's top and is a whole number of six-pixel bands high, so its band
// reaches on into the rows below, or starts higher where it meets the
// picture's foot.
std::string ChafaPictureEncoder::EncodePixels(std::vector<uint8_t> rgba, int pixelWidth, int pixelHeight,
                                              PictureArea area, int cellHeight, bool screenHoldsLast) {
  Chafa& chafa = *chafa_;
  const std::size_t lineBytes = static_cast<std::size_t>(pixelWidth) * 4;
  const bool kitty = mode_.protocol == PictureProtocol::kKitty;
  const bool sixel = mode_.protocol == PictureProtocol::kSixel;
  const int lastRow = (pixelHeight - 1) / cellHeight;  // the lowest cell row with pixels
  const bool whole = !(screenHoldsLast && chafa.shownArea == area && chafa.shownCellRowBytes == lineBytes &&
                       chafa.shownCells.size() == rgba.size());
  int firstRow = 0;
  int endRow = lastRow + 1;
  if (!whole) {
    const PixelRect changed =
        ChangedRect(chafa.shownCells.data(), rgba.data(), static_cast<int>(lineBytes), pixelHeight);
    if (changed.Empty()) return "";
    firstRow = changed.y / cellHeight;
    endRow = (changed.y + changed.height - 1) / cellHeight + 1;
  }
  chafa.shownCells = std::move(rgba);
  chafa.shownCellRowBytes = lineBytes;
  chafa.shownArea = area;
  const uint8_t* const pixels = chafa.shownCells.data();

  // Bands of rows [first, end), each one image.
  std::vector<std::pair<int, int>> bands;
  if (kitty) {
    const int stripRows = std::max(1, (kKittyStripPixels + cellHeight - 1) / cellHeight);
    for (int first = firstRow - firstRow % stripRows; first < endRow; first += stripRows) {
      bands.emplace_back(first, std::min(first + stripRows, area.rows));
    }
  } else if (sixel && !whole) {
    // Rows whose tops lie a whole number of bands below the picture's top:
    // a band between two of them, or down to the foot, is whole bands high.
    const int period = kSixelBand / std::gcd(cellHeight, kSixelBand);
    const int first = firstRow - firstRow % period;
    int end = std::min((endRow + period - 1) / period * period, area.rows);
    if (end * cellHeight > pixelHeight) end = area.rows;
    bands.emplace_back(first, end);
  } else {
    bands.emplace_back(firstRow, whole ? area.rows : endRow);
  }
  std::string bytes;
  std::string outer;  // for the terminal around tmux
  if (whole && kitty) outer = kKittyDeleteAll;
  for (const auto& [first, end] : bands) {
    const int top = first * cellHeight;
    const int lines = (end == area.rows ? pixelHeight : end * cellHeight) - top;
    const int row = area.row + first;
    ChafaCanvas* canvas = chafa.Band(mode_, style_, end - first);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, pixels + top * lineBytes, pixelWidth,
                                 lines, static_cast<int>(lineBytes));
    GString* printed = chafa_canvas_print(canvas, chafa.info);
    std::string text(printed->str, printed->len);
    g_string_free(printed, TRUE);
    if (kitty) {
      // Numbered, and quiet: kitty answers a numbered picture unless told
      // not to, and its answer would reach the keys.
      const std::string number = std::to_string(kKittyFirstImage + first);
      if (const std::size_t at = text.find("a=T,"); at != std::string::npos) {
        text.insert(at + 4, "i=" + number + ",q=2,");
      }
      if (!whole) outer += "\x1b_Ga=d,d=I,i=" + number + ",q=2\x1b\\";
    }
    if (mode_.throughTmux) {
      // tmux's cursor goes to the picture's place in the pane; the outer
      // terminal's, in the wrapped bytes, to the same place on its screen.
      bytes += CursorTo(row, area.column);
      outer += CursorTo(paneTop_ + row, paneLeft_ + area.column);
      outer += text;
      bytes += WrapForTmux(outer);
    } else {
      bytes += outer;
      bytes += CursorTo(row, area.column);
      bytes += text;
    }
    outer.clear();
  }
  return bytes;
}

}  // namespace platform
