// The wello program: chooses the display it runs on, builds the machine,
// runs the viewer and ends with the viewer's exit status.

#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/command_line.h"
#include "platform/display_adapter.h"
#include "platform/display_choice.h"
#include "platform/dos_text.h"
#include "platform/machine.h"
#include "platform/pace.h"
#include "platform/posix_file.h"
#include "platform/program.h"
#include "platform/settings.h"
#include "platform/shared/break_signal.h"
#include "platform/shared/missing_display.h"
#include "viewer/wello.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web_display.h"
#else
#include "platform/terminal/terminal_display.h"
#include "platform/window/scale_setting.h"
#include "platform/window/window_display.h"
#endif

namespace {

constexpr int kUsageScreenStatus = 1;

// The displays, in the order of the automatic choice. Compiled to
// WebAssembly, the program runs in a web page and shows its pages there.
constexpr platform::DisplayRow kDisplays[] = {
#ifdef __EMSCRIPTEN__
    {"web", platform::WebPageUsable, platform::MakeWebDisplay, "", ""},
#else
    {"window", platform::WindowSystemNamed, platform::MakeWindowDisplay,
     "there is no window system: neither DISPLAY nor WAYLAND_DISPLAY is set",
     "no window system (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
    {"terminal", platform::TerminalDisplayUsable, platform::MakeTerminalDisplay,
     "there is no controlling terminal (/dev/tty cannot be opened)", "no controlling terminal"},
#endif
};

}  // namespace

int main(int argc, char** argv) {
  platform::Machine machine;
  const std::string_view displaySetting = platform::SettingValue("WELLO_DISPLAY");
  const platform::DisplayChoice choice =
      platform::ChooseDisplay(kDisplays, displaySetting.empty() ? nullptr : displaySetting.data());
  // A bad setting still lets the usage screen come, on the text screen of
  // the missing display; the graphics mode then ends on it.
  if (choice.badSetting) platform::HoldBadSetting(machine, choice.problem);
  machine.pace = platform::ReadSetting(machine, "WELLO_PACE", platform::ParsePaceSetting, platform::kPeriodPace);
  machine.overscan = platform::ReadSetting(machine, "WELLO_OVERSCAN", platform::ParseOverscanSetting, false);
#ifndef __EMSCRIPTEN__
  // The window's own setting, which it reads as it opens; checked here too,
  // so that a bad value is reported whichever display shows the pages.
  platform::ReadSetting(machine, "WELLO_SCALE", platform::ParseScaleSetting, platform::ScaleFilter::kSharp);
#endif
  std::unique_ptr<platform::Host> display =
      choice.row ? choice.row->make() : platform::MakeMissingDisplay(choice.problem);
  // Ctrl+C in the terminal is Ctrl-Break, acted on by the viewer's next key
  // read or screen write.
  platform::CatchBreakSignal();
  machine.commandTail = platform::CommandTailFromArguments(argc, argv);
  machine.host = display.get();
  platform::OpenFailure openFailure;
  machine.openFile = platform::TextOpener(
      platform::OpenPosixFileNotingFailure(openFailure),
      platform::ReadSetting(machine, "WELLO_TEXT", platform::ParseTextMode, platform::TextMode::kDos));
  const int status = platform::RunProgram(machine, WelloProgram);
  // The display first puts the terminal back, with the whole usage screen
  // out, so that the line comes below it where both share a terminal.
  display.reset();
  if (status == kUsageScreenStatus && !openFailure.name.empty()) {
    std::fprintf(stderr, "wello: cannot open %s: %s\n", openFailure.name.c_str(), openFailure.reason.c_str());
  }
  return status;
}
