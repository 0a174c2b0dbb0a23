#pragma once
// Running a program on a machine, and ending it with a status.

#include <functional>

namespace platform {

struct Machine;

// Ends the running program with an exit status. Unwinds to RunProgram, so
// every display is put back by its owner on the way out.
[[noreturn]] void EndProgram(int status);

// Ends the program with the run-time error report "Runtime error NNN at
// SSSS:OOOO." and the error number as exit status.
[[noreturn]] void RuntimeError(int errorNumber);

// Runs a program's body on a machine and returns its exit status.
int RunProgram(Machine& machine, const std::function<void()>& body);

}  // namespace platform
