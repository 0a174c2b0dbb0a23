#pragma once
// The text of the page being drawn, for the page's readers: each character
// the viewer reads takes the next column, and after a carriage return or in
// the last column the next one starts a line, as the viewer lays a page out.
// The characters the picture shows, in Unicode; a control code that moves
// the cursor draws nothing and is a blank.

#include <array>
#include <cstdint>
#include <string>

#include "platform/video_modes.h"

namespace platform {

inline constexpr int kPageColumns = 80;
inline constexpr int kPageRows = 23;

class PageText {
 public:
  // A new page, in a picture with or without the pixels beyond it: without
  // them, a line's last two columns lie beyond the picture.
  void Clear(bool overscan);
  void Take(uint8_t character);
  // The page's lines in UTF-8, one line feed between two, blanks at their
  // ends and empty lines after the last one dropped.
  std::string Utf8() const;

 private:
  std::array<uint8_t, kPageColumns * kPageRows> cells_{};
  int column_ = 0;  // the columns taken on the line
  int row_ = 0;
  int columnsShown_ = kPageColumns;
};

}  // namespace platform
