#include "tests/support/terminal_screen_reader.h"

#include <charconv>
#include <string>

namespace wello_test {
namespace {

// xterm's 16 colours.
constexpr Colour kSixteen[16] = {{0, 0, 0},       {205, 0, 0},     {0, 205, 0},     {205, 205, 0},
                                 {0, 0, 238},     {205, 0, 205},   {0, 205, 205},   {229, 229, 229},
                                 {127, 127, 127}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                 {92, 92, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

Colour Indexed(int n) {
  if (n < 16) return kSixteen[n];
  if (n < 232) {
    constexpr uint8_t kLevels[6] = {0, 95, 135, 175, 215, 255};
    n -= 16;
    return {kLevels[n / 36], kLevels[(n / 6) % 6], kLevels[n % 6]};
  }
  const auto grey = static_cast<uint8_t>(8 + 10 * (n - 232));
  return {grey, grey, grey};
}

}  // namespace

bool ScreenCell::StrokeIs(bool (*test)(Colour)) const {
  const bool set = inverse ? backgroundSet : foregroundSet;
  return set && test(inverse ? background : foreground);
}

bool ScreenCell::FieldIs(bool (*test)(Colour)) const {
  const bool set = inverse ? foregroundSet : backgroundSet;
  return set && test(inverse ? foreground : background);
}

bool LightGreen(Colour colour) { return colour.green >= 200 && colour.red <= 160 && colour.blue <= 160; }
bool Black(Colour colour) { return colour.red < 16 && colour.green < 16 && colour.blue < 16; }
bool IsBlock(char32_t character) { return character >= 0x2580 && character <= 0x259F; }
bool IsBraille(char32_t character) { return character >= 0x2800 && character <= 0x28FF; }

TerminalScreenReader::TerminalScreenReader(int columns, int rows)
    : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns) * rows) {}

void TerminalScreenReader::Select(std::string_view parameters) {
  std::vector<int> numbers;
  std::size_t start = 0;
  while (start <= parameters.size()) {
    const std::size_t stop = std::min(parameters.find(';', start), parameters.size());
    int n = 0;
    std::from_chars(parameters.data() + start, parameters.data() + stop, n);
    numbers.push_back(n);
    start = stop + 1;
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const int n = numbers[i];
    const bool extended = (n == 38 || n == 48) && i + 1 < numbers.size();
    Colour colour;
    if (extended && numbers[i + 1] == 2 && i + 4 < numbers.size()) {
      colour = {static_cast<uint8_t>(numbers[i + 2]), static_cast<uint8_t>(numbers[i + 3]),
                static_cast<uint8_t>(numbers[i + 4])};
      i += 4;
    } else if (extended && numbers[i + 1] == 5 && i + 2 < numbers.size()) {
      colour = Indexed(numbers[i + 2]);
      i += 2;
    }
    if (n == 0) {
      pen_ = ScreenCell{};
    } else if (n == 7) {
      pen_.inverse = true;
    } else if (n == 27) {
      pen_.inverse = false;
    } else if (n == 38 && extended) {
      pen_.foreground = colour, pen_.foregroundSet = true;
    } else if (n == 48 && extended) {
      pen_.background = colour, pen_.backgroundSet = true;
    } else if (n == 39) {
      pen_.foregroundSet = false;
    } else if (n == 49) {
      pen_.backgroundSet = false;
    } else if (n >= 30 && n <= 37) {
      pen_.foreground = kSixteen[n - 30], pen_.foregroundSet = true;
    } else if (n >= 90 && n <= 97) {
      pen_.foreground = kSixteen[n - 90 + 8], pen_.foregroundSet = true;
    } else if (n >= 40 && n <= 47) {
      pen_.background = kSixteen[n - 40], pen_.backgroundSet = true;
    } else if (n >= 100 && n <= 107) {
      pen_.background = kSixteen[n - 100 + 8], pen_.backgroundSet = true;
    }
  }
}

void TerminalScreenReader::Read(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      if (end >= bytes.size()) return;
      const std::string_view parameters = bytes.substr(i + 2, end - i - 2);
      if (bytes[end] == 'H') {
        int row = 1, column = 1;
        const std::size_t semicolon = parameters.find(';');
        std::from_chars(parameters.data(), parameters.data() + std::min(semicolon, parameters.size()), row);
        if (semicolon != std::string_view::npos) {
          std::from_chars(parameters.data() + semicolon + 1, parameters.data() + parameters.size(), column);
        }
        row_ = row - 1;
        column_ = column - 1;
      } else if (bytes[end] == 'm') {
        Select(parameters);
      }
      i = end + 1;
      continue;
    }
    if (byte == '\n') {
      ++row_;
      column_ = 0;
      ++i;
      continue;
    }
    if (byte == '\r') {
      column_ = 0;
      ++i;
      continue;
    }
    if (byte < 0x20) {
      ++i;
      continue;
    }
    const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    char32_t character = length == 1 ? byte : byte & (0x7F >> length);
    for (int k = 1; k < length && i + k < bytes.size(); ++k) {
      character = (character << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    i += length;
    if (row_ >= 0 && row_ < rows_ && column_ >= 0 && column_ < columns_) {
      ScreenCell& cell = cells_[row_ * columns_ + column_];
      cell = pen_;
      cell.character = character;
    }
    ++column_;
  }
}

}  // namespace wello_test
