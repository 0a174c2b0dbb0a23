#pragma once

// Writes the usage screen on the text screen and ends the program with
// status 1.
[[noreturn]] void ShowUsage();
