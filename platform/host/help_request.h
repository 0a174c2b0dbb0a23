#pragma once
// The words a user types to ask a program what it is and how it is used:
// --help, -h and --version. wello takes them before the file name, so that
// they bring the usage screen and a pointer to the manual rather than a
// file that cannot be opened; a file of such a name is shown as ./--help.

#include <string>
#include <string_view>

namespace platform {

enum class HelpRequest { kNone, kHelp, kVersion };

// What the first word of the command line asks for.
HelpRequest AskedForHelp(std::string_view firstWord);

// The line, in English, that goes to standard error after the usage screen
// in answer to the request: where the manual is, and for --version the
// program's version.
std::string HelpLine(std::string_view program, HelpRequest request, std::string_view version);

}  // namespace platform
