// The wello program: builds the machine, runs the viewer on it and ends with
// the viewer's exit status.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/break_signal.h"
#include "platform/command_line.h"
#include "platform/display_setting.h"
#include "platform/machine.h"
#include "platform/program.h"
#include "platform/scripted_host.h"
#include "platform/terminal_display.h"
#include "viewer/wello.h"

int main(int argc, char** argv) {
  std::string error;
  const std::optional<platform::DisplaySetting> setting =
      platform::ParseDisplaySetting(std::getenv("WELLO_DISPLAY"), error);
  if (!setting) {
    std::fprintf(stderr, "wello: %s\n", error.c_str());
    return platform::kBadDisplaySettingStatus;
  }
  platform::CatchBreakSignal();

  // The terminal display where the terminal can show it; the in-memory one
  // otherwise.
  std::unique_ptr<platform::Host> host;
  platform::ScriptedHost* inMemory = nullptr;
  if (*setting == platform::DisplaySetting::kTerminal ||
      (*setting == platform::DisplaySetting::kAutomatic && platform::TerminalDisplayUsable())) {
    host = platform::MakeTerminalDisplay();
  } else {
    auto scripted = std::make_unique<platform::ScriptedHost>();
    inMemory = scripted.get();
    host = std::move(scripted);
  }

  platform::Machine machine;
  machine.host = host.get();
  machine.commandTail = platform::CommandTailFromArguments(argc, argv);
  const int status = platform::RunProgram(machine, WelloProgram);
  if (inMemory) std::fwrite(inMemory->errorReport.data(), 1, inMemory->errorReport.size(), stdout);
  return status;
}
