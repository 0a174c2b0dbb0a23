#include "platform/program.h"

#include <signal.h>

#include <cstdio>
#include <thread>

#include "platform/emulated/host.h"
#include "platform/emulated/machine.h"

namespace platform {
namespace {

struct ProgramEnd {
  int status;
};

}  // namespace

void Host::SleepUntil(Machine&, std::chrono::steady_clock::time_point moment) {
  std::this_thread::sleep_until(moment);
}

// A reader of standard output that has gone away loses the report, but must
// not end the program by SIGPIPE: the status is the error's.
void Host::ErrorReport(std::string_view line) {
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  ::sigaction(SIGPIPE, &previous, nullptr);
}

void EndProgram(int status) { throw ProgramEnd{status}; }

void RuntimeError(int errorNumber) {
  // The address names no real code: segment and offset of the failing call
  // have no meaning on this machine, so a fixed one is shown.
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at 0000:0000.\n", errorNumber);
  TheMachine().host->ErrorReport(line);
  EndProgram(errorNumber);
}

int RunProgram(Machine& machine, const std::function<void()>& body) {
  struct ActiveScope {
    Machine* previous;
    ~ActiveScope() { activeMachine = previous; }
  } scope{activeMachine};
  activeMachine = &machine;
  int status = 0;
  try {
    body();
  } catch (const ProgramEnd& end) {
    status = end.status & 0xFF;
  }
  if (machine.host) machine.host->ProgramEnded(machine);
  return status;
}

}  // namespace platform
