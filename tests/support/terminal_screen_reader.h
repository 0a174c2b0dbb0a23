#pragma once
// Reads what a terminal was sent, or what tmux captured of a pane, back into
// a grid of cells with their characters and colours, so that tests can say
// what a person would see there.

#include <cstdint>
#include <string_view>
#include <vector>

namespace wello_test {

struct Colour {
  uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};

struct ScreenCell {
  char32_t character = U' ';
  Colour foreground;
  Colour background;
  bool foregroundSet = false;  // false: the terminal's default
  bool backgroundSet = false;
  bool inverse = false;

  // The colour the symbol's strokes show in, and the colour of the rest.
  bool StrokeIs(bool (*test)(Colour)) const;
  bool FieldIs(bool (*test)(Colour)) const;
};

// Light green as a terminal shows the PC's colour 10, in 24-bit, 256 or 16
// colours.
bool LightGreen(Colour colour);
bool Black(Colour colour);

// A block element (U+2580-259F) or a braille pattern (U+2800-28FF).
bool IsBlock(char32_t character);
bool IsBraille(char32_t character);

class TerminalScreenReader {
 public:
  TerminalScreenReader(int columns, int rows);

  // Cursor positioning (CSI row;column H), colours and inverse (CSI ... m),
  // carriage return, line feed and UTF-8 characters; the rest is skipped.
  void Read(std::string_view bytes);

  const ScreenCell& At(int column, int row) const { return cells_[row * columns_ + column]; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

 private:
  void Select(std::string_view parameters);

  int columns_;
  int rows_;
  std::vector<ScreenCell> cells_;
  int column_ = 0;
  int row_ = 0;
  ScreenCell pen_;
};

}  // namespace wello_test
