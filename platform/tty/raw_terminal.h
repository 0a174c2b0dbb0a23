#pragma once
// The one owner of the controlling terminal's state. It saves the terminal's
// settings when it opens it and has one way back to them, which every way
// out takes: the owner's end, leaving the picture screen, process exit, and
// every signal that ends a process (hang-up, termination, crashes, broken
// pipes, timers, ...), whose handlers put the terminal back with plain
// writes and then let the signal take its default course. A stop (Ctrl+Z,
// SIGTSTP) puts it back too; after SIGCONT the owner brings its own state
// back with Resume. Only one may be open at a time.

#include <signal.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  int pixelWidth = 0;  // 0 when the terminal does not say
  int pixelHeight = 0;
};

class RawTerminal {
 public:
  RawTerminal() = default;
  ~RawTerminal();  // Restore, and the signals back to what they were
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  // Opens /dev/tty and saves its settings; false when there is none.
  bool Open();
  bool IsOpen() const;
  TerminalSize Size() const;

  // Keys arrive one by one, unechoed; Ctrl+C and Ctrl+Z stay the signals
  // SIGINT and SIGTSTP.
  void EnterRawInput();
  // The alternate screen, cleared, without a cursor. leaveFirst is sent
  // first on the way back (to remove pictures the terminal keeps).
  void EnterPictureScreen(std::string_view leaveFirst);
  // What is sent first on the way back from now on.
  void SetPictureScreenLeave(std::string_view leaveFirst);
  // Everything as it was when the terminal was opened.
  void Restore();
  // The alternate screen is there now (not left for a stop).
  bool PictureScreenShown() const;

  // True once after each time the process was continued from a stop.
  static bool TakeContinue();
  // Raw input and the picture screen back as the owner had them, once the
  // process is in the terminal's foreground again: true when the picture
  // screen came back (cleared, to be drawn again).
  bool Resume();

  void Write(std::string_view bytes);

  // What the terminal has sent, without waiting, up to 64 KB: possibly
  // nothing; no value when the terminal has hung up.
  std::optional<std::string> ReadAvailable();

  enum class Wake { kInput, kTimeout, kSignal, kHangUp };
  // Sleeps until input comes, timeoutMs passes (-1: no limit) or a signal is
  // caught. signalCame is asked with SIGINT, SIGWINCH, SIGCONT and SIGTSTP
  // held back, so that none slips in between the question and the sleep.
  Wake WaitForInput(int timeoutMs, const std::function<bool()>& signalCame);

  // True once for every resize of the terminal since the last call.
  static bool TakeResize();

  // Holds those signals back in this thread while it lives. Threads
  // started meanwhile (a library's workers) keep them held for good, so
  // that those signals always reach the thread that sleeps in WaitForInput.
  class WakeSignalsHeld {
   public:
    WakeSignalsHeld();
    ~WakeSignalsHeld();
    WakeSignalsHeld(const WakeSignalsHeld&) = delete;
    WakeSignalsHeld& operator=(const WakeSignalsHeld&) = delete;

   private:
    sigset_t previous_;
  };
};

}  // namespace platform
