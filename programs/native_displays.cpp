// The displays of the native program: a window where a window system is
// named, else the terminal it runs in.

#include "platform/host/posix_file.h"
#include "platform/terminal/terminal_display.h"
#include "platform/window/window_display.h"
#include "programs/displays.h"

namespace {

constexpr platform::DisplayRow kDisplays[] = {
    {"window", platform::WindowSystemNamed, platform::MakeWindowDisplay,
     "there is no window system: neither DISPLAY nor WAYLAND_DISPLAY is set",
     "no window system (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
    {"terminal", platform::TerminalDisplayUsable, platform::MakeTerminalDisplay,
     "there is no controlling terminal (/dev/tty cannot be opened)", "no controlling terminal"},
};

}  // namespace

std::span<const platform::DisplayRow> Displays() { return kDisplays; }

std::unique_ptr<platform::ByteSource> OpenViewedFile(const std::string& name, int& dosError) {
  return platform::OpenPosixFile(name, dosError);
}
