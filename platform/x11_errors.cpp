/*
 * Puts a filter in front of the X11 error handler already in place.
 */
#include "platform/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace platform {
namespace {

XErrorHandler previousHandler = nullptr;

int OnX11Error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousHandler ? previousHandler(display, error) : 0;
}

}  // namespace

void PassOverEventsSentToClosedWindows() {
  // A second call would save OnX11Error as its own predecessor, and the next other error would
  // recurse without end.
  if (previousHandler) return;
  previousHandler = XSetErrorHandler(OnX11Error);
}

}  // namespace platform
