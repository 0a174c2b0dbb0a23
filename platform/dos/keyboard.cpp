// The keyboard on the real machine, through the keyboard BIOS: a key without
// a character code is read as 0 and then its scan code.

#include "platform/keyboard.h"

#include "platform/dos/dos_program.h"
#include "platform/dos/real_mode.h"

namespace platform {
namespace {

constexpr uint16_t kReadKey = 0x0000;
constexpr uint16_t kKeyStatus = 0x0100;

int pendingScanCode = -1;

bool BiosKeyWaiting() {
  bool none;
  dos::KeyboardBios(kKeyStatus, &none);
  return !none;
}

}  // namespace

void dos::DropTypeAhead() {
  while (BiosKeyWaiting()) KeyboardBios(kReadKey);
  pendingScanCode = -1;
}

bool KeyWaiting() { return pendingScanCode >= 0 || BiosKeyWaiting(); }

uint8_t ReadKey() {
  uint8_t code;
  if (pendingScanCode >= 0) {
    code = static_cast<uint8_t>(pendingScanCode);
    pendingScanCode = -1;
  } else {
    const uint16_t key = dos::KeyboardBios(kReadKey);
    code = static_cast<uint8_t>(key);
    if (code == 0) pendingScanCode = key >> 8;
  }
  dos::ActOnBreak();
  return code;
}

}  // namespace platform
