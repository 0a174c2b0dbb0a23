#pragma once
// Running without a display for the pictures: the text screen still shows
// in the terminal, so the usage screen works, but the graphics mode ends the
// program with a one-line message on standard error naming what is missing.

#include <memory>
#include <string>
#include <string_view>

#include "platform/emulated/host.h"

namespace platform {

// The exit status when the pictures have nowhere to be shown. Apart from the
// viewer's own statuses (0, 1, 255) and the DOS error numbers (up to 162).
inline constexpr int kNoDisplayStatus = 200;

// Writes "wello: PROBLEM" to standard error and ends the program.
[[noreturn]] void EndForMissingDisplay(std::string_view problem);

std::unique_ptr<Host> MakeMissingDisplay(std::string problem);

}  // namespace platform
