#include "platform/web/page_text.h"

#include <algorithm>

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

std::string PageText::Utf8() const {
  std::string text;
  std::size_t kept = 0;
  for (int row = 0; row < kPageRows; ++row) {
    std::string line;
    for (int column = 0; column < columnsShown_; ++column) {
      const uint8_t character = cells_[row * kPageColumns + column];
      AppendUtf8(line, character == kBlank ? U' ' : Cp437ToUnicode(character));
    }
    line.erase(line.find_last_not_of(' ') + 1);
    if (row > 0) text += '\n';
    text += line;
    if (!line.empty()) kept = text.size();
  }
  text.resize(kept);
  return text;
}

}  // namespace platform
