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

// tmux answers in a few milliseconds; a server that is stopped or hangs
// never does, and the program goes on without it after this long.
inline constexpr std::chrono::milliseconds kTmuxAnswerTime{1000};

// What tmux says of the pane this process runs in (TMUX and TMUX_PANE in
// the environment); nothing outside tmux or when tmux does not answer.
// Asking runs tmux, which takes a few milliseconds: a question asked early
// is answered while the program does other things. A tmux that has not
// answered answerTime after the question gets no more time.
class TmuxQuestion {
 public:
  // Asks, outside tmux not at all.
  explicit TmuxQuestion(char** environment, std::chrono::milliseconds answerTime = kTmuxAnswerTime);
  ~TmuxQuestion();  // Answer(kWaitForIt)
  TmuxQuestion(const TmuxQuestion&) = delete;
  TmuxQuestion& operator=(const TmuxQuestion&) = delete;

  // Whether the answer is in (or none is coming), so that Answer would not
  // wait.
  bool Answered() const;

  // The answer, waited for up to its deadline, or taken only if it is in;
  // nothing a second time. A Ctrl+C (SIGINT, break_signal.h) ends the wait
  // at once, with no answer, and is left for the program to act on.
  enum Wait { kWaitForIt, kIfIn };
  std::optional<TmuxPane> Answer(Wait wait = kWaitForIt);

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
