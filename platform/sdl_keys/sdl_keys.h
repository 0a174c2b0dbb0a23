#pragma once
// A keyboard that reports SDL's key codes (the window's, and the web page's
// through the names the browser gives its keys) as the PC keyboard BIOS
// delivers it. Characters arrive as text, in the layout's characters, and
// become their code page 437 codes; key presses give the keys that have a fixed code (Enter, Esc,
// Backspace, Tab, Ctrl with a letter) and those read as 0 and a scan code
// (function keys, the cursor block, Alt with a letter). The pace keys are
// the host's and never reach the viewer: Ctrl+F11 halves the pace, Ctrl+F12
// doubles it, Alt+F12 goes between the period pace and instant, as PC
// emulators have them. F11 and F12 came with the 101-key keyboard, which
// the programs of the period could not count on: none needed them.

#include <SDL_keycode.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/emulated/machine.h"
#include "platform/pace.h"

namespace platform {

struct SdlKeyPress {
  enum class Action { kNone, kType, kBreak, kToggleFullScreen, kStepPace };
  Action action = Action::kNone;
  KeyStroke stroke{};  // for kType
  // Whether text that the same press produces is typed as characters. It is
  // not once the press itself meant something, or with Ctrl or left Alt
  // held, which make no characters on the PC.
  bool textCounts = true;
  PaceStep paceStep{};  // for kStepPace
  friend bool operator==(const SdlKeyPress&, const SdlKeyPress&) = default;
};

// What a key press means, from its key in the layout and the modifiers held.
SdlKeyPress MapKeyPress(SDL_Keycode key, uint16_t modifiers);

// The keys for text typed in the window (UTF-8): a character with a code in
// code page 437 becomes that code; others, and control characters, are
// dropped.
std::vector<KeyStroke> MapTypedText(std::string_view utf8);

}  // namespace platform
