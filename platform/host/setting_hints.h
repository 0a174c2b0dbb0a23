#pragma once
// Where a run shows less than a setting the user has not given would show,
// the user is told so where they look: in the window's title while the file
// is shown, and in one line a hint once the program has ended (see
// platform/host/end_hints.h). Never on the picture, which stays the old PC's.
//   - The file reads as UTF-8 text (as WELLO_TEXT=auto would take it), judged
//     on the bytes the viewer reads anyway, of the first kTextDecisionSize:
//     the file is never read more, nor a pipe otherwise, for the hint.
//   - A character drawn in columns 79 or 80 fell beyond the picture's right
//     edge, which WELLO_OVERSCAN=1 shows.

#include <functional>
#include <string>
#include <string_view>

#include "platform/emulated/machine.h"

namespace platform {

// How a program names the settings in its hints, and the command that
// shows the file better, which each hint line ends with, ready to paste.
struct HintWords {
  std::string_view program;   // the lines' "PROGRAM: "
  std::string_view utf8Text;  // what shows UTF-8 text as such
  std::string_view overscan;  // what shows the pixels beyond the picture
  // The run's command line again with one of those added, its words quoted
  // for the shell.
  std::function<std::string(std::string_view setting)> command;
};

// wello's words; invokedAs is the program's name as the user started it.
// Its command is the setting before the program and the file's name, the
// first word of the command line (WELLO_TEXT=auto wello README.md).
HintWords WelloHintWords(std::string_view invokedAs, const Machine& machine);

// An opener whose files tell shownLess whether the start read of them looks
// like UTF-8 text. Their reads reach the file as they are.
FileOpener WatchedForUtf8Text(FileOpener open, ShownLess& shownLess);

// The window title's short note of the hints that apply now, as
// " (UTF-8? WELLO_TEXT=auto)", and a display's own note after them; empty
// when there is none.
std::string TitleHint(const Machine& machine, std::string_view displayNote = {});

// The title while the file is shown (the window's, the terminal's):
// "WELLO - " and the file's quoted name, the first word of the command
// line, then the pace when it is not the period one, "[end]" once the
// viewer has found the file's end (it waits for the key that ends it), and
// TitleHint with the display's note; "WELLO" without a name.
std::string RunTitle(const Machine& machine, std::string_view displayNote = {});

// Notes the hints that apply to the run as lines for the end, naming the
// file (the first word of the command line).
void NoteSettingHints(const Machine& machine, const HintWords& words);

}  // namespace platform
