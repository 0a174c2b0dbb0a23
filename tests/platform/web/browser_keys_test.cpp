#include "platform/web/browser_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

using namespace browser_modifiers;
using Action = SdlKeyPress::Action;

// What a press gives the PC's keyboard: its key strokes, or Ctrl-Break.
struct Outcome {
  std::vector<KeyStroke> strokes;
  bool breaks = false;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome OutcomeOf(const BrowserKeyPress& browser) {
  if (browser.press.action == Action::kBreak) return {{}, true};
  if (browser.press.action == Action::kType) return {{browser.press.stroke}, false};
  return {browser.typed, false};
}

void PrintTo(const Outcome& outcome, std::ostream* out) {
  if (outcome.breaks) *out << "Ctrl-Break";
  for (const KeyStroke& stroke : outcome.strokes) *out << '[' << int{stroke.code} << ',' << int{stroke.scan} << ']';
}

struct BrowserCase {
  const char* name;
  const char* key;
  const char* code;
  unsigned modifiers;
  Outcome expected;
};

TEST(BrowserKeys, NamesAndCharactersBecomeThePcKeysOfTheWindowsTable) {
  const BrowserCase cases[] = {
      {"Space", " ", "Space", 0, {{{32, 0}}}},
      {"a letter", "a", "KeyA", 0, {{{'a', 0}}}},
      {"a capital", "A", "KeyA", kShift, {{{'A', 0}}}},
      {"a character of the PC's set", "ä", "Quote", 0, {{{0x84, 0}}}},
      {"a character outside it", "€", "KeyE", kAltGraph | kCtrl | kAlt, {}},
      {"AltGr typing its character, with Ctrl and Alt reported", "@", "KeyQ", kAltGraph | kCtrl | kAlt, {{{'@', 0}}}},
      {"Enter", "Enter", "Enter", 0, {{{13, 0x1C}}}},
      {"Escape", "Escape", "Escape", 0, {{{27, 0x01}}}},
      {"ArrowUp, also the keypad's 8 without Num Lock", "ArrowUp", "Numpad8", 0, {{{0, 0x48}}}},
      {"F11", "F11", "F11", 0, {{{0, 0x85}}}},
      {"Ctrl with a letter", "a", "KeyA", kCtrl, {{{1, 0x1E}}}},
      {"Ctrl+C", "c", "KeyC", kCtrl, {{}, true}},
      {"Ctrl+C in another script, by the key's place", "с", "KeyC", kCtrl, {{}, true}},
      {"Ctrl+Break, which the browser calls Cancel", "Cancel", "Pause", kCtrl, {{}, true}},
      {"left Alt with a letter, which a Mac types as a sign", "≈", "KeyX", kAlt, {{{0, 0x2D}}}},
      {"a key alone that types nothing", "Shift", "ShiftLeft", kShift, {}},
  };
  for (const BrowserCase& c : cases) {
    EXPECT_EQ(OutcomeOf(MapBrowserKey(c.key, c.code, c.modifiers)), c.expected) << c.name;
  }
}

// The pace keys reach the page's display as steps of the pace, never the
// viewer: no stroke, no character typed.
TEST(BrowserKeys, PaceKeysAreTheHostsAndTypeNothing) {
  struct PaceCase {
    const char* name;
    const char* key;
    unsigned modifiers;
    PaceStep step;
  };
  const PaceCase cases[] = {
      {"Ctrl+F11", "F11", kCtrl, PaceStep::kSlower},
      {"Ctrl+F12", "F12", kCtrl, PaceStep::kFaster},
      {"Alt+F12", "F12", kAlt, PaceStep::kPeriodOrInstant},
  };
  for (const PaceCase& c : cases) {
    const BrowserKeyPress browser = MapBrowserKey(c.key, c.key, c.modifiers);
    EXPECT_EQ(browser.press.action, Action::kStepPace) << c.name;
    EXPECT_EQ(browser.press.paceStep, c.step) << c.name;
    EXPECT_TRUE(browser.typed.empty()) << c.name;
  }
}

}  // namespace
}  // namespace platform
