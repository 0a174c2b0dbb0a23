#pragma once
// The program's settings, WELLO_* in the environment. A setting is read at
// start, but a bad value is only held: the program ends on it, with its
// message on standard error and the bad-setting status, when the graphics
// mode is to be entered. The usage screen never depends on a setting.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

struct Machine;

// The status for a setting whose value is not one of its good ones.
inline constexpr int kBadSettingStatus = 201;

// The value of the setting NAME; empty when it is not set.
std::string_view SettingValue(const char* name);

// Keeps a bad setting's message on the machine; the first one kept is the
// one reported.
void HoldBadSetting(Machine& machine, std::string message);

// The parsed value of the setting NAME. A value that does not parse is held
// as above, with the parser's message, and the fallback is used meanwhile.
template <typename Value>
Value ReadSetting(Machine& machine, const char* name,
                  std::optional<Value> (*parse)(std::string_view value, std::string& error), Value fallback) {
  std::string error;
  std::optional<Value> value = parse(SettingValue(name), error);
  if (value) return *value;
  HoldBadSetting(machine, std::move(error));
  return fallback;
}

// Ends the program on a held bad setting: "wello: MESSAGE" on standard
// error, and the bad-setting status. Made as the graphics mode is entered.
void EndOnBadSetting(Machine& machine);

}  // namespace platform
