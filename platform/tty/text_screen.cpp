#include "platform/tty/text_screen.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/emulated/machine.h"
#include "platform/screen.h"
#include "platform/tty/write_all.h"

namespace platform {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

TerminalTextScreen::TerminalTextScreen()
    : descriptor_(::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC)), ownsDescriptor_(descriptor_ >= 0) {
  if (!ownsDescriptor_) descriptor_ = STDERR_FILENO;
  plain_ = !ownsDescriptor_ && !::isatty(STDERR_FILENO);
}

TerminalTextScreen::~TerminalTextScreen() {
  if (shownAttribute_ >= 0) pending_ += "\x1b[0m";
  Flush();
  if (ownsDescriptor_) ::close(descriptor_);
}

std::string TerminalTextScreen::ColourSequence(uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string sequence = "\x1b[0;";
  sequence += std::to_string((foreground >= 8 ? 90 : 30) + kAnsiColour[foreground & 7]);
  sequence += ';';
  sequence += std::to_string(40 + kAnsiColour[background]);
  if (attribute & 0x80) sequence += ";5";
  sequence += 'm';
  return sequence;
}

void TerminalTextScreen::Write(const Machine& machine, uint8_t character) {
  if (character == kBell) return;  // the bell is the host's to sound
  // Colours go out before line ends too: a terminal fills a line that
  // scrolls in with the background in force, as the PC did.
  if (!plain_ && machine.attribute != shownAttribute_) {
    shownAttribute_ = machine.attribute;
    pending_ += ColourSequence(machine.attribute);
  }
  switch (character) {
    case kBackspace:
      pending_ += '\b';
      break;
    case kLineFeed:
      pending_ += '\n';
      break;
    case kCarriageReturn:
      if (!plain_) pending_ += '\r';
      break;
    default:
      AppendUtf8(pending_, character == 0 ? U' ' : Cp437ToUnicode(character));
      // The text screen wrapped after its 80th column; a wider terminal would not.
      if (machine.cursorColumn == 1) pending_ += plain_ ? "\n" : "\r\n";
  }
}

void TerminalTextScreen::Bell() {
  pending_ += '\a';
  Flush();
}

void TerminalTextScreen::Flush() {
  if (pending_.empty()) return;
  WriteAll(descriptor_, pending_);
  pending_.clear();
}

}  // namespace platform
