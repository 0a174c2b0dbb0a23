#include "platform/display_choice.h"

#include <cstdlib>

#include "platform/display_setting.h"
#include "platform/missing_display.h"
#include "platform/terminal_display.h"
#include "platform/window_display.h"

namespace platform {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

DisplayEnvironment DisplayEnvironment::OfThisProcess() {
  return {Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"), std::getenv("WELLO_DISPLAY"), TerminalDisplayUsable()};
}

std::unique_ptr<Host> ChooseDisplay(const DisplayEnvironment& environment, std::string& error) {
  const std::optional<DisplaySetting> setting = ParseDisplaySetting(environment.setting, error);
  if (!setting) return nullptr;
  const bool windowSystem = !environment.x11Display.empty() || !environment.waylandDisplay.empty();
  switch (*setting) {
    case DisplaySetting::kWindow:
      if (windowSystem) return std::make_unique<WindowDisplay>();
      return MakeMissingDisplay("WELLO_DISPLAY=window, but there is no window system: neither DISPLAY nor "
                                "WAYLAND_DISPLAY is set");
    case DisplaySetting::kTerminal:
      if (environment.terminalUsable) return MakeTerminalDisplay();
      return MakeMissingDisplay("WELLO_DISPLAY=terminal, but standard input and the controlling terminal "
                                "are not a terminal");
    case DisplaySetting::kAutomatic:
      break;
  }
  if (windowSystem) return std::make_unique<WindowDisplay>();
  if (environment.terminalUsable) return MakeTerminalDisplay();
  return MakeMissingDisplay("no display to show the pages in: no window system (neither DISPLAY nor "
                            "WAYLAND_DISPLAY is set) and no terminal on standard input");
}

}  // namespace platform
