#include "platform/web/page_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "platform/cp437.h"
#include "platform/font.h"

namespace platform {
namespace {

constexpr uint8_t kBlank = ' ';
constexpr uint8_t kCarriageReturn = 13;

// The codes the PC's screen output acts on instead of drawing a glyph.
bool DrawsNothing(uint8_t character) {
  return character == 0 || character == 7 || character == 8 || character == 10 || character == kCarriageReturn;
}

}  // namespace

void PageText::Clear(bool overscan) {
  cells_.fill(kBlank);
  column_ = 0;
  row_ = 0;
  // The viewer's first column lies two cells into the picture.
  columnsShown_ = std::min((overscan ? kOverscanWidth : kScreenWidth) / kCellWidth - 2, kPageColumns);
}

void PageText::Take(uint8_t character) {
  if (column_ == kPageColumns) {
    column_ = 0;
    ++row_;
  }
  if (row_ >= kPageRows) return;
  cells_[row_ * kPageColumns + column_] = DrawsNothing(character) ? kBlank : character;
  ++column_;
  if (character == kCarriageReturn) column_ = kPageColumns;
}

// Composed in a buffer that holds any page, where nothing on the way can
// throw: the web page's module then encodes each character with a plain
// call, not through the wrapper that a call able to throw past a string
// needs there, which crosses into JavaScript and back.
std::string PageText::Utf8() const {
  std::array<char, kPageRows * (kPageColumns * kMostUtf8Bytes + 1)> text;
  std::size_t size = 0;
  std::size_t kept = 0;
  for (int row = 0; row < kPageRows; ++row) {
    if (row > 0) text[size++] = '\n';
    const std::size_t lineStart = size;
    std::size_t lineEnd = size;  // after the line's last character but a blank
    for (int column = 0; column < columnsShown_; ++column) {
      const uint8_t character = cells_[row * kPageColumns + column];
      if (character == kBlank) {
        text[size++] = ' ';
        continue;
      }
      size += EncodeUtf8(Cp437ToUnicode(character), &text[size]);
      lineEnd = size;
    }
    size = lineEnd;
    if (lineEnd > lineStart) kept = size;
  }
  return std::string(text.data(), kept);
}

}  // namespace platform
