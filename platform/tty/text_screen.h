#pragma once
// The text screen shown in the user's terminal: characters in code page 437
// turned into UTF-8, the PC attribute as ANSI colours. Writes go to the
// controlling terminal, so that redirecting standard output does not divert
// them; without one they go to standard error, as plain text (no colour
// sequences, LF line ends) when that is not a terminal either.

#include <cstdint>
#include <string>

namespace platform {

struct Machine;

class TerminalTextScreen {
 public:
  TerminalTextScreen();
  ~TerminalTextScreen();  // puts the terminal's colours back
  TerminalTextScreen(const TerminalTextScreen&) = delete;
  TerminalTextScreen& operator=(const TerminalTextScreen&) = delete;

  // Mirrors one character that the machine wrote to its text screen, in the
  // machine's current attribute.
  void Write(const Machine& machine, uint8_t character);
  void Flush();
  // Sounds the terminal's bell.
  void Bell();

  // The ANSI SGR sequence for a PC attribute byte.
  static std::string ColourSequence(uint8_t attribute);

 private:
  int descriptor_;
  bool ownsDescriptor_;
  bool plain_;  // no terminal to show colours: a file, a pipe
  int shownAttribute_ = -1;  // none sent yet
  std::string pending_;
};

}  // namespace platform
