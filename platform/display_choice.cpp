#include "platform/display_choice.h"

#include <cstdlib>

#include "platform/missing_display.h"
#include "platform/window_display.h"

namespace platform {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

DisplayEnvironment DisplayEnvironment::OfThisProcess() {
  return {Variable("DISPLAY"), Variable("WAYLAND_DISPLAY")};
}

std::unique_ptr<Host> ChooseDisplay(const DisplayEnvironment& environment) {
  if (!environment.x11Display.empty() || !environment.waylandDisplay.empty()) {
    return std::make_unique<WindowDisplay>();
  }
  return MakeMissingDisplay("no window system to show the pages in: neither DISPLAY nor WAYLAND_DISPLAY is set");
}

}  // namespace platform
