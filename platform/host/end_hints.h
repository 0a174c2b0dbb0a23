#pragma once
// Lines for the user once the program has ended and its display is put
// back, where a run showed less than it could and a setting or another
// terminal would show more (pixels instead of symbols, for one). A display
// or filter notes a hint as it finds the reason; the program writes them
// all at its end, after the terminal is restored, so that they stay on the
// screen the user returns to.

#include <string_view>

namespace platform {

// Keeps a hint (one line, without its line end) for the end; a hint noted
// again is kept once.
void NoteEndHint(std::string_view line);

// Writes the hints kept, each on a line of its own, to standard error, in
// the order they were noted, and forgets them.
void WriteEndHints();

}  // namespace platform
