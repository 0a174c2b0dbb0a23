// The wello program: builds the machine, runs the viewer on it and ends with
// the viewer's exit status.

#include <cstdio>

#include "platform/command_line.h"
#include "platform/machine.h"
#include "platform/program.h"
#include "platform/scripted_host.h"
#include "viewer/wello.h"

int main(int argc, char** argv) {
  platform::ScriptedHost host;
  platform::Machine machine;
  machine.host = &host;
  machine.commandTail = platform::CommandTailFromArguments(argc, argv);
  const int status = platform::RunProgram(machine, WelloProgram);
  std::fwrite(host.errorReport.data(), 1, host.errorReport.size(), stdout);
  return status;
}
