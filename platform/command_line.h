#pragma once
// The program's command line: words separated by any character with a code
// up to 32, no quoting.

#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t kMaxFileNameLength = 79;

// The first word of a command tail, cut to its first 79 characters.
std::string FirstWord(std::string_view commandTail);

// The first word of the running program's command line.
std::string FirstArgument();

// The command tail of a host program: its arguments joined by blanks.
std::string CommandTailFromArguments(int argc, const char* const* argv);

}  // namespace platform
