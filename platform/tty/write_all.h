#pragma once
// Writing to the user's terminal: every byte, however the writes are cut.

#include <string_view>

namespace platform {

// Writes all the bytes, again after a signal. A terminal that has gone away
// loses them. Uses write alone, so a signal handler may call it. With
// keepGoing, the writing stops when it says no, asked after each part.
void WriteAll(int descriptor, std::string_view bytes, bool (*keepGoing)() = nullptr);

}  // namespace platform
