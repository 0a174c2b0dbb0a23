// The display of the program compiled to WebAssembly: the web page it runs
// in, and the file the page hands it.

#include "encoders/page_animation.h"
#include "platform/web/page_file.h"
#include "platform/web/web_display.h"
#include "programs/displays.h"

namespace {

constexpr platform::DisplayRow kDisplays[] = {
    {"web", platform::WebPageUsable, platform::MakeWebDisplay, "", ""},
};

}  // namespace

std::span<const platform::DisplayRow> Displays() { return kDisplays; }

platform::RunRecording& platform::PageRunRecording() {
  static encoders::PageAnimation animation;
  return animation;
}

std::unique_ptr<platform::ByteSource> OpenViewedFile(const std::string& name, int& dosError) {
  return platform::OpenPageFile(name, dosError);
}
