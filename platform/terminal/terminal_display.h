#pragma once
// platform/terminal: the display inside the terminal, for machines without
// a window system. The text screen is the terminal itself, mode 2Dh is the
// picture drawn on the terminal's alternate screen through chafa, and keys
// are read from the terminal in raw mode. The terminal is put back whatever
// way the program ends.

#include <memory>

#include "platform/emulated/host.h"
#include "platform/host/settings.h"

namespace platform {

// The process has a controlling terminal (/dev/tty opens as a terminal).
bool TerminalDisplayUsable();

std::unique_ptr<Host> MakeTerminalDisplay(const Settings& settings);

}  // namespace platform
