#pragma once
// Which display shows the pictures and takes the keys: a window when there
// is a window system, else none (the usage screen still works, the pages do
// not).

#include <memory>
#include <string>

#include "platform/host.h"

namespace platform {

// What the choice looks at.
struct DisplayEnvironment {
  std::string x11Display;      // DISPLAY
  std::string waylandDisplay;  // WAYLAND_DISPLAY

  static DisplayEnvironment OfThisProcess();
};

std::unique_ptr<Host> ChooseDisplay(const DisplayEnvironment& environment);

}  // namespace platform
