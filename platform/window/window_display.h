#pragma once
// platform/window: the desktop display, through SDL. The text screen is the
// user's terminal, the graphics mode a window titled WELLO - "FILE" that
// opens when the mode is first set and closes when text mode returns. The window's keys
// feed the keyboard buffer; Ctrl+C and Ctrl+Break there, or SIGINT from the
// terminal, are Ctrl-Break. Closing the window stands for Esc.

#include <memory>

#include "platform/emulated/host.h"
#include "platform/host/settings.h"

namespace platform {

// The environment names a window system (DISPLAY or WAYLAND_DISPLAY is set).
bool WindowSystemNamed();

// Loads the window display's module (see window_module.h) and makes the
// display; when the module cannot be loaded, a display that ends the program
// with the no-display status and the reason once the graphics mode is set.
std::unique_ptr<Host> MakeWindowDisplay(const Settings& settings);

}  // namespace platform
