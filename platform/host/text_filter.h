#pragma once
// Today's text files as the viewer would find them on the old PC. With
// WELLO_TEXT (wello-render --text) a file's bytes pass through a filter on
// their way into the 128-byte buffer, which turns UTF-8 text into the DOS
// file of the same text:
//   - each character into its code page 437 byte, where it has one; others,
//     and bytes that are no UTF-8, into one '?';
//   - a leading byte order mark dropped;
//   - LF, CR LF and a lone CR each into one CR, so every line starts in
//     column 1;
//   - a tab into blanks up to the next multiple of 8 columns.
// The viewer's reads, end-of-file tests and buffer are the same as for any
// file; a failing read still fails.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/emulated/machine.h"
#include "platform/text_file.h"

namespace platform {

enum class TextMode {
  kDos,   // the file's bytes as they are (unset or empty)
  kUtf8,  // UTF-8 text, turned into the DOS file of the same text
  kAuto,  // UTF-8 when the file's first 64 KB (or all of a shorter file) look like it, else as it is
};

// The mode for a WELLO_TEXT value (or --text MODE); nothing for an unknown
// one.
std::optional<TextMode> ParseTextMode(std::string_view value);

// How much of a file's start auto mode decides on.
inline constexpr std::size_t kTextDecisionSize = 64 * 1024;

// True when bytes (a file's start) are UTF-8 text: valid UTF-8 (a character
// broken off at the end aside) without a NUL byte, holding a multi-byte
// character, or line feeds and no carriage return.
bool LooksLikeUtf8Text(std::string_view bytes);

// The same judgement on a file's start that comes in pieces, as the viewer
// reads it: after each piece, what LooksLikeUtf8Text says of all taken so far.
class Utf8TextJudge {
 public:
  void Take(std::string_view piece);
  bool LooksLikeUtf8Text() const { return !invalid_ && (multiByte_ || (lineFeed_ && !carriageReturn_)); }

 private:
  std::string brokenOff_;  // the start of a character that the last piece broke off
  bool invalid_ = false;  // a byte that is no UTF-8, or a NUL
  bool multiByte_ = false;
  bool lineFeed_ = false;
  bool carriageReturn_ = false;
};

// The file source seen through the filter for the mode; kDos gives it back
// as it is.
std::unique_ptr<ByteSource> TextSource(std::unique_ptr<ByteSource> file, TextMode mode);

// An opener whose files are seen through the filter for the mode.
FileOpener TextOpener(FileOpener open, TextMode mode);

}  // namespace platform
