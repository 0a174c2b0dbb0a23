#include "platform/display_setting.h"

#include <string_view>

namespace platform {

std::optional<DisplaySetting> ParseDisplaySetting(const char* value, std::string& error) {
  const std::string_view text = value ? value : "";
  if (text.empty()) return DisplaySetting::kAutomatic;
  if (text == "window") return DisplaySetting::kWindow;
  if (text == "terminal") return DisplaySetting::kTerminal;
  error = "WELLO_DISPLAY is \"";
  error += text;
  error += "\"; it can be \"window\" or \"terminal\", or left unset to choose by itself";
  return std::nullopt;
}

}  // namespace platform
