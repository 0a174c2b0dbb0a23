#pragma once
// Which display shows the pictures and takes the keys: a window when there
// is a window system, else the terminal when the program runs in one, else
// none (the usage screen still works, the pages do not). WELLO_DISPLAY
// overrides the choice.

#include <memory>
#include <string>

#include "platform/host.h"

namespace platform {

// What the choice looks at.
struct DisplayEnvironment {
  std::string x11Display;      // DISPLAY
  std::string waylandDisplay;  // WAYLAND_DISPLAY
  const char* setting = nullptr;  // WELLO_DISPLAY, null when unset
  bool terminalUsable = false;    // standard input and the controlling terminal are one

  static DisplayEnvironment OfThisProcess();
};

// The display to run on; null when WELLO_DISPLAY names none, with error
// saying why.
std::unique_ptr<Host> ChooseDisplay(const DisplayEnvironment& environment, std::string& error);

}  // namespace platform
