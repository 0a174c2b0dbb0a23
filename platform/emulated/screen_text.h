#pragma once
// The text screen as text: 25 lines of UTF-8, blanks at their ends dropped.

#include <string>

#include "platform/emulated/machine.h"

namespace platform {

std::string ScreenText(const Machine& machine);

}  // namespace platform
