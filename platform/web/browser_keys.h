#pragma once
// The browser's keyboard as the table of SDL's key codes reads it: a key
// event's `key` and `code` names and its modifiers, turned into SDL's key
// and modifiers, so that one table gives the window and the web page the
// PC's codes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/emulated/machine.h"
#include "platform/sdl_keys/sdl_keys.h"

namespace platform {

// The modifiers of a browser key event, as the page reports them.
namespace browser_modifiers {
inline constexpr unsigned kShift = 1;
inline constexpr unsigned kCtrl = 2;
inline constexpr unsigned kAlt = 4;
inline constexpr unsigned kAltGraph = 8;  // AltGr held: Alt here types the layout's characters
inline constexpr unsigned kNumLock = 16;
}  // namespace browser_modifiers

struct BrowserKeyPress {
  SdlKeyPress press;
  std::vector<KeyStroke> typed;  // the characters the press types, when it types any
};

// What a key press in the browser means: `key` is the event's key value
// ("a", "Enter", "ArrowUp", "ä"), `code` its physical key ("KeyA").
BrowserKeyPress MapBrowserKey(std::string_view key, std::string_view code, unsigned modifiers);

}  // namespace platform
