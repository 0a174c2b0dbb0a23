#pragma once
// What the DOS program's parts share beyond the viewer's headers: its start,
// its end, and the screen's state between them.

#include <cstdint>

namespace platform::dos {

// The run-time's start: the text screen as the program finds it, and the
// break and disk-error handlers in place.
void StartScreen();
void InstallHandlers();

// The video mode as the BIOS reports it, which from then on is the current
// one; and the current one, as the program last set it.
uint8_t TakeVideoModeFromBios();
uint8_t CurrentVideoMode();

// The keyboard: the keys typed ahead dropped. The screen: a pending
// Ctrl-Break acted on ("^C", status 255). The file: the pending I/O error.
void DropTypeAhead();
void ActOnBreak();
int PendingIoError();

// Mode 2Dh could not be set, or is not the ET4000's: text mode, a line that
// says so, and status 202.
[[noreturn]] void EndWithoutGraphicsMode();

// Set by the handlers in startup.asm.
extern "C" volatile uint8_t dos_break_pressed;
extern "C" volatile uint8_t dos_critical_error;
extern "C" volatile uint8_t dos_critical_error_seen;

}  // namespace platform::dos
