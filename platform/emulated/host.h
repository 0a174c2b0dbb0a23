#pragma once
// A display backend: what presents the machine's screens and feeds its
// keyboard. The viewer never sees it; adding a display is adding a Host.

#include <chrono>
#include <cstdint>
#include <string_view>

namespace platform {

struct Machine;

class Host {
 public:
  virtual ~Host() = default;

  // The video mode was set; the text screen or the picture is now clear.
  virtual void VideoModeSet(Machine&) {}
  // A character went to the text screen while in text mode (control codes
  // included), in the machine's current attribute.
  virtual void TextWritten(Machine&, uint8_t /*character*/) {}
  // Take host events into the key buffer, present the picture when due.
  // Called on every key test and key read; never blocks.
  virtual void Poll(Machine&) {}
  // Sleeps on the display's events until the moment given, or until one
  // comes sooner (a key, a closed window, a signal), presenting the picture
  // when a frame falls due meanwhile. The machine's pace is kept this way
  // (see platform/emulated/machine_clock.h).
  virtual void SleepUntil(Machine&, std::chrono::steady_clock::time_point moment);
  // Sleeps on the display's events until the key buffer holds a key, or a
  // signal has come (a Ctrl+C, which the caller takes).
  virtual void WaitForKey(Machine&) = 0;
  // The viewer is about to read a key: the picture is as the page left it.
  virtual void KeyReadStarting(Machine&) {}
  // The file (a pipe, a device) has no data yet and the viewer waits for it.
  // Called again and again while the wait lasts, with how long it has lasted:
  // take host events into the key buffer, as Poll does. A key waiting ends
  // the wait, and that refill of the file's buffer gives no bytes.
  virtual void FileReadWaiting(Machine& machine, std::chrono::milliseconds /*waited*/) { Poll(machine); }
  // The viewer has read its nth character from the file: this one.
  virtual void FileCharacterRead(Machine&, uint64_t /*count*/, uint8_t /*character*/) {}
  virtual void Bell(Machine&) {}
  // The run-time error report, one line with its line end.
  virtual void ErrorReport(std::string_view line);
  // The program has ended, with the screens as it left them: the last
  // moment to show them and to put the host's terminal or window back.
  virtual void ProgramEnded(Machine&) {}
};

}  // namespace platform
