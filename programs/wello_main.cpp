// The wello program: chooses the display it runs on, builds the machine,
// runs the viewer and ends with the viewer's exit status.

#include <memory>
#include <string_view>

#include "platform/command_line.h"
#include "platform/display_adapter.h"
#include "platform/host/display_choice.h"
#include "platform/host/posix_file.h"
#include "platform/host/scale_setting.h"
#include "platform/host/settings.h"
#include "platform/host/text_filter.h"
#include "platform/machine.h"
#include "platform/none/missing_display.h"
#include "platform/pace.h"
#include "platform/program.h"
#include "platform/tty/break_signal.h"
#include "programs/displays.h"
#include "viewer/wello.h"

int main(int argc, char** argv) {
  platform::Machine machine;
  const std::string_view displaySetting = platform::SettingValue("WELLO_DISPLAY");
  const platform::DisplayChoice choice =
      platform::ChooseDisplay(Displays(), displaySetting.empty() ? nullptr : displaySetting.data());
  // A bad setting still lets the usage screen come, on the text screen of
  // the missing display; the graphics mode then ends on it.
  if (choice.badSetting) platform::HoldBadSetting(machine, choice.problem);
  machine.pace = platform::ReadSetting(machine, "WELLO_PACE", platform::ParsePaceSetting, platform::kPeriodPace);
  machine.overscan = platform::ReadSetting(machine, "WELLO_OVERSCAN", platform::ParseOverscanSetting, false);
  // The window's own setting, which it reads as it opens; checked here too,
  // so that a bad value is reported whichever display shows the pages.
  platform::ReadSetting(machine, "WELLO_SCALE", platform::ParseScaleSetting, platform::ScaleFilter::kSharp);
  const std::unique_ptr<platform::Host> display =
      choice.row ? choice.row->make() : platform::MakeMissingDisplay(choice.problem);
  // Ctrl+C in the terminal is Ctrl-Break, acted on by the viewer's next key
  // read or screen write.
  platform::CatchBreakSignal();
  machine.commandTail = platform::CommandTailFromArguments(argc, argv);
  machine.host = display.get();
  machine.openFile = platform::TextOpener(
      platform::OpenPosixFile,
      platform::ReadSetting(machine, "WELLO_TEXT", platform::ParseTextMode, platform::TextMode::kDos));
  return platform::RunProgram(machine, WelloProgram);
}
