#pragma once
// Text the user gave (a setting's value, a file's name) as a message or a
// title shows it: in double quotes, with control characters, bytes that are
// no UTF-8, quotes and backslashes escaped (\e, \n, \x9b, \u0085, \"), so
// that what is shown is valid UTF-8 and never sends the terminal a sequence
// of its own.

#include <string>
#include <string_view>

namespace platform {

// A value, cut after 60 characters with its length in bytes after it, so
// that a message never runs on for pages.
std::string QuotedValue(std::string_view value);

// A file's name, as the viewer opens it (at most its first 79 bytes), whole.
// A name of that length that ends inside a UTF-8 character was cut there,
// and is shown up to the last whole character.
std::string QuotedName(std::string_view name);

// A word as a POSIX shell takes it back unchanged, for a command to paste:
// as it is when it holds only letters, digits and _@%+=:,./- ; else in
// single quotes (' as '\''); a word with control characters or bytes that
// are no UTF-8 in bash's $'...', those escaped as \xHH, so that the line
// that offers it stays plain text.
std::string ShellWord(std::string_view word);

}  // namespace platform
