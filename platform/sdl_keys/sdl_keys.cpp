#include "platform/sdl_keys/sdl_keys.h"

#include <optional>

#include "platform/cp437.h"
#include "platform/pc_keys.h"

namespace platform {
namespace {

using Action = SdlKeyPress::Action;

constexpr uint8_t kShiftTabScan = 0x0F;
constexpr uint8_t kDeleteCharacter = 127;

struct ExtendedKey {
  SDL_Keycode key;
  uint8_t scan;
};

constexpr ExtendedKey kCursorBlock[] = {
    {SDLK_UP, pc_keys::kScanUp},         {SDLK_DOWN, pc_keys::kScanDown},
    {SDLK_LEFT, pc_keys::kScanLeft},     {SDLK_RIGHT, pc_keys::kScanRight},
    {SDLK_HOME, pc_keys::kScanHome},     {SDLK_END, pc_keys::kScanEnd},
    {SDLK_PAGEUP, pc_keys::kScanPgUp},   {SDLK_PAGEDOWN, pc_keys::kScanPgDn},
    {SDLK_INSERT, pc_keys::kScanIns},    {SDLK_DELETE, pc_keys::kScanDel},
};

// The keypad's second labels, which it types while Num Lock is off.
constexpr ExtendedKey kKeypadWithoutNumLock[] = {
    {SDLK_KP_8, pc_keys::kScanUp},      {SDLK_KP_2, pc_keys::kScanDown},
    {SDLK_KP_4, pc_keys::kScanLeft},    {SDLK_KP_6, pc_keys::kScanRight},
    {SDLK_KP_7, pc_keys::kScanHome},    {SDLK_KP_1, pc_keys::kScanEnd},
    {SDLK_KP_9, pc_keys::kScanPgUp},    {SDLK_KP_3, pc_keys::kScanPgDn},
    {SDLK_KP_0, pc_keys::kScanIns},     {SDLK_KP_PERIOD, pc_keys::kScanDel},
};

std::optional<uint8_t> FindScan(const auto& table, SDL_Keycode key) {
  for (const ExtendedKey& entry : table) {
    if (entry.key == key) return entry.scan;
  }
  return std::nullopt;
}

SdlKeyPress Type(KeyStroke stroke) { return {Action::kType, stroke, false}; }

}  // namespace

SdlKeyPress MapKeyPress(SDL_Keycode key, uint16_t modifiers) {
  const bool ctrl = modifiers & KMOD_CTRL;
  const bool shift = modifiers & KMOD_SHIFT;
  // Right Alt is AltGr on many layouts, which types characters; only left
  // Alt makes Alt combinations. Alt+Enter, which the viewer has no use for,
  // is the window's full-screen switch.
  const bool leftAlt = modifiers & KMOD_LALT;
  const bool anyAlt = modifiers & KMOD_ALT;

  const bool isEnter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
  if (isEnter && anyAlt) return {Action::kToggleFullScreen, {}, false};
  if (isEnter) return Type(pc_keys::kEnter);
  if (key == SDLK_ESCAPE) return Type(pc_keys::kEsc);
  if (key == SDLK_BACKSPACE) return Type(pc_keys::kBackspace);
  if (key == SDLK_TAB) return Type(shift ? pc_keys::Extended(kShiftTabScan) : pc_keys::kTab);
  if (key == SDLK_PAUSE && ctrl) return {Action::kBreak, {}, false};

  if (key == SDLK_F11 && ctrl) return {Action::kStepPace, {}, false, PaceStep::kSlower};
  if (key == SDLK_F12 && ctrl) return {Action::kStepPace, {}, false, PaceStep::kFaster};
  if (key == SDLK_F12 && anyAlt) return {Action::kStepPace, {}, false, PaceStep::kPeriodOrInstant};
  if (key >= SDLK_F1 && key <= SDLK_F12) {
    return Type(pc_keys::Extended(pc_keys::FunctionKeyScan(static_cast<int>(key - SDLK_F1) + 1)));
  }
  if (const auto scan = FindScan(kCursorBlock, key)) return Type(pc_keys::Extended(*scan));
  if (!(modifiers & KMOD_NUM)) {
    if (const auto scan = FindScan(kKeypadWithoutNumLock, key)) return Type(pc_keys::Extended(*scan));
  }

  if (key >= SDLK_a && key <= SDLK_z) {
    const char letter = static_cast<char>(key);
    if (ctrl && letter == 'c') return {Action::kBreak, {}, false};
    if (ctrl) return Type({static_cast<uint8_t>(letter - 'a' + 1), pc_keys::LetterScan(letter)});
    if (leftAlt) return Type(pc_keys::Extended(pc_keys::LetterScan(letter)));
  }
  return {Action::kNone, {}, !(ctrl || leftAlt)};
}

std::vector<KeyStroke> MapTypedText(std::string_view utf8) {
  std::vector<KeyStroke> strokes;
  while (!utf8.empty()) {
    const Utf8Character decoded = DecodeUtf8(utf8);
    if (decoded.length == 0) break;  // the text ends inside a character
    utf8.remove_prefix(decoded.length);
    const char32_t character = decoded.character;
    if (character < U' ' || character == kDeleteCharacter) continue;
    // No scan code: the viewer reads one only for keys without a character.
    if (const auto code = UnicodeToCp437(character)) strokes.push_back({*code, 0});
  }
  return strokes;
}

}  // namespace platform
