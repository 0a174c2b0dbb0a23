#pragma once
// The picture as bytes for a terminal, made by chafa: kitty graphics, iTerm2
// images, sixel, or Unicode block and braille symbols in the terminal's
// colours.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/picture/sharp_scale.h"
#include "platform/terminal/cell_fit.h"
#include "platform/terminal/dot_symbols.h"
#include "platform/terminal/terminal_capabilities.h"

namespace platform {

// chafa's choice of symbol for each dot pattern in a style whose blocks and
// braille are looked up (see dot_symbols.h). Finding them takes chafa a few
// milliseconds.
DotSymbols ChafaDotSymbols(const SymbolStyle& style);

class ChafaPictureEncoder {
 public:
  ChafaPictureEncoder(TerminalPicture mode, char** environment);
  ~ChafaPictureEncoder();
  ChafaPictureEncoder(const ChafaPictureEncoder&) = delete;
  ChafaPictureEncoder& operator=(const ChafaPictureEncoder&) = delete;

  TerminalPicture Mode() const { return mode_; }
  // How a picture in pixels is scaled to the pixels it takes (sharp from
  // twice the size, unless told otherwise).
  void SetScaleFilter(ScaleFilter filter) { filter_ = filter; }
  // The symbols a picture in symbols is drawn with.
  void SetSymbolStyle(SymbolStyle style);
  // The dot symbols of a style, found beforehand so that the first picture
  // need not wait for them; kept only while the style is the encoder's.
  void GiveDotSymbols(const SymbolStyle& style, const DotSymbols& symbols);

  // Where tmux's pane lies on the outer screen, for pictures passed
  // through tmux.
  void SetTmuxPaneOffset(int top, int left) {
    paneTop_ = top;
    paneLeft_ = left;
  }

  // The bytes that draw a picture of colour indices (width x height), in the
  // palette's colours, into an area of the terminal whose cells are cellWidth x cellHeight pixels.
  // With screenHoldsLast the terminal still shows what the last call sent:
  // the picture is then drawn again only in the cell rows that change (in
  // pixels, in bands of them), and not at all when none does.
  std::string Encode(const uint8_t* indices, int width, int height, const Palette& palette, PictureArea area,
                     int cellWidth, int cellHeight, bool screenHoldsLast = false);

  // What takes the pictures away again where the terminal keeps them apart
  // from its text (kitty); empty elsewhere.
  std::string RemovePictures() const;

 private:
  PictureArea ChangedBand(const std::vector<uint8_t>& cells, std::size_t cellRowBytes, PictureArea area,
                          bool screenHoldsLast);

  std::string EncodePixels(std::vector<uint8_t> rgba, int pixelWidth, int pixelHeight, PictureArea area,
                           int cellHeight, bool screenHoldsLast);

  struct Chafa;
  TerminalPicture mode_;
  ScaleFilter filter_ = ScaleFilter::kSharpFromTwice;
  SymbolStyle style_;
  std::unique_ptr<DotSymbols> dotSymbols_;  // found when first needed, or given
  int paneTop_ = 0;
  int paneLeft_ = 0;
  std::unique_ptr<Chafa> chafa_;
};

}  // namespace platform
