#include "platform/emulated/screen_text.h"

#include "platform/cp437.h"

namespace platform {

std::string ScreenText(const Machine& machine) {
  std::string text;
  for (int row = 0; row < kTextRows; ++row) {
    std::string line;
    for (int column = 0; column < kTextColumns; ++column) {
      const uint8_t character = machine.text[row * kTextColumns + column].character;
      AppendUtf8(line, character == 0 ? U' ' : Cp437ToUnicode(character));
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace platform
