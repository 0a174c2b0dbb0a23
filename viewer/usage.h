#pragma once

// The status the usage screen ends the program with.
inline constexpr int kUsageStatus = 1;

// Writes the usage screen on the text screen and ends the program with
// kUsageStatus.
[[noreturn]] void ShowUsage();
