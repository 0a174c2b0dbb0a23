// The wello program: builds the machine, chooses the display it runs on,
// runs the viewer and ends with the viewer's exit status.

#include <cstdio>
#include <memory>
#include <string>

#include "platform/break_signal.h"
#include "platform/command_line.h"
#include "platform/display_choice.h"
#include "platform/display_setting.h"
#include "platform/machine.h"
#include "platform/program.h"
#include "viewer/wello.h"

int main(int argc, char** argv) {
  std::string error;
  const std::unique_ptr<platform::Host> display =
      platform::ChooseDisplay(platform::DisplayEnvironment::OfThisProcess(), error);
  if (!display) {
    std::fprintf(stderr, "wello: %s\n", error.c_str());
    return platform::kBadDisplaySettingStatus;
  }
  // Ctrl+C in the terminal is Ctrl-Break, acted on by the viewer's next key
  // read or screen write.
  platform::CatchBreakSignal();
  platform::Machine machine;
  machine.commandTail = platform::CommandTailFromArguments(argc, argv);
  machine.host = display.get();
  return platform::RunProgram(machine, WelloProgram);
}
