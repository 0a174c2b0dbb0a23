#pragma once
// Pictures in pixels from inside tmux. tmux keeps its panes as text, so a
// sixel or kitty picture reaches the terminal around it only through tmux's
// passthrough (allow-passthrough on, tmux 3.3 and later): wrapped in a
// device control string "tmux;" with every Esc doubled, which tmux hands on
// untouched. The outer terminal's cursor is then wherever tmux last left
// it, so the wrapped bytes place it themselves, counted from the outer
// screen's corner, which is where the pane's offset comes in.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct TmuxPane {
  bool passthrough = false;  // allow-passthrough is on for the pane
  int top = 0;               // the pane's offset in the outer screen, in cells
  int left = 0;
  std::string outerTerm;  // TERM of the terminal tmux runs in
};

// What tmux says of the pane this process runs in (TMUX and TMUX_PANE in
// the environment); nothing outside tmux or when tmux does not answer.
// Asking runs tmux, which takes a few milliseconds: a question asked early
// is answered while the program does other things. A tmux that has not
// answered a second after the question gets no more time.
class TmuxQuestion {
 public:
  explicit TmuxQuestion(char** environment);  // asks, outside tmux not at all
  ~TmuxQuestion();
  TmuxQuestion(const TmuxQuestion&) = delete;
  TmuxQuestion& operator=(const TmuxQuestion&) = delete;

  // Whether the answer is in (or none is coming), so that Answer would not
  // wait.
  bool Answered() const;

  // Waits for the answer, up to its deadline; nothing a second time.
  std::optional<TmuxPane> Answer();

 private:
  pid_t child_ = -1;
  int answer_ = -1;  // the read end of tmux's standard output
  std::chrono::steady_clock::time_point deadline_;
};

// Asks and waits.
std::optional<TmuxPane> AskTmuxAboutPane(char** environment);

// The bytes wrapped for tmux to pass them on to the outer terminal.
std::string WrapForTmux(std::string_view bytes);

}  // namespace platform
