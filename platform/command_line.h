#pragma once
// The program's command line: words separated by any character with a code
// up to 32, no quoting.

#include <cstddef>
#include <string_view>

namespace platform {

inline constexpr std::size_t kMaxFileNameLength = 79;

// The first word of a command tail, cut to its first 79 characters: a view
// into the tail.
std::string_view FirstWord(std::string_view commandTail);

// The first word of the running program's command line; it stays valid while
// the program runs.
std::string_view FirstArgument();

}  // namespace platform
