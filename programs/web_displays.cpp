// The display of the program compiled to WebAssembly: the web page it runs
// in.

#include "platform/web/web_display.h"
#include "programs/displays.h"

namespace {

constexpr platform::DisplayRow kDisplays[] = {
    {"web", platform::WebPageUsable, platform::MakeWebDisplay, "", ""},
};

}  // namespace

std::span<const platform::DisplayRow> Displays() { return kDisplays; }
