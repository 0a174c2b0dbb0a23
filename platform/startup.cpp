// The wello program: builds the machine, chooses the display it runs on,
// runs the viewer and ends with the viewer's exit status.

#include <memory>

#include "platform/break_signal.h"
#include "platform/command_line.h"
#include "platform/display_choice.h"
#include "platform/machine.h"
#include "platform/program.h"
#include "viewer/wello.h"

int main(int argc, char** argv) {
  // Ctrl+C in the terminal is Ctrl-Break, acted on by the viewer's next key
  // read or screen write.
  platform::CatchBreakSignal();
  platform::Machine machine;
  machine.commandTail = platform::CommandTailFromArguments(argc, argv);
  const std::unique_ptr<platform::Host> display =
      platform::ChooseDisplay(platform::DisplayEnvironment::OfThisProcess());
  machine.host = display.get();
  return platform::RunProgram(machine, WelloProgram);
}
