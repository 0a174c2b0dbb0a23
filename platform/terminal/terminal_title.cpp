/*
 * Tells from the TERM name alone whether a terminal takes a title, and builds the sequence that
 * sets one.
 */
#include "platform/terminal/terminal_title.h"

#include <algorithm>
#include <array>

namespace platform {

bool TerminalTakesTitle(std::string_view term) {
  static constexpr std::array<std::string_view, 16> kTitled = {
      "xterm", "rxvt", "screen", "tmux", "alacritty", "foot", "kitty", "wezterm",
      "st", "vte", "gnome", "konsole", "putty", "mlterm", "contour", "ghostty"};
  return std::any_of(kTitled.begin(), kTitled.end(), [term](std::string_view family) {
    // The size is compared before term[end] is read, which keeps the index inside term: "st" and
    // "st-256color" match the family "st", "sterm" does not.
    const std::size_t end = family.size();
    return term.starts_with(family) && (term.size() == end || term[end] == '-' || term[end] == '.');
  });
}

std::string TitleSequence(std::string_view title) { return "\x1b]2;" + std::string(title) + "\x1b\\"; }

}  // namespace platform
