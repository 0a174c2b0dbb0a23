#include "platform/web/browser_keys.h"

#include <SDL_keycode.h>

namespace platform {
namespace {

struct NamedKey {
  std::string_view name;
  SDL_Keycode key;
};

// The browser's names of the keys that the SDL key table knows by their
// key code. The keypad without Num Lock already has the cursor block's
// names here, and Ctrl+Pause is reported as Cancel.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", SDLK_RETURN},       {"Escape", SDLK_ESCAPE},    {"Backspace", SDLK_BACKSPACE},
    {"Tab", SDLK_TAB},            {"Pause", SDLK_PAUSE},      {"Cancel", SDLK_PAUSE},
    {"ArrowUp", SDLK_UP},         {"ArrowDown", SDLK_DOWN},   {"ArrowLeft", SDLK_LEFT},
    {"ArrowRight", SDLK_RIGHT},   {"Home", SDLK_HOME},        {"End", SDLK_END},
    {"PageUp", SDLK_PAGEUP},      {"PageDown", SDLK_PAGEDOWN}, {"Insert", SDLK_INSERT},
    {"Delete", SDLK_DELETE},      {"F1", SDLK_F1},            {"F2", SDLK_F2},
    {"F3", SDLK_F3},              {"F4", SDLK_F4},            {"F5", SDLK_F5},
    {"F6", SDLK_F6},              {"F7", SDLK_F7},            {"F8", SDLK_F8},
    {"F9", SDLK_F9},              {"F10", SDLK_F10},          {"F11", SDLK_F11},
    {"F12", SDLK_F12},
};

// A key value names a key ("Enter", "Shift") with ASCII letters and digits
// only; anything else, or a single character, is the character it types.
bool TypesCharacter(std::string_view key) {
  return key.size() == 1 || (!key.empty() && static_cast<unsigned char>(key[0]) >= 0x80);
}

char LowerLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The letter key, for Ctrl and Alt with a letter: the letter it types in
// the layout, or where it types none (another script, or Option on a
// Mac), the letter printed on the key of a US keyboard.
SDL_Keycode LetterKey(std::string_view key, std::string_view code, bool combined) {
  if (key.size() == 1) {
    const char letter = LowerLetter(key[0]);
    if (letter >= 'a' && letter <= 'z') return letter;
  }
  if (combined && code.size() == 4 && code.starts_with("Key")) return LowerLetter(code[3]);
  return SDLK_UNKNOWN;
}

}  // namespace

BrowserKeyPress MapBrowserKey(std::string_view key, std::string_view code, unsigned modifiers) {
  using namespace browser_modifiers;
  // AltGr comes with Ctrl and Alt on some systems; it is right Alt alone.
  const bool altGraph = modifiers & kAltGraph;
  uint16_t mods = 0;
  if (modifiers & kShift) mods |= KMOD_LSHIFT;
  if (modifiers & kNumLock) mods |= KMOD_NUM;
  if (altGraph) {
    mods |= KMOD_RALT;
  } else {
    if (modifiers & kCtrl) mods |= KMOD_LCTRL;
    if (modifiers & kAlt) mods |= KMOD_LALT;
  }

  SDL_Keycode sdlKey = SDLK_UNKNOWN;
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == key) sdlKey = named.key;
  }
  if (sdlKey == SDLK_UNKNOWN) sdlKey = LetterKey(key, code, mods & (KMOD_CTRL | KMOD_LALT));

  BrowserKeyPress result{MapKeyPress(sdlKey, mods), {}};
  if (result.press.textCounts && TypesCharacter(key)) result.typed = MapTypedText(key);
  return result;
}

}  // namespace platform
