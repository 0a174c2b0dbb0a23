#pragma once
// The keys a terminal sends, turned into the PC keyboard's codes. A terminal
// sends characters as bytes (UTF-8 beyond ASCII) and function and cursor keys
// as escape sequences in the xterm, VT220 and rxvt forms; the PC has a code
// for a character, or code 0 and a scan code for a key without one.

#include <optional>
#include <string>
#include <string_view>

#include "platform/emulated/machine.h"
#include "platform/pace.h"

namespace platform {

struct TerminalKey {
  KeyStroke stroke;
  bool isBreak = false;  // Ctrl+C: Ctrl-Break rather than a key
  // A pace key (Ctrl+F11, Ctrl+F12, Alt+F12, as in the window): the host's,
  // not a key for the viewer.
  std::optional<PaceStep> paceStep = std::nullopt;
  friend bool operator==(const TerminalKey&, const TerminalKey&) = default;
};

class TerminalKeyDecoder {
 public:
  // More bytes from the terminal.
  void Feed(std::string_view bytes);

  // The next whole key. Nothing while the bytes held may still grow into a
  // longer sequence (an Esc may start one), or when none are held.
  std::optional<TerminalKey> Next();

  // Bytes are held that may be the start of a sequence.
  bool Holding() const { return front_ < held_.size() || skipping_; }

  // No more bytes came in time: what is held counts as it stands, so a lone
  // Esc is the Esc key, and Esc with a sequence's first bytes is Alt with
  // those keys.
  // A sequence too long to be a key, left unfinished, ends there.
  void TimeOut() {
    timedOut_ = true;
    skipping_ = false;
  }

 private:
  std::string_view Held() const { return std::string_view(held_).substr(front_); }
  void SkipSequence();
  // Decodes the bytes from Held()[0]; sets used to the bytes taken, or 0 when
  // more are needed. A sequence with no meaning is taken and gives nothing.
  std::optional<TerminalKey> DecodeFront(std::size_t& used);
  std::optional<TerminalKey> DecodeEscape(std::size_t& used);
  std::optional<TerminalKey> DecodeAlt(std::size_t& used) const;
  // One key (a byte, or a UTF-8 character) from Held()[at].
  std::optional<TerminalKey> DecodeKey(std::size_t at, std::size_t& used) const;
  std::optional<TerminalKey> DecodeCharacter(std::size_t at, std::size_t& used) const;

  std::string held_;
  std::size_t front_ = 0;  // held_ before it is taken
  bool skipping_ = false;  // inside a sequence too long to be a key
  bool timedOut_ = false;
};

}  // namespace platform
