#pragma once
// What chafa's terminal database knows of the terminal an environment names,
// with what the environment itself says of it.

#include "platform/terminal/terminal_capabilities.h"

namespace platform {

// The database's facts and the environment's, for an environment as
// main's envp or environ gives it. answeredSixel is left empty.
TerminalFacts DatabaseFacts(char** environment);

}  // namespace platform
