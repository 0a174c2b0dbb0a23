#pragma once
// The terminal's title (in tmux, the pane's) while the picture screen is
// shown: what the window's title says. The terminal's own title is pushed
// on its title stack as the picture screen is entered and popped on every
// way back, so that the user's title returns.

#include <string>
#include <string_view>

namespace platform {

// Whether the terminal that TERM names takes a title (OSC 2): the xterm
// family and the terminals and multiplexers that speak its sequences; not
// the Linux console, nor a terminal unknown. A family is its name, or its
// name and a variant after "-" or "." (xterm-256color, screen.xterm-256color).
bool TerminalTakesTitle(std::string_view term);

// The terminal's title pushed, and popped again.
inline constexpr std::string_view kPushTitle = "\x1b[22;0t";
inline constexpr std::string_view kPopTitle = "\x1b[23;0t";

// Sets the title; it must be plain text (RunTitle quotes the name in it).
std::string TitleSequence(std::string_view title);

}  // namespace platform
