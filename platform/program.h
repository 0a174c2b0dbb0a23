#pragma once
// Ending the running program with a status.

namespace platform {

// Ends the running program with an exit status. On the emulated machine it
// unwinds to RunProgram (machine.h), so every display is put back by its
// owner on the way out.
[[noreturn]] void EndProgram(int status);

// Ends the program with the run-time error report "Runtime error NNN at
// SSSS:OOOO." and the error number as exit status.
[[noreturn]] void RuntimeError(int errorNumber);

}  // namespace platform
