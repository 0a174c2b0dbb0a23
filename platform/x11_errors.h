#pragma once
// X11 reports a failed request later, and by default ends the process. SDL
// wakes its own wait for events by sending the window an event over a
// second connection; when the window is closed just then, the X server
// answers that event with BadWindow, long after it could matter.

namespace platform {

// From now on BadWindow for a sent event is passed over; every other X11
// error goes to the handler that was in place before. Needs no connection,
// and does nothing to a program that uses no X11.
void PassOverEventsSentToClosedWindows();

}  // namespace platform
