// Pictures passed through tmux to the terminal outside it, and the question
// to tmux about its pane.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/emulated/break_signal.h"
#include "platform/terminal/tmux_passthrough.h"
#include "tests/support/viewer_harness.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

TEST(WrapForTmux, DoublesEveryEscInsideOneDeviceControlString) {
  EXPECT_EQ(WrapForTmux("\x1bPq#1\x1b\\"), "\x1bPtmux;\x1b\x1bPq#1\x1b\x1b\\\x1b\\");
}

// A tmux server of its own, stopped: it takes questions and never answers.
// Its socket is named relative to the test's folder: a socket's path has
// room for about 100 characters, fewer than $TMPDIR's may take.
class StoppedTmuxServer {
 public:
  StoppedTmuxServer() {
    folder_ = wello_test::FreshTemporaryFolder();
    socket_ = folder_ + "/server";
    if (std::system(("env -u TMUX tmux -S " + socket_ + " -f /dev/null new-session -d").c_str()) != 0) {
      throw std::runtime_error("tmux cannot start a server (scripts/install-packages --tests)");
    }
    FILE* pid = ::popen(("tmux -S " + socket_ + " display -p '#{pid}'").c_str(), "r");
    if (pid == nullptr || std::fscanf(pid, "%d", &pid_) != 1) throw std::runtime_error("tmux gives no server pid");
    ::pclose(pid);
    ::kill(pid_, SIGSTOP);
  }
  ~StoppedTmuxServer() {
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // TMUX as tmux sets it in its panes.
  std::string TmuxVariable() const { return "TMUX=" + socket_ + "," + std::to_string(pid_) + ",0"; }

 private:
  std::string folder_;
  std::string socket_;
  int pid_ = 0;
};

// SIGINT sent to this process from another thread until the call returns.
void WhileInterrupted(const std::function<void()>& call) {
  std::atomic<bool> done{false};
  std::thread sender([&done] {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);  // so that it reaches the waiting thread
    while (!done) {
      ::kill(::getpid(), SIGINT);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  call();
  done = true;
  sender.join();
}

// A server that never answers would hold the program for the question's
// whole time; Ctrl+C ends the wait at once, and is left pending for the
// program to end on. The question's time here is an hour: a wait that
// Ctrl+C does not end outlasts the test's own time limit.
TEST(TmuxQuestion, CtrlCEndsTheWaitForAServerThatDoesNotAnswer) {
  const StoppedTmuxServer server;
  std::string tmux = server.TmuxVariable();
  std::string pane = "TMUX_PANE=%0";
  char* environment[] = {tmux.data(), pane.data(), nullptr};
  struct sigaction before {};
  ::sigaction(SIGINT, nullptr, &before);
  CatchBreakSignal();

  // The server is silent: without Ctrl+C the question lasts its time.
  {
    constexpr std::chrono::milliseconds kShortTime{200};
    const Clock::time_point start = Clock::now();
    TmuxQuestion question(environment, kShortTime);
    EXPECT_FALSE(question.Answer());
    EXPECT_GE(Clock::now() - start, kShortTime) << "the stopped server answered";
  }
  struct Row {
    const char* name;
    TmuxQuestion::Wait wait;
    std::function<void(const std::function<void()>&)> around;
  };
  const Row rows[] = {
      {"Ctrl+C before the wait", TmuxQuestion::kWaitForIt,
       [](const std::function<void()>& call) {
         ::raise(SIGINT);
         call();
       }},
      {"Ctrl+C during the wait", TmuxQuestion::kWaitForIt, WhileInterrupted},
      {"after Ctrl-Break, an answer not in is not waited for", TmuxQuestion::kIfIn,
       [](const std::function<void()>& call) { call(); }},
  };
  for (const Row& row : rows) {
    TmuxQuestion question(environment, std::chrono::hours(1));
    std::optional<TmuxPane> answer;
    row.around([&] { answer = question.Answer(row.wait); });
    EXPECT_FALSE(answer) << row.name;
    EXPECT_EQ(TakeBreakSignal(), row.wait == TmuxQuestion::kWaitForIt) << row.name << ": the break is left to act on";
  }
  ::sigaction(SIGINT, &before, nullptr);
}

}  // namespace
}  // namespace platform
