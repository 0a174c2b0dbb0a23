#pragma once
// platform/web: the display in a web page, for the viewer compiled to
// WebAssembly. The picture goes to the page's canvas, keys come from the
// page's key events, and the page is told how the program ended. The
// program runs on the page's own thread: each wait (for a key, for the next
// frame) hands control back to the browser until it is over.

#include <memory>

#include "platform/emulated/host.h"
#include "platform/host/settings.h"

namespace platform {

// A web page can always show the pictures.
bool WebPageUsable();

std::unique_ptr<Host> MakeWebDisplay(const Settings& settings);

}  // namespace platform
