#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace wello_test {

std::string ChildOutcome::Describe() const {
  if (timedOut) return "still running at the deadline";
  if (signal != 0) return "killed by signal " + std::to_string(signal);
  return "exit status " + std::to_string(status) + (err.empty() ? "" : ", stderr: " + err);
}

ChildOutcome RunChild(const std::vector<std::string>& arguments, const ChildOptions& options) {
  ChildOutcome outcome;
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The parent's environment with the options' settings in place of its own.
  std::vector<char*> environment;
  for (char** setting = environ; *setting; ++setting) {
    const std::string_view name(*setting, std::strcspn(*setting, "="));
    const bool replaced = std::any_of(options.environment.begin(), options.environment.end(),
                                      [name](const std::string& own) { return own.starts_with(std::string(name) + "="); });
    if (!replaced) environment.push_back(*setting);
  }
  for (const std::string& setting : options.environment) environment.push_back(const_cast<char*>(setting.c_str()));
  environment.push_back(nullptr);

  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
    outcome.err = "cannot make pipes";
    return outcome;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    const int input = ::open("/dev/null", O_RDONLY);
    ::dup2(input, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), environment.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);

  const auto deadline = std::chrono::steady_clock::now() + options.deadline;
  std::array<pollfd, 2> streams{{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(child, SIGKILL);
      outcome.timedOut = true;
      break;
    }
    if (::poll(streams.data(), streams.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (std::size_t i = 0; i < streams.size(); ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t count = ::read(streams[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        ::close(streams[i].fd);
        streams[i].fd = -1;  // poll passes over negative descriptors
        --open;
      }
    }
  }
  for (const pollfd& stream : streams) {
    if (stream.fd >= 0) ::close(stream.fd);
  }
  // The output is closed; the child may still be running.
  int waitStatus = 0;
  rusage usage{};
  for (;;) {
    const pid_t ended = ::wait4(child, &waitStatus, outcome.timedOut ? 0 : WNOHANG, &usage);
    if (ended == child || (ended < 0 && errno != EINTR)) break;
    if (ended == 0 && std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      outcome.timedOut = true;
    } else if (ended == 0) {
      ::usleep(5000);
    }
  }
  outcome.peakMemoryKb = usage.ru_maxrss;
  if (WIFEXITED(waitStatus)) {
    outcome.exited = !outcome.timedOut;
    outcome.status = WEXITSTATUS(waitStatus);
  } else if (WIFSIGNALED(waitStatus) && !outcome.timedOut) {
    outcome.signal = WTERMSIG(waitStatus);
  }
  return outcome;
}

}  // namespace wello_test
