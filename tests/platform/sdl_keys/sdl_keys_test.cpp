#include "platform/sdl_keys/sdl_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc_keys.h"

namespace platform {
namespace {

using Action = SdlKeyPress::Action;

struct PressCase {
  const char* name;
  SDL_Keycode key;
  uint16_t modifiers;
  SdlKeyPress expected;
};

SdlKeyPress Typed(uint8_t code, uint8_t scan) { return {Action::kType, {code, scan}, false}; }
SdlKeyPress Extended(uint8_t scan) { return Typed(0, scan); }
constexpr SdlKeyPress kBreak{Action::kBreak, {}, false};
constexpr SdlKeyPress kFullScreen{Action::kToggleFullScreen, {}, false};
constexpr SdlKeyPress kTextOnly{Action::kNone, {}, true};        // only its text, if any, is typed
constexpr SdlKeyPress kNothing{Action::kNone, {}, false};      // neither key nor text

TEST(SdlKeyPress, MapsKeysAsTheKeyboardBiosDelivers) {
  const PressCase cases[] = {
      {"Enter", SDLK_RETURN, KMOD_NONE, Typed(13, 0x1C)},
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, Typed(13, 0x1C)},
      {"Esc", SDLK_ESCAPE, KMOD_NONE, Typed(27, 0x01)},
      {"Esc with Shift", SDLK_ESCAPE, KMOD_LSHIFT, Typed(27, 0x01)},
      {"Backspace", SDLK_BACKSPACE, KMOD_NONE, Typed(8, 0x0E)},
      {"Tab", SDLK_TAB, KMOD_NONE, Typed(9, 0x0F)},
      {"Shift+Tab", SDLK_TAB, KMOD_RSHIFT, Extended(0x0F)},
      {"Ctrl+A", SDLK_a, KMOD_LCTRL, Typed(1, 0x1E)},
      {"Ctrl+Shift+B", SDLK_b, KMOD_RCTRL | KMOD_LSHIFT, Typed(2, 0x30)},
      {"Ctrl+Z", SDLK_z, KMOD_LCTRL, Typed(26, 0x2C)},
      {"Ctrl+C", SDLK_c, KMOD_LCTRL, kBreak},
      {"right Ctrl+Shift+C", SDLK_c, KMOD_RCTRL | KMOD_RSHIFT, kBreak},
      {"Ctrl+Break", SDLK_PAUSE, KMOD_LCTRL, kBreak},
      {"Pause alone", SDLK_PAUSE, KMOD_NONE, kTextOnly},
      {"F1", SDLK_F1, KMOD_NONE, Extended(0x3B)},
      {"F10", SDLK_F10, KMOD_NONE, Extended(0x44)},
      {"F11", SDLK_F11, KMOD_NONE, Extended(0x85)},
      {"F12", SDLK_F12, KMOD_NONE, Extended(0x86)},
      {"Shift+F12", SDLK_F12, KMOD_LSHIFT, Extended(0x86)},
      // The pace keys are the host's: no key for the viewer, no text.
      {"Ctrl+F11", SDLK_F11, KMOD_LCTRL, {Action::kStepPace, {}, false, platform::PaceStep::kSlower}},
      {"Ctrl+F12", SDLK_F12, KMOD_RCTRL, {Action::kStepPace, {}, false, platform::PaceStep::kFaster}},
      {"Alt+F12", SDLK_F12, KMOD_LALT, {Action::kStepPace, {}, false, platform::PaceStep::kPeriodOrInstant}},
      {"right Alt+F12", SDLK_F12, KMOD_RALT, {Action::kStepPace, {}, false, platform::PaceStep::kPeriodOrInstant}},
      {"Alt+F11", SDLK_F11, KMOD_LALT, Extended(0x85)},
      {"Up", SDLK_UP, KMOD_NONE, Extended(0x48)},
      {"Down", SDLK_DOWN, KMOD_NONE, Extended(0x50)},
      {"Left", SDLK_LEFT, KMOD_NONE, Extended(0x4B)},
      {"Right", SDLK_RIGHT, KMOD_NONE, Extended(0x4D)},
      {"Home", SDLK_HOME, KMOD_NONE, Extended(0x47)},
      {"End", SDLK_END, KMOD_NONE, Extended(0x4F)},
      {"PgUp", SDLK_PAGEUP, KMOD_NONE, Extended(0x49)},
      {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, Extended(0x51)},
      {"Ins", SDLK_INSERT, KMOD_NONE, Extended(0x52)},
      {"Del", SDLK_DELETE, KMOD_NONE, Extended(0x53)},
      {"keypad 8 without Num Lock", SDLK_KP_8, KMOD_NONE, Extended(0x48)},
      {"keypad . without Num Lock", SDLK_KP_PERIOD, KMOD_NONE, Extended(0x53)},
      {"keypad 8 with Num Lock types its digit", SDLK_KP_8, KMOD_NUM, kTextOnly},
      {"Alt+X", SDLK_x, KMOD_LALT, Extended(0x2D)},
      {"Alt+Shift+Q", SDLK_q, KMOD_LALT | KMOD_LSHIFT, Extended(0x10)},
      {"AltGr+Q types the layout's character", SDLK_q, KMOD_RALT, kTextOnly},
      {"Alt+Enter", SDLK_RETURN, KMOD_LALT, kFullScreen},
      {"AltGr+Enter", SDLK_RETURN, KMOD_RALT, kFullScreen},
      {"a", SDLK_a, KMOD_NONE, kTextOnly},
      {"Shift+a", SDLK_a, KMOD_LSHIFT, kTextOnly},
      {"a with Caps Lock", SDLK_a, KMOD_CAPS, kTextOnly},
      {"Ctrl+1 has no code", SDLK_1, KMOD_LCTRL, kNothing},
      {"Alt+1 has no code", SDLK_1, KMOD_LALT, kNothing},
      {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, kTextOnly},
  };
  for (const PressCase& c : cases) {
    const SdlKeyPress got = MapKeyPress(c.key, c.modifiers);
    EXPECT_EQ(got.action, c.expected.action) << c.name;
    EXPECT_EQ(got.stroke, c.expected.stroke) << c.name;
    EXPECT_EQ(got.textCounts, c.expected.textCounts) << c.name;
  }
}

std::vector<int> Codes(const std::vector<KeyStroke>& strokes) {
  std::vector<int> codes;
  for (const KeyStroke& stroke : strokes) codes.push_back(stroke.code);
  return codes;
}

TEST(WindowTypedText, TypesCodePage437Codes) {
  struct TextCase {
    const char* name;
    std::string utf8;
    std::vector<int> codes;
  };
  const TextCase cases[] = {
      {"letter", "a", {97}},
      {"space", " ", {32}},
      {"tilde", "~", {126}},
      {"umlaut", "\xC3\xA4", {0x84}},
      {"sharp s", "\xC3\x9F", {0xE1}},
      {"e acute", "\xC3\xA9", {0x82}},
      {"pound sign", "\xC2\xA3", {0x9C}},
      {"one half", "\xC2\xBD", {0xAB}},
      {"Greek small pi", "\xCF\x80", {0xE3}},
      {"euro sign has no code", "\xE2\x82\xAC", {}},
      {"emoji has no code", "\xF0\x9F\x98\x80", {}},
      {"several at once", "a\xC3\xA4\xE2\x82\xAC" "b", {97, 0x84, 98}},
      {"delete is no character", "\x7F", {}},
      {"control characters are not text", "\x01\x1B", {}},
      {"stray continuation byte", "\x80" "a", {97}},
      {"cut-off sequence", "a\xC3", {97}},
      {"bad sequence keeps what follows", "\xC3" "a", {97}},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(Codes(MapTypedText(c.utf8)), c.codes) << c.name;
  }
}

}  // namespace
}  // namespace platform
