// The wello program: chooses the display it runs on, builds the machine,
// runs the viewer and ends with the viewer's exit status.

#include <cstdio>
#include <memory>

#include "platform/command_line.h"
#include "platform/emulated/break_signal.h"
#include "platform/emulated/machine.h"
#include "platform/host/display_choice.h"
#include "platform/host/end_hints.h"
#include "platform/host/help_request.h"
#include "platform/host/posix_file.h"
#include "platform/host/setting_hints.h"
#include "platform/host/settings.h"
#include "platform/none/missing_display.h"
#include "platform/program.h"
#include "programs/displays.h"
#include "viewer/usage.h"
#include "viewer/wello.h"

int main(int argc, char** argv) {
  platform::Machine machine;
  platform::Settings settings = platform::ReadSettings();
  const platform::DisplayChoice choice = platform::ChooseDisplay(Displays(), settings.display);
  // A bad WELLO_DISPLAY is the first setting's fault, reported before any
  // other. The usage screen still comes, on the text screen of the missing
  // display; the graphics mode then ends on it.
  if (choice.badSetting) settings.badSetting = choice.problem;
  std::unique_ptr<platform::Host> display =
      choice.row ? choice.row->make(settings) : platform::MakeMissingDisplay(choice.problem);
  // Ctrl+C in the terminal is Ctrl-Break, acted on by the viewer's next key
  // read or screen write.
  platform::CatchBreakSignal();
  machine.commandTail = platform::CommandTailFromArguments(argc, argv);
  // --help, -h and --version bring the usage screen with no file to open,
  // and the manual's name after it.
  const platform::HelpRequest help = platform::AskedForHelp(platform::FirstWord(machine.commandTail));
  if (help != platform::HelpRequest::kNone) machine.commandTail.clear();
  machine.host = display.get();
  platform::OpenFailure openFailure;
  machine.openFile = platform::NotingOpenFailure(OpenViewedFile, openFailure);
  machine.shownInRealTime = true;
  platform::ApplySettings(settings, machine);
  const int status = platform::RunProgram(machine, WelloProgram);
  // The display first puts the terminal back, with the whole usage screen
  // out, so that the line comes below it where both share a terminal.
  display.reset();
  if (status == kUsageStatus) platform::ReportOpenFailure("wello", openFailure);
  // What would have shown more goes last.
  platform::NoteSettingHints(machine, platform::WelloHintWords(argc > 0 ? argv[0] : "wello", machine));
  platform::WriteEndHints();
  if (help != platform::HelpRequest::kNone) {
    std::fprintf(stderr, "%s\n", platform::HelpLine("wello", help, PROGRAM_VERSION).c_str());
  }
  return status;
}
