#include "platform/tty/raw_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/tty/write_all.h"

namespace platform {
namespace {

// The signals whose default action ends the process (all but SIGKILL, which
// cannot be caught, and SIGINT, which is Ctrl-Break). Their handlers restore
// the terminal and raise the signal again with the default action. The
// real-time signals are added to these at run time.
constexpr int kEndingSignals[] = {SIGHUP,  SIGTERM, SIGQUIT,   SIGSEGV, SIGBUS,  SIGFPE,    SIGABRT,
                                  SIGILL,  SIGTRAP, SIGSYS,    SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF,
                                  SIGUSR1, SIGUSR2, SIGXCPU,   SIGXFSZ, SIGIO,   SIGPWR,    SIGSTKFLT};
constexpr std::size_t kEndingSignalCount = std::size(kEndingSignals);
constexpr std::size_t kMostRealTimeSignals = 64;
constexpr std::size_t kMostReadAtOnce = 64 * 1024;

// String terminator first: a signal may come in the middle of a picture
// sent as a device control or application string. While the picture is
// shown the terminal reports the mouse's clicks and wheel (SGR form where
// it has it), which turn the page, rather than turning the wheel into
// arrow keys or selecting text; the text screen gets the mouse back.
constexpr char kLeaveStart[] = "\x1b\\";
constexpr char kLeaveEnd[] = "\x1b[0m\x1b[?1006l\x1b[?1000l\x1b[?25h\x1b[?1049l";
constexpr char kEnterPictureScreen[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[?1000h\x1b[?1006h";

// Everything the restore path needs, in static storage so that the signal
// handlers can reach it without allocating.
struct TerminalState {
  int descriptor = -1;
  termios saved{};
  termios raw{};
  // What the terminal is in now; a stop puts it back for the while.
  volatile sig_atomic_t rawInput = 0;
  volatile sig_atomic_t pictureScreen = 0;
  // What the owner asked for, to come back to after a stop.
  bool wantRawInput = false;
  bool wantPictureScreen = false;
  char leaveSequence[256] = {};
  std::size_t leaveLength = 0;
  int endingSignals[kEndingSignalCount + kMostRealTimeSignals] = {};
  std::size_t endingSignalCount = 0;
  struct sigaction previous[kEndingSignalCount + kMostRealTimeSignals] = {};
  struct sigaction previousResize = {};
  struct sigaction previousStop = {};
  struct sigaction previousContinue = {};
};

TerminalState state;
std::atomic<bool> resized{false};
std::atomic<bool> continued{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// A stack for the crash handlers, since a crash may be a stack overflow.
alignas(16) char signalStack[64 * 1024];

// Counts the stops, so that a write can tell one came while it went on.
volatile sig_atomic_t stops = 0;

// The one restore path. Uses only write and tcsetattr, which are safe in a
// signal handler.
void RestoreTerminalState() {
  if (state.descriptor < 0) return;
  if (state.pictureScreen) {
    WriteAll(state.descriptor, {state.leaveSequence, state.leaveLength});
    state.pictureScreen = 0;
  }
  if (state.rawInput) {
    ::tcsetattr(state.descriptor, TCSAFLUSH, &state.saved);
    state.rawInput = 0;
  }
}

void OnEndingSignal(int signal) {
  const int savedErrno = errno;
  RestoreTerminalState();
  errno = savedErrno;
  // The handler was reset to the default on entry and the signal is not
  // held back, so this ends the process as the signal would have.
  ::raise(signal);
}

void OnResize(int) { resized.store(true); }

// Ctrl+Z, or SIGTSTP from outside: the terminal is put back for the shell
// before the process stops, as it would be at the end. Coming back is left
// to the owner, told by SIGCONT.
void OnStop(int signal) {
  const int savedErrno = errno;
  stops = stops + 1;
  RestoreTerminalState();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  ::sigaction(signal, &stop, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);  // for this thread; safe in a handler
  ::raise(signal);  // stops here until SIGCONT
  ::sigaction(signal, &ours, nullptr);
  errno = savedErrno;
}

// After any stop, SIGSTOP too, which cannot be caught.
void OnContinue(int) { continued.store(true); }

struct sigaction Handler(void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return action;
}

void RestoreAtExit() { RestoreTerminalState(); }

void InstallHandlers() {
  static bool stackSet = false;
  if (!stackSet) {
    stack_t stack{};
    stack.ss_sp = signalStack;
    stack.ss_size = sizeof signalStack;
    stackSet = ::sigaltstack(&stack, nullptr) == 0;
    std::atexit(RestoreAtExit);
  }
  state.endingSignalCount = 0;
  for (const int signal : kEndingSignals) state.endingSignals[state.endingSignalCount++] = signal;
  for (int signal = SIGRTMIN; signal <= SIGRTMAX && state.endingSignalCount < std::size(state.endingSignals);
       ++signal) {
    state.endingSignals[state.endingSignalCount++] = signal;
  }
  const struct sigaction ending = Handler(OnEndingSignal, SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
  for (std::size_t i = 0; i < state.endingSignalCount; ++i) {
    ::sigaction(state.endingSignals[i], nullptr, &state.previous[i]);
    // A signal the parent chose to ignore stays ignored.
    if (state.previous[i].sa_handler == SIG_IGN) continue;
    ::sigaction(state.endingSignals[i], &ending, nullptr);
  }
  // Not restarted: a sleeping wait wakes up.
  const struct sigaction resize = Handler(OnResize, 0);
  ::sigaction(SIGWINCH, &resize, &state.previousResize);
  const struct sigaction stop = Handler(OnStop, 0);
  ::sigaction(SIGTSTP, &stop, &state.previousStop);
  const struct sigaction resume = Handler(OnContinue, 0);
  ::sigaction(SIGCONT, &resume, &state.previousContinue);
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < state.endingSignalCount; ++i) {
    ::sigaction(state.endingSignals[i], &state.previous[i], nullptr);
  }
  ::sigaction(SIGWINCH, &state.previousResize, nullptr);
  ::sigaction(SIGTSTP, &state.previousStop, nullptr);
  ::sigaction(SIGCONT, &state.previousContinue, nullptr);
}

bool InForeground() { return ::tcgetpgrp(state.descriptor) == ::getpgrp(); }

}  // namespace

RawTerminal::~RawTerminal() {
  if (state.descriptor < 0) return;
  RestoreTerminalState();
  RemoveHandlers();
  ::close(state.descriptor);
  state.descriptor = -1;
}

bool RawTerminal::Open() {
  if (state.descriptor >= 0) return true;
  const int descriptor = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return false;
  if (!::isatty(descriptor) || ::tcgetattr(descriptor, &state.saved) != 0) {
    ::close(descriptor);
    return false;
  }
  state.descriptor = descriptor;
  InstallHandlers();
  return true;
}

bool RawTerminal::IsOpen() const { return state.descriptor >= 0; }

TerminalSize RawTerminal::Size() const {
  winsize size{};
  if (state.descriptor < 0 || ::ioctl(state.descriptor, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

void RawTerminal::EnterRawInput() {
  if (state.descriptor < 0 || state.wantRawInput) return;
  termios& raw = state.raw;
  raw = state.saved;
  raw.c_iflag &= ~(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  // The terminal's interrupt and suspend characters (Ctrl+C, Ctrl+Z) stay
  // signals, so that they act whatever reads the terminal, even the viewer
  // reading /dev/tty as its file; the quit character is only a key.
  raw.c_lflag &= ~(ECHO | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  // A read waits for a byte: a shell that finds the terminal like this
  // after a stop that could not be caught (SIGSTOP) waits too, where it
  // would take an empty read for the end of its input and exit.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  state.rawInput = 1;
  state.wantRawInput = true;
  // Keys typed ahead stay: they are the type-ahead of the keyboard.
  ::tcsetattr(state.descriptor, TCSANOW, &raw);
}

void RawTerminal::EnterPictureScreen(std::string_view leaveFirst) {
  if (state.descriptor < 0 || state.wantPictureScreen) return;
  SetPictureScreenLeave(leaveFirst);
  state.pictureScreen = 1;
  state.wantPictureScreen = true;
  Write(kEnterPictureScreen);
}

void RawTerminal::SetPictureScreenLeave(std::string_view leaveFirst) {
  std::string leave = kLeaveStart;
  leave += leaveFirst;
  leave += kLeaveEnd;
  // No signal's restore sees it half written.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &previous);
  state.leaveLength = std::min(leave.size(), sizeof state.leaveSequence);
  std::memcpy(state.leaveSequence, leave.data(), state.leaveLength);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

bool RawTerminal::PictureScreenShown() const { return state.pictureScreen != 0; }

void RawTerminal::Restore() {
  state.wantRawInput = false;
  state.wantPictureScreen = false;
  RestoreTerminalState();
}

bool RawTerminal::TakeContinue() { return continued.exchange(false); }

bool RawTerminal::Resume() {
  if (state.descriptor < 0 || !InForeground()) return false;
  // The shell may have changed the settings meanwhile (bash puts its own
  // back when a job stops), and a stop that could not be caught left the
  // screen as the shell made it.
  if (state.wantRawInput) {
    state.rawInput = 1;
    ::tcsetattr(state.descriptor, TCSANOW, &state.raw);
  }
  if (state.wantPictureScreen) {
    state.pictureScreen = 1;
    Write(kEnterPictureScreen);
  }
  return state.wantPictureScreen;
}

void RawTerminal::Write(std::string_view bytes) {
  if (state.descriptor < 0) return;
  // What is left after a stop was meant for a screen that the stop took away.
  static sig_atomic_t stopsBefore;
  stopsBefore = stops;
  WriteAll(state.descriptor, bytes, [] { return stops == stopsBefore; });
}

std::optional<std::string> RawTerminal::ReadAvailable() {
  if (state.descriptor < 0) return std::nullopt;
  std::string bytes;
  for (;;) {
    pollfd terminal{state.descriptor, POLLIN, 0};
    const int ready = ::poll(&terminal, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return bytes;
    if (terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) return bytes.empty() ? std::nullopt : std::optional(bytes);
    char buffer[4096];
    const ssize_t count = ::read(state.descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    // Readable yet nothing to read: the terminal has hung up.
    if (count <= 0) return bytes.empty() ? std::nullopt : std::optional(bytes);
    bytes.append(buffer, static_cast<std::size_t>(count));
    // A terminal that sends without end is read a part at a time.
    if (static_cast<std::size_t>(count) < sizeof buffer || bytes.size() >= kMostReadAtOnce) return bytes;
  }
}

namespace {

sigset_t WakeSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGWINCH);
  sigaddset(&signals, SIGCONT);
  sigaddset(&signals, SIGTSTP);
  return signals;
}

}  // namespace

RawTerminal::WakeSignalsHeld::WakeSignalsHeld() {
  const sigset_t held = WakeSignals();
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

RawTerminal::WakeSignalsHeld::~WakeSignalsHeld() {
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

RawTerminal::Wake RawTerminal::WaitForInput(int timeoutMs, const std::function<bool()>& signalCame) {
  const sigset_t held = WakeSignals();
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &held, &previous);
  Wake wake = Wake::kSignal;
  if (!signalCame()) {
    pollfd terminal{state.descriptor, POLLIN, 0};
    timespec limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    // The held signals are let in only while sleeping.
    const int ready = ::ppoll(&terminal, 1, timeoutMs < 0 ? nullptr : &limit, &previous);
    if (ready < 0) {
      wake = Wake::kSignal;
    } else if (ready == 0) {
      wake = Wake::kTimeout;
    } else if (terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      wake = Wake::kHangUp;
    } else {
      wake = Wake::kInput;
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return wake;
}

bool RawTerminal::TakeResize() { return resized.exchange(false); }

}  // namespace platform
