#pragma once
// Runs a program as a child process, as a user would start it, and reports
// how it ended, what it printed and its peak memory.

#include <chrono>
#include <string>
#include <vector>

namespace wello_test {

struct ChildOutcome {
  bool exited = false;    // ended by itself with an exit status
  int status = -1;        // its exit status, when it exited
  int signal = 0;         // the signal that ended it, when one did
  bool timedOut = false;  // still running at the deadline, and killed
  std::string out;
  std::string err;
  long peakMemoryKb = 0;  // largest resident set

  // How it ended, in words, for failure messages.
  std::string Describe() const;
};

struct ChildOptions {
  std::string workingDirectory;  // the parent's when empty
  std::chrono::seconds deadline{30};
  std::vector<std::string> environment = {};  // NAME=VALUE, in place of the parent's NAME
};

// Runs arguments[0] (a path, not searched for) with the arguments, its
// standard input from /dev/null.
ChildOutcome RunChild(const std::vector<std::string>& arguments, const ChildOptions& options = {});

}  // namespace wello_test
