#include "platform/terminal/terminal_display.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/display_adapter.h"
#include "platform/host/end_hints.h"
#include "platform/machine.h"
#include "platform/none/missing_display.h"
#include "platform/pacer.h"
#include "platform/pc_keys.h"
#include "platform/program.h"
#include "platform/terminal/cell_fit.h"
#include "platform/terminal/chafa_terminal.h"
#include "platform/terminal/tmux_passthrough.h"
#include "platform/tty/break_signal.h"
#include "platform/tty/raw_terminal.h"
#include "platform/tty/terminal_keys.h"
#include "platform/tty/terminal_text_screen.h"

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long the rest of an escape sequence may take after its Esc.
constexpr milliseconds kEscapeTimeout{80};
// How often a page being drawn looks for keys.
constexpr milliseconds kReadInterval{1};
// How long the terminal may take to answer the device attributes query.
constexpr milliseconds kQueryTimeout{300};
// Its answers are short; what comes while they are awaited is kept as keys
// up to what a keyboard could type meanwhile.
constexpr std::size_t kLongestAnswer = 256;
constexpr std::size_t kMostTypeAhead = 1024;
// Presenting at most this often lets a page build up visibly; a picture in
// pixels costs the terminal more to take in than one in symbols.
constexpr milliseconds kSymbolsInterval{40};
constexpr milliseconds kPixelsInterval{100};
// Presentation takes no more than a fifth of the time the page draws.
constexpr int kPresentShare = 5;
// Said at the end when the pages were drawn in symbols.
constexpr char kPixelsHint[] =
    "wello: the pages were drawn in symbols; for pixels use a terminal that draws sixel or kitty pictures "
    "(in tmux: set -g allow-passthrough on)";
// A terminal that does not tell its cell size gets the usual 1:2 cell.
constexpr int kAssumedCellWidth = 8;
constexpr int kAssumedCellHeight = 16;

class TerminalDisplay final : public Host {
 public:
  explicit TerminalDisplay(const Settings& settings)
      : scale_(settings.scale), tmuxQuestion_(std::make_unique<TmuxQuestion>(environ)) {
    CatchBreakSignal();
  }
  ~TerminalDisplay() override { text_.Flush(); }

  void VideoModeSet(Machine& machine) override;
  void TextWritten(Machine& machine, uint8_t character) override { text_.Write(machine, character); }
  void Poll(Machine& machine) override;
  void WaitForKey(Machine& machine) override;
  void KeyReadStarting(Machine& machine) override;
  void Bell(Machine&) override;
  void ErrorReport(std::string_view line) override;
  void ProgramEnded(Machine& machine) override;

 private:
  void StartPictureScreen();
  void EndPictureScreen();
  bool EnsureKeyboard();
  TerminalFacts Facts();
  void Relayout();
  void Present(const Machine& machine);
  void PresentWhenDue(const Machine& machine);
  void TakeInput(Machine& machine);
  void TakeSignals(Machine& machine);
  void DeliverKeys(Machine& machine);
  void SleepOnInput(Machine& machine, int milliseconds);

  const ScaleFilter scale_;
  TerminalTextScreen text_;
  RawTerminal terminal_;
  TerminalKeyDecoder decoder_;
  std::unique_ptr<ChafaPictureEncoder> encoder_;
  bool pictureShown_ = false;  // on the alternate screen
  bool hungUp_ = false;

  PictureArea area_;
  int cellWidth_ = kAssumedCellWidth;
  int cellHeight_ = kAssumedCellHeight;
  int answeredCellWidth_ = 0;  // from the terminal's reply, 0 without one
  int answeredCellHeight_ = 0;
  std::array<uint8_t, kScreenWidth * kScreenHeight> presented_{};
  bool overscan_ = false;  // the whole grid is shown, 656 x 351
  std::array<uint8_t, kOverscanWidth * kOverscanHeight> presentedBeyond_{};
  std::vector<uint8_t> wholeGrid_;
  bool presentedValid_ = false;
  Clock::time_point lastPresent_{};
  Clock::duration interval_{kSymbolsInterval};
  Clock::time_point lastInput_{};
  Clock::time_point lastRead_{};

  bool breakSignalled_ = false;
  bool resizeSignalled_ = false;
  bool continueSignalled_ = false;
  // Inside tmux: what it says of the pane, asked at the start.
  std::unique_ptr<TmuxQuestion> tmuxQuestion_;
  std::optional<TmuxPane> tmuxPane_;
  std::optional<DotSymbols> foundDotSymbols_;
  Pacer pacer_;
};

void TerminalDisplay::VideoModeSet(Machine& machine) {
  text_.Flush();
  if (machine.videoMode == kGraphicsMode) {
    overscan_ = machine.overscan;
    if (!pictureShown_) StartPictureScreen();
    // The cleared picture is shown by the next presentation that is due.
  } else {
    EndPictureScreen();
  }
}

bool TerminalDisplay::EnsureKeyboard() {
  if (!terminal_.IsOpen() && !terminal_.Open()) return false;
  terminal_.EnterRawInput();
  return true;
}

void TerminalDisplay::StartPictureScreen() {
  if (!EnsureKeyboard()) {
    EndForMissingDisplay("no terminal to show the pages in: /dev/tty cannot be opened");
  }
  if (!encoder_) {
    const TerminalPicture mode = ChooseTerminalPicture(Facts());
    if (mode.protocol == PictureProtocol::kSymbols) NoteEndHint(kPixelsHint);
    encoder_ = std::make_unique<ChafaPictureEncoder>(mode, environ);
    if (tmuxPane_) encoder_->SetTmuxPaneOffset(tmuxPane_->top, tmuxPane_->left);
    if (foundDotSymbols_) encoder_->GiveDotSymbols(SymbolStyle{}, *foundDotSymbols_);
    foundDotSymbols_.reset();
    // Pictures in pixels nearest-neighbour at any size, when asked for.
    if (scale_ == ScaleFilter::kNearest) encoder_->SetScaleFilter(ScaleFilter::kNearest);
  }
  terminal_.EnterPictureScreen(encoder_->RemovePictures());
  pictureShown_ = true;
  presentedValid_ = false;
  Relayout();
  // The first present is due one interval on, or when a key is awaited: a
  // page that draws faster comes whole, without a part-page before it.
  lastPresent_ = Clock::now();
}

void TerminalDisplay::EndPictureScreen() {
  if (!pictureShown_) return;
  terminal_.Restore();
  pictureShown_ = false;
}

// The database and the environment, and the terminal's own word on sixel
// (xterm, for one, draws sixel only when started as a VT340, which TERM
// does not tell) and on its cell size. Every terminal answers the device
// attributes query, so its answer ends the wait.
TerminalFacts TerminalDisplay::Facts() {
  TerminalFacts facts = DatabaseFacts(environ);
  std::string queries = std::string(kCellSizeQuery) + std::string(kDeviceAttributesQuery);
  // Inside tmux that passes pictures on, the terminal around it is asked,
  // and its TERM looked up, since that is the one to draw them.
  if (facts.insideMultiplexer && tmuxQuestion_) {
    // While tmux makes up its answer, the dot symbols that a picture in
    // symbols needs are found: the first one need not wait for them then.
    if (!tmuxQuestion_->Answered()) foundDotSymbols_ = ChafaDotSymbols(SymbolStyle{});
    tmuxPane_ = tmuxQuestion_->Answer();
  }
  tmuxQuestion_.reset();
  if (tmuxPane_ && tmuxPane_->passthrough) {
    std::string outerTerm = "TERM=" + tmuxPane_->outerTerm;
    char* outerEnvironment[] = {outerTerm.data(), nullptr};
    const TerminalFacts outer = DatabaseFacts(outerEnvironment);
    facts.databaseSixel = outer.databaseSixel;
    facts.databaseKitty = outer.databaseKitty;
    facts.databaseIterm2 = facts.databaseIterm2 || outer.databaseIterm2;
    facts.tmuxPassthrough = true;
    queries = WrapForTmux(queries);
  }
  terminal_.Write(queries);
  // What comes meanwhile is the answers and keys typed; whatever else a
  // terminal may send is read in parts, each looked at once, and no more of
  // it is kept as keys than a keyboard could type.
  std::string pending;  // what may hold the start of an answer
  std::string typed;
  const auto type = [&](std::string_view bytes) {
    typed.append(bytes.substr(0, kMostTypeAhead - std::min(typed.size(), kMostTypeAhead)));
  };
  const auto takeCellSize = [&] {
    if (const std::optional<CellSizeReply> cell = FindCellSizeReply(pending)) {
      answeredCellWidth_ = cell->width;
      answeredCellHeight_ = cell->height;
      pending.erase(cell->begin, cell->end - cell->begin);
    }
  };
  const Clock::time_point deadline = Clock::now() + kQueryTimeout;
  for (;;) {
    const std::optional<std::string> bytes = terminal_.ReadAvailable();
    if (!bytes) break;
    pending += *bytes;
    takeCellSize();
    if (const std::optional<DeviceAttributesReply> reply = FindDeviceAttributesReply(pending)) {
      facts.answeredSixel = reply->sixel;
      pending.erase(reply->begin, reply->end - reply->begin);
      takeCellSize();
      break;
    }
    // Only the last Esc, if near the end, may start an answer still coming.
    std::size_t answerStart = pending.rfind('\x1b');
    if (answerStart == std::string::npos || pending.size() - answerStart > kLongestAnswer) {
      answerStart = pending.size();
    }
    type(std::string_view(pending).substr(0, answerStart));
    pending.erase(0, answerStart);
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    terminal_.WaitForInput(static_cast<int>(left), [] { return false; });
  }
  type(pending);
  decoder_.Feed(typed);  // keys typed meanwhile
  return facts;
}

void TerminalDisplay::Relayout() {
  const TerminalSize size = terminal_.Size();
  CellSize cell{answeredCellWidth_ > 0 ? answeredCellWidth_ : kAssumedCellWidth,
                answeredCellHeight_ > 0 ? answeredCellHeight_ : kAssumedCellHeight};
  if (size.columns > 0 && size.rows > 0 && size.pixelWidth >= size.columns && size.pixelHeight >= size.rows) {
    cell = {size.pixelWidth / size.columns, size.pixelHeight / size.rows};
  }
  // What a terminal says of itself may be absurd: the picture stays within
  // sane bounds whatever it says.
  cell = SaneCellSize(cell.width, cell.height);
  cellWidth_ = cell.width;
  cellHeight_ = cell.height;
  int rows = std::max(size.rows, 1);
  // A picture in pixels that reached the last row would scroll the screen.
  if (encoder_->Mode().protocol != PictureProtocol::kSymbols && rows > 1) --rows;
  area_ = FitPictureToCells(std::max(size.columns, 1), rows, cellWidth_, cellHeight_, overscan_);
  terminal_.Write("\x1b[0m\x1b[2J");
  presentedValid_ = false;
}

void TerminalDisplay::Present(const Machine& machine) {
  // Nothing is drawn while stopped, or in the background after it.
  if (!pictureShown_ || !terminal_.PictureScreenShown()) return;
  if (presentedValid_ && presented_ == machine.pixels && (!overscan_ || presentedBeyond_ == machine.beyondPicture)) {
    return;
  }
  const uint8_t* picture = machine.pixels.data();
  if (overscan_) {
    wholeGrid_.resize(std::size_t{kOverscanWidth} * kOverscanHeight);
    OverscanPicture(machine, wholeGrid_.data());
    picture = wholeGrid_.data();
  }
  const Clock::time_point start = Clock::now();
  std::string bytes;
  {
    // chafa starts its worker threads in here.
    const RawTerminal::WakeSignalsHeld held;
    // Symbols are sent again only where they change while the screen holds
    // the last picture sent.
    bytes = encoder_->Encode(picture, overscan_ ? kOverscanWidth : kScreenWidth,
                             overscan_ ? kOverscanHeight : kScreenHeight, area_, cellWidth_, cellHeight_,
                             presentedValid_);
  }
  terminal_.Write(bytes);
  presented_ = machine.pixels;
  if (overscan_) presentedBeyond_ = machine.beyondPicture;
  presentedValid_ = true;
  lastPresent_ = Clock::now();
  const Clock::duration floor = encoder_->Mode().protocol == PictureProtocol::kSymbols
                                    ? Clock::duration(kSymbolsInterval)
                                    : Clock::duration(kPixelsInterval);
  interval_ = std::max(floor, (lastPresent_ - start) * kPresentShare);
}

void TerminalDisplay::PresentWhenDue(const Machine& machine) {
  if (pictureShown_ && Clock::now() - lastPresent_ >= interval_) Present(machine);
}

void TerminalDisplay::TakeSignals(Machine& machine) {
  if (breakSignalled_ || TakeBreakSignal()) RaiseBreak(machine);
  breakSignalled_ = false;
  bool redraw = false;
  if (resizeSignalled_ || RawTerminal::TakeResize()) {
    resizeSignalled_ = false;
    redraw = pictureShown_;
    // A resized pane may have moved on the outer screen too.
    if (redraw && encoder_->Mode().throughTmux && (tmuxPane_ = AskTmuxAboutPane(environ))) {
      encoder_->SetTmuxPaneOffset(tmuxPane_->top, tmuxPane_->left);
    }
  }
  // Back from a stop: raw input, the picture screen and the picture again.
  if (continueSignalled_ || RawTerminal::TakeContinue()) {
    continueSignalled_ = false;
    redraw = terminal_.Resume() || redraw;
  }
  if (redraw) {
    Relayout();
    Present(machine);
  }
}

void TerminalDisplay::TakeInput(Machine& machine) {
  TakeSignals(machine);
  if (!terminal_.IsOpen() || hungUp_) return;
  const std::optional<std::string> bytes = terminal_.ReadAvailable();
  if (!bytes) {
    // The terminal is gone: as with a window closed, the program ends as
    // Esc ends it.
    hungUp_ = true;
    machine.keys.Push(pc_keys::kEsc);
    return;
  }
  if (!bytes->empty()) {
    decoder_.Feed(*bytes);
    lastInput_ = Clock::now();
  }
  if (decoder_.Holding() && Clock::now() - lastInput_ >= kEscapeTimeout) decoder_.TimeOut();
  DeliverKeys(machine);
}

void TerminalDisplay::DeliverKeys(Machine& machine) {
  while (const std::optional<TerminalKey> key = decoder_.Next()) {
    if (key->isBreak) {
      RaiseBreak(machine);
    } else {
      machine.keys.Push(key->stroke);  // beyond 15 keys the PC drops them too
    }
  }
}

void TerminalDisplay::Poll(Machine& machine) {
  // A key test comes with every character drawn; reading the terminal at
  // most once a millisecond costs a page drawn at once a system call a
  // character less, and no typist can tell.
  if (terminal_.IsOpen() && Clock::now() - lastRead_ >= kReadInterval) {
    lastRead_ = Clock::now();
    TakeInput(machine);
  }
  PresentWhenDue(machine);
  // Held to the machine's pace, the picture presented as it comes due.
  pacer_.Hold(machine, [&](milliseconds wait) {
    const auto untilPresent = std::chrono::ceil<milliseconds>(lastPresent_ + interval_ - Clock::now());
    SleepOnInput(machine, static_cast<int>(std::clamp(untilPresent, milliseconds(1), wait).count()));
    if (terminal_.IsOpen()) TakeInput(machine);
    if (hungUp_ && !KeyInBuffer(machine)) machine.keys.Push(pc_keys::kEsc);  // nothing else can come
    PresentWhenDue(machine);
  });
}

void TerminalDisplay::KeyReadStarting(Machine& machine) { Present(machine); }

void TerminalDisplay::WaitForKey(Machine& machine) {
  text_.Flush();
  Present(machine);
  if (!EnsureKeyboard()) {
    // No terminal to read from: nothing can come but the end.
    machine.keys.Push(pc_keys::kEsc);
    return;
  }
  while (machine.keys.Empty()) {
    if (hungUp_) {
      machine.keys.Push(pc_keys::kEsc);  // nothing else can come any more
      break;
    }
    TakeInput(machine);
    if (!machine.keys.Empty()) break;
    int timeout = -1;
    if (decoder_.Holding()) {
      const auto left = kEscapeTimeout - (Clock::now() - lastInput_);
      timeout = static_cast<int>(std::max<long long>(
          1, std::chrono::duration_cast<milliseconds>(left).count() + 1));
    }
    SleepOnInput(machine, timeout);
  }
  pacer_.Restart(machine);
}

// Sleeps until the terminal has input, a signal comes or the time is up (-1:
// no limit).
void TerminalDisplay::SleepOnInput(Machine& machine, int milliseconds) {
  const RawTerminal::Wake wake = terminal_.WaitForInput(milliseconds, [this] {
    breakSignalled_ = breakSignalled_ || TakeBreakSignal();
    resizeSignalled_ = resizeSignalled_ || RawTerminal::TakeResize();
    continueSignalled_ = continueSignalled_ || RawTerminal::TakeContinue();
    return breakSignalled_ || resizeSignalled_ || continueSignalled_;
  });
  if (wake == RawTerminal::Wake::kHangUp) {
    TakeInput(machine);  // what came before the hang-up, then the end
    hungUp_ = true;
  }
}

void TerminalDisplay::Bell(Machine&) {
  if (terminal_.IsOpen()) terminal_.Write("\a");
}

// The report must outlast the picture screen, which leaving takes away.
void TerminalDisplay::ErrorReport(std::string_view line) {
  if (activeMachine) Present(*activeMachine);
  EndPictureScreen();
  terminal_.Restore();
  text_.Flush();
  Host::ErrorReport(line);
}

// The picture as the program left it (with "^C" after Ctrl-Break) is shown,
// then the terminal is put back before the process ends.
void TerminalDisplay::ProgramEnded(Machine& machine) {
  text_.Flush();
  Present(machine);
  EndPictureScreen();
  terminal_.Restore();
}

}  // namespace

// Keys are read from the controlling terminal, not from standard input,
// which may be the file itself (`cat FILE | wello /dev/stdin`).
bool TerminalDisplayUsable() {
  const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return false;
  const bool usable = ::isatty(terminal);
  ::close(terminal);
  return usable;
}

std::unique_ptr<Host> MakeTerminalDisplay(const Settings& settings) {
  return std::make_unique<TerminalDisplay>(settings);
}

}  // namespace platform
