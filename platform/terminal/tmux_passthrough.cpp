#include "platform/terminal/tmux_passthrough.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/emulated/break_signal.h"
#include "platform/terminal/terminal_capabilities.h"

namespace platform {
namespace {

// The next field of text, from at on, up to a '|' or the line's end.
std::string_view Field(std::string_view text, std::size_t& at) {
  const std::size_t start = std::min(at, text.size());
  std::size_t stop = start;
  while (stop < text.size() && text[stop] != '|' && text[stop] != '\n') ++stop;
  at = stop + 1;
  return text.substr(start, stop - start);
}

bool Number(std::string_view field, int& value) {
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  return error == std::errc{} && end == field.data() + field.size();
}

}  // namespace

TmuxQuestion::TmuxQuestion(char** environment, std::chrono::milliseconds answerTime) {
  if (EnvironmentVariable(environment, "TMUX").empty()) return;
  std::string pane(EnvironmentVariable(environment, "TMUX_PANE"));
  char tmux[] = "tmux";
  char display[] = "display-message";
  char print[] = "-p";
  char target[] = "-t";
  char format[] = "#{pane_top}|#{pane_left}|#{client_termname}|#{allow-passthrough}";
  char* withPane[] = {tmux, display, print, target, pane.data(), format, nullptr};
  char* withoutPane[] = {tmux, display, print, format, nullptr};
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int failed = ::posix_spawnp(&child_, tmux, &actions, nullptr, pane.empty() ? withoutPane : withPane,
                                    environment);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (failed != 0) {
    ::close(pipeEnds[0]);
    child_ = -1;
    return;
  }
  answer_ = pipeEnds[0];
  deadline_ = std::chrono::steady_clock::now() + answerTime;
}

TmuxQuestion::~TmuxQuestion() { Answer(); }

bool TmuxQuestion::Answered() const {
  if (answer_ < 0) return true;
  pollfd answer{answer_, POLLIN, 0};
  return ::poll(&answer, 1, 0) != 0;
}

std::optional<TmuxPane> TmuxQuestion::Answer(Wait wait) {
  if (answer_ < 0) return std::nullopt;
  std::string output;
  bool answered = false;
  // SIGINT is let in only while waiting, so that one that comes just before
  // the wait ends it too.
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
  while (!BreakSignalPending()) {
    const auto left = std::chrono::ceil<std::chrono::nanoseconds>(deadline_ - std::chrono::steady_clock::now());
    const auto nanoseconds = wait == kIfIn ? 0 : std::max<long long>(left.count(), 0);
    const timespec limit{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
    pollfd answer{answer_, POLLIN, 0};
    const int ready = ::ppoll(&answer, 1, &limit, &previous);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;  // out of time
    char buffer[256];
    const ssize_t count = ::read(answer_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      answered = count == 0;
      break;
    }
    // An answer is a line; more is not tmux's.
    if (output.size() < 4096) output.append(buffer, static_cast<std::size_t>(count));
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(answer_);
  answer_ = -1;
  if (!answered) ::kill(child_, SIGKILL);
  int status = 0;
  while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  if (!answered) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  std::size_t at = 0;
  TmuxPane result;
  if (!Number(Field(output, at), result.top) || !Number(Field(output, at), result.left)) return std::nullopt;
  result.outerTerm = Field(output, at);
  // tmux before 3.3 knows no such option and gives nothing for it.
  const std::string_view allowed = Field(output, at);
  result.passthrough = allowed == "1" || allowed == "on" || allowed == "all";
  return result;
}

std::optional<TmuxPane> AskTmuxAboutPane(char** environment) { return TmuxQuestion(environment).Answer(); }

std::string WrapForTmux(std::string_view bytes) {
  std::string wrapped = "\x1bPtmux;";
  wrapped.reserve(bytes.size() + bytes.size() / 16 + 16);
  for (const char byte : bytes) {
    if (byte == '\x1b') wrapped += '\x1b';
    wrapped += byte;
  }
  wrapped += "\x1b\\";
  return wrapped;
}

}  // namespace platform
