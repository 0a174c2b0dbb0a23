#pragma once
// A written list of keys, as the headless renderer and the tests type them:
// comma-separated entries, each a printable character or a key name (Space,
// Esc, Enter, Tab, Backspace, F1-F12, Up, Down, Left, Right, Home, End, PgUp,
// PgDn, Ins, Del, Break). KEY@N types the key right after the viewer's Nth
// read of a character from the file, KEY@Tms once T milliseconds of the old
// machine's time have passed, at any pace's factor the same (taken at the
// viewer's next key test); a plain
// entry is typed when the viewer waits for a key.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emulated/machine.h"

namespace platform {

struct ScriptKey {
  KeyStroke stroke;
  bool isBreak = false;  // Ctrl-Break rather than a key
  friend bool operator==(const ScriptKey&, const ScriptKey&) = default;
};

struct TimedKey {
  ScriptKey key;
  uint64_t afterRead = 0;
};

struct ClockedKey {
  ScriptKey key;
  std::chrono::milliseconds at{0};
};

struct KeyScript {
  std::vector<ScriptKey> plain;
  std::vector<TimedKey> timed;      // in order of afterRead
  std::vector<ClockedKey> clocked;  // in order of at
};

// Parses a list; on a bad entry returns nothing and says why in error.
std::optional<KeyScript> ParseKeyScript(std::string_view list, std::string& error);

// One key name or character, as in a list.
std::optional<ScriptKey> ParseKeyName(std::string_view name);

}  // namespace platform
