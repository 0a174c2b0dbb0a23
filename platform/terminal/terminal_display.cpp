#include "platform/terminal/terminal_display.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/emulated/break_signal.h"
#include "platform/emulated/machine.h"
#include "platform/emulated/machine_adapter.h"
#include "platform/host/end_hints.h"
#include "platform/host/setting_hints.h"
#include "platform/none/missing_display.h"
#include "platform/pc_keys.h"
#include "platform/picture/shown_picture.h"
#include "platform/program.h"
#include "platform/terminal/cell_fit.h"
#include "platform/terminal/chafa_picture_encoder.h"
#include "platform/terminal/terminal_database.h"
#include "platform/terminal/terminal_title.h"
#include "platform/terminal/tmux_passthrough.h"
#include "platform/terminal/usual_dot_symbols.h"
#include "platform/tty/input.h"
#include "platform/tty/raw_terminal.h"
#include "platform/tty/text_screen.h"

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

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
// Why the pages are drawn in symbols, where they are: a few words for the
// title, from the moment it is found, and the line at the end, with the one
// thing to do about it.
struct SymbolsCause {
  const char* title;
  const char* line;
};
constexpr SymbolsCause kNoPixelsHere{
    "symbols: no pixels here",
    "wello: the pages were drawn in symbols: neither the terminal's answer nor its TERM tells of sixel, kitty or "
    "iTerm2 pictures; for pixels, use a terminal that draws them"};
constexpr SymbolsCause kInsideScreen{
    "symbols: screen passes no pixels",
    "wello: the pages were drawn in symbols: screen passes no pictures on; for pixels, run wello outside screen"};
constexpr SymbolsCause kTmuxPassthroughOff{
    "symbols: tmux passthrough off",
    "wello: the pages were drawn in symbols: tmux passes no pictures on, its allow-passthrough is off; for pixels: "
    "tmux set -g allow-passthrough on"};
constexpr SymbolsCause kTmuxSilent{
    "symbols: tmux did not answer",
    "wello: the pages were drawn in symbols: tmux did not say within a second whether it passes pictures on; for "
    "pixels, run wello again once tmux answers"};
constexpr SymbolsCause kNoPixelsAroundTmux{
    "symbols: no pixels around tmux",
    "wello: the pages were drawn in symbols: tmux passes pictures on, but neither the answer of the terminal around "
    "it nor its TERM tells of sixel, kitty or iTerm2 pictures; for pixels, run tmux in a terminal that draws them"};
// Inside tmux, how long after the first picture tmux is asked about the
// pane: starting tmux takes the CPU that the tmux server needs meanwhile to
// take in that picture and send it on to the terminal.
constexpr milliseconds kTmuxQuestionDelay{40};
// A terminal that does not tell its cell size gets the usual 1:2 cell.
constexpr int kAssumedCellWidth = 8;
constexpr int kAssumedCellHeight = 16;

class TerminalDisplay final : public Host {
 public:
  explicit TerminalDisplay(const Settings& settings) : scale_(settings.scale) {}
  ~TerminalDisplay() override { text_.Flush(); }

  void VideoModeSet(Machine& machine) override;
  void TextWritten(Machine& machine, uint8_t character) override { text_.Write(machine, character); }
  void Poll(Machine& machine) override;
  void SleepUntil(Machine& machine, Clock::time_point moment) override;
  void WaitForKey(Machine& machine) override;
  void KeyReadStarting(Machine& machine) override;
  void Bell(Machine&) override;
  void ErrorReport(std::string_view line) override;
  void ProgramEnded(Machine& machine) override;

 private:
  void StartPictureScreen();
  void EndPictureScreen();
  std::string LeaveFirst() const;
  void KeepTitle(const Machine& machine);
  bool EnsureKeyboard();
  void AskTerminal();
  std::optional<TerminalFacts> GatherAnswers(bool wait);
  TerminalFacts Facts();
  bool AnswersIn(bool wait);
  void MakeEncoder(TerminalPicture mode);
  void DrawIn(TerminalPicture mode);
  // Not yet asked, once the first picture is out.
  bool TmuxToAsk() const { return tmuxToAsk_ && !tmuxQuestion_ && tmuxAskAt_; }
  void AskTmuxWhenDue();
  void TakeTmuxAnswer(const Machine& machine);
  void NoteWhySymbols();
  void Relayout();
  void Present(const Machine& machine);
  // now: the clock as the caller last read it.
  void PresentWhenDue(const Machine& machine, Clock::time_point now);
  void TakeInput(Machine& machine);
  void TakeSignals(Machine& machine);

  const ScaleFilter scale_;
  TerminalTextScreen text_;
  RawTerminal terminal_;
  TerminalInput input_{terminal_};
  std::unique_ptr<ChafaPictureEncoder> encoder_;
  bool pictureShown_ = false;  // on the alternate screen

  PictureArea area_;
  int cellWidth_ = kAssumedCellWidth;
  int cellHeight_ = kAssumedCellHeight;
  int answeredCellWidth_ = 0;  // from the terminal's reply, 0 without one
  int answeredCellHeight_ = 0;

  // The terminal's answers to what it was asked as the picture screen was
  // entered, gathered while the first page draws. The encoder is made, and
  // the picture laid out, once they are in.
  struct AwaitedAnswers {
    TerminalFacts facts;
    std::string pending;  // what may hold the start of an answer
    std::string typed;    // keys typed meanwhile
    Clock::time_point deadline;
  };
  std::optional<AwaitedAnswers> awaited_;
  ShownPicture shown_;  // known while the screen holds it
  std::vector<uint8_t> grid_;  // the machine's grid, with overscan
  Clock::time_point lastPresent_{};
  Clock::duration interval_{kSymbolsInterval};
  Clock::time_point lastRead_{};

  // Inside tmux: what it says of the pane. tmux takes milliseconds to
  // answer, and starting it holds this thread up to one: it is asked a
  // while after the first picture, which comes in symbols, and the picture
  // comes again in pixels if tmux passes them on.
  bool tmuxToAsk_ = !EnvironmentVariable(environ, "TMUX").empty();
  std::optional<Clock::time_point> tmuxAskAt_;  // known once the first picture is out
  std::unique_ptr<TmuxQuestion> tmuxQuestion_;
  std::optional<TmuxPane> tmuxPane_;

  // The terminal's title says what the window's would, while the picture
  // screen is shown; empty while the terminal's own title is up.
  const bool titled_ = TerminalTakesTitle(EnvironmentVariable(environ, "TERM"));
  std::string titleShown_;
  const SymbolsCause* symbolsCause_ = nullptr;  // found once the pages are known to be drawn in symbols
};

void TerminalDisplay::VideoModeSet(Machine& machine) {
  text_.Flush();
  if (machine.videoMode == kGraphicsMode) {
    shown_.SetOverscan(machine.overscan);
    if (!pictureShown_) StartPictureScreen();
    KeepTitle(machine);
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
  if (encoder_) {
    terminal_.EnterPictureScreen(LeaveFirst());
    Relayout();
  } else {
    AskTerminal();
    terminal_.EnterPictureScreen(LeaveFirst());
  }
  pictureShown_ = true;
  shown_.Forget();
  // The first present is due one interval on, or when a key is awaited: a
  // page that draws faster comes whole, without a part-page before it.
  lastPresent_ = Clock::now();
}

void TerminalDisplay::MakeEncoder(TerminalPicture mode) {
  encoder_ = std::make_unique<ChafaPictureEncoder>(mode, environ);
  encoder_->GiveDotSymbols(SymbolStyle{}, kUsualDotSymbols);
  if (tmuxPane_) encoder_->SetTmuxPaneOffset(tmuxPane_->top, tmuxPane_->left);
  // Pictures in pixels nearest-neighbour at any size, when asked for.
  if (scale_ == ScaleFilter::kNearest) encoder_->SetScaleFilter(ScaleFilter::kNearest);
}

// The picture screen drawn in another form from now on: what leaving it
// takes away, and the layout, are that form's.
void TerminalDisplay::DrawIn(TerminalPicture mode) {
  MakeEncoder(mode);
  terminal_.SetPictureScreenLeave(LeaveFirst());
  Relayout();
}

void TerminalDisplay::AskTmuxWhenDue() {
  if (TmuxToAsk() && Clock::now() >= *tmuxAskAt_) {
    tmuxQuestion_ = std::make_unique<TmuxQuestion>(environ);
  }
}

// tmux's answer, awaited once the first picture is out: where tmux passes
// pictures on to a terminal that draws pixels, the picture comes again in
// them. After Ctrl-Break the program ends at once, without waiting for an
// answer not yet in.
void TerminalDisplay::TakeTmuxAnswer(const Machine& machine) {
  tmuxPane_ = tmuxQuestion_->Answer(machine.breakPressed ? TmuxQuestion::kIfIn : TmuxQuestion::kWaitForIt);
  tmuxQuestion_.reset();
  tmuxToAsk_ = false;
  if (tmuxPane_ && tmuxPane_->passthrough) {
    const TerminalPicture mode = ChooseTerminalPicture(Facts());
    if (mode != encoder_->Mode()) {
      DrawIn(mode);
      NoteWhySymbols();
      Present(machine);
      return;
    }
    encoder_->SetTmuxPaneOffset(tmuxPane_->top, tmuxPane_->left);
  }
  NoteWhySymbols();
  KeepTitle(machine);
}

// Once the form of the pictures is settled (inside tmux, by its answer):
// where it is symbols, why, as the title says from now on and a line at
// the end.
void TerminalDisplay::NoteWhySymbols() {
  if (encoder_->Mode().protocol != PictureProtocol::kSymbols) return;
  if (!EnvironmentVariable(environ, "TMUX").empty()) {
    symbolsCause_ = !tmuxPane_                ? &kTmuxSilent
                    : !tmuxPane_->passthrough ? &kTmuxPassthroughOff
                                              : &kNoPixelsAroundTmux;
  } else {
    symbolsCause_ = EnvironmentVariable(environ, "STY").empty() ? &kNoPixelsHere : &kInsideScreen;
  }
  NoteEndHint(symbolsCause_->line);
}

void TerminalDisplay::EndPictureScreen() {
  if (!pictureShown_) return;
  // Answers still on their way must not reach the text screen as keys.
  if (awaited_) GatherAnswers(true);
  terminal_.Restore();
  pictureShown_ = false;
  titleShown_.clear();
}

// What leaving the picture screen takes away first, on every way back: the
// pictures the terminal keeps, and the title set for the while.
std::string TerminalDisplay::LeaveFirst() const {
  return (encoder_ ? encoder_->RemovePictures() : std::string()) + std::string(titled_ ? kPopTitle : "");
}

// Set as the picture screen is entered, and again when the pace or the
// hints change, as the window's.
void TerminalDisplay::KeepTitle(const Machine& machine) {
  if (!titled_ || !pictureShown_ || !terminal_.PictureScreenShown()) return;
  const std::string title = RunTitle(machine, symbolsCause_ ? symbolsCause_->title : "");
  if (title == titleShown_) return;
  if (titleShown_.empty()) terminal_.Write(kPushTitle);
  terminal_.Write(TitleSequence(title));
  titleShown_ = title;
}

// Asks for the terminal's own word on sixel (xterm, for one, draws sixel
// only when started as a VT340, which TERM does not tell) and on its cell
// size, beside what the database and the environment say. Every terminal
// answers the device attributes query, so its answer ends the wait.
void TerminalDisplay::AskTerminal() {
  AwaitedAnswers& answers = awaited_.emplace();
  answers.facts = DatabaseFacts(environ);
  std::string queries = std::string(kCellSizeQuery) + std::string(kDeviceAttributesQuery);
  // Inside tmux that passes pictures on, the terminal around it is asked,
  // and its TERM looked up, since that is the one to draw them.
  if (tmuxPane_ && tmuxPane_->passthrough) {
    std::string outerTerm = "TERM=" + tmuxPane_->outerTerm;
    char* outerEnvironment[] = {outerTerm.data(), nullptr};
    const TerminalFacts outer = DatabaseFacts(outerEnvironment);
    answers.facts.databaseSixel = outer.databaseSixel;
    answers.facts.databaseKitty = outer.databaseKitty;
    answers.facts.databaseIterm2 = answers.facts.databaseIterm2 || outer.databaseIterm2;
    answers.facts.tmuxPassthrough = true;
    queries = WrapForTmux(queries);
  }
  terminal_.Write(queries);
  answers.deadline = Clock::now() + kQueryTimeout;
}

// Reads what the terminal sent since it was asked: the facts once its
// answers are in or their time is up (waited for, with wait), else nothing.
// What comes meanwhile is the answers and keys typed; whatever else a
// terminal may send is read in parts, each looked at once, and no more of it
// is kept as keys than a keyboard could type.
std::optional<TerminalFacts> TerminalDisplay::GatherAnswers(bool wait) {
  AwaitedAnswers& answers = *awaited_;
  const auto type = [&](std::string_view bytes) {
    answers.typed.append(bytes.substr(0, kMostTypeAhead - std::min(answers.typed.size(), kMostTypeAhead)));
  };
  const auto takeCellSize = [&] {
    if (const std::optional<CellSizeReply> cell = FindCellSizeReply(answers.pending)) {
      answeredCellWidth_ = cell->width;
      answeredCellHeight_ = cell->height;
      answers.pending.erase(cell->begin, cell->end - cell->begin);
    }
  };
  for (;;) {
    const std::optional<std::string> bytes = terminal_.ReadAvailable();
    if (!bytes) break;
    answers.pending += *bytes;
    takeCellSize();
    if (const std::optional<DeviceAttributesReply> reply = FindDeviceAttributesReply(answers.pending)) {
      answers.facts.answeredSixel = reply->sixel;
      answers.pending.erase(reply->begin, reply->end - reply->begin);
      takeCellSize();
      break;
    }
    // Only the last Esc, if near the end, may start an answer still coming.
    std::size_t answerStart = answers.pending.rfind('\x1b');
    if (answerStart == std::string::npos || answers.pending.size() - answerStart > kLongestAnswer) {
      answerStart = answers.pending.size();
    }
    type(std::string_view(answers.pending).substr(0, answerStart));
    answers.pending.erase(0, answerStart);
    const auto left = std::chrono::duration_cast<milliseconds>(answers.deadline - Clock::now()).count();
    if (left <= 0) break;
    if (!wait) return std::nullopt;
    terminal_.WaitForInput(static_cast<int>(left), [] { return false; });
  }
  type(answers.pending);
  input_.Feed(answers.typed);  // keys typed meanwhile
  const TerminalFacts facts = answers.facts;
  awaited_.reset();
  return facts;
}

TerminalFacts TerminalDisplay::Facts() {
  AskTerminal();
  return *GatherAnswers(true);
}

// Whether the encoder is there: made, and the picture laid out, as soon as
// the answers it depends on are in.
bool TerminalDisplay::AnswersIn(bool wait) {
  if (!awaited_) return encoder_ != nullptr;
  const std::optional<TerminalFacts> facts = GatherAnswers(wait);
  if (!facts) return false;
  DrawIn(ChooseTerminalPicture(*facts));
  // Inside tmux the form waits for its word on passing pixels on.
  if (!tmuxToAsk_) NoteWhySymbols();
  return true;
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
  area_ = FitPictureToCells(std::max(size.columns, 1), rows, cellWidth_, cellHeight_, shown_.Overscan());
  terminal_.Write("\x1b[0m\x1b[2J");
  shown_.Forget();
}

void TerminalDisplay::Present(const Machine& machine) {
  // Nothing is drawn while stopped, or in the background after it.
  if (!pictureShown_ || !terminal_.PictureScreenShown() || !AnswersIn(true)) return;
  KeepTitle(machine);
  if (!shown_.Outdated(machine)) return;
  const bool screenHoldsLast = shown_.Known();
  // The picture is taken as the shown one once it is on its way to the
  // terminal, which then takes it in meanwhile.
  const IndexPicture picture = MachineGrid(machine, shown_.Overscan(), grid_);
  const Clock::time_point start = Clock::now();
  std::string bytes;
  {
    // chafa starts its worker threads in here.
    const RawTerminal::WakeSignalsHeld held;
    // Symbols are sent again only where they change while the screen holds
    // the last picture sent.
    bytes = encoder_->Encode(picture.indices, picture.width, picture.height, machine.dac, area_, cellWidth_,
                             cellHeight_, screenHoldsLast);
  }
  terminal_.Write(bytes);
  shown_.Take(machine);
  lastPresent_ = Clock::now();
  const Clock::duration floor = encoder_->Mode().protocol == PictureProtocol::kSymbols
                                    ? Clock::duration(kSymbolsInterval)
                                    : Clock::duration(kPixelsInterval);
  interval_ = std::max(floor, (lastPresent_ - start) * kPresentShare);
  if (tmuxToAsk_ && !tmuxAskAt_) tmuxAskAt_ = lastPresent_ + kTmuxQuestionDelay;
  AskTmuxWhenDue();
  if (tmuxQuestion_ && tmuxQuestion_->Answered()) TakeTmuxAnswer(machine);
}

void TerminalDisplay::PresentWhenDue(const Machine& machine, Clock::time_point now) {
  if (pictureShown_ && now - lastPresent_ >= interval_) Present(machine);
}

void TerminalDisplay::TakeSignals(Machine& machine) {
  bool redraw = false;
  if (input_.TakeResize()) {
    // Before the answers are in, the picture is laid out when they come.
    redraw = pictureShown_ && encoder_;
    // A resized pane may have moved on the outer screen too.
    if (redraw && encoder_->Mode().throughTmux && (tmuxPane_ = AskTmuxAboutPane(environ))) {
      encoder_->SetTmuxPaneOffset(tmuxPane_->top, tmuxPane_->left);
    }
  }
  // Back from a stop: raw input, the picture screen and the picture again.
  if (input_.TakeContinue()) {
    // The stop popped the title with the picture screen.
    titleShown_.clear();
    redraw = (terminal_.Resume() && encoder_) || redraw;
  }
  if (redraw) {
    Relayout();
    Present(machine);
  }
}

void TerminalDisplay::TakeInput(Machine& machine) {
  TakeSignals(machine);
  // What comes before the answers is read with them.
  if (awaited_ && !AnswersIn(false)) return;
  input_.TakeKeys(machine);
}

void TerminalDisplay::Poll(Machine& machine) {
  // A key test comes with every character drawn; reading the terminal at
  // most once a millisecond costs a page drawn at once a system call a
  // character less, and no typist can tell. The clock is read once for
  // both questions: a page has thousands of key tests.
  const Clock::time_point now = Clock::now();
  if (terminal_.IsOpen() && now - lastRead_ >= kReadInterval) {
    lastRead_ = now;
    TakeInput(machine);
  }
  PresentWhenDue(machine, now);
}

// The picture presented as it comes due while the machine's pace holds the
// drawing.
void TerminalDisplay::SleepUntil(Machine& machine, Clock::time_point moment) {
  const auto wait = std::chrono::ceil<milliseconds>(moment - Clock::now());
  const auto untilPresent = std::chrono::ceil<milliseconds>(lastPresent_ + interval_ - Clock::now());
  input_.Sleep(machine, static_cast<int>(std::clamp(untilPresent, milliseconds(1), wait).count()));
  if (terminal_.IsOpen()) TakeInput(machine);
  if (input_.HungUp() && !KeyInBuffer(machine)) machine.keys.Push(pc_keys::kEsc);  // nothing else can come
  PresentWhenDue(machine, Clock::now());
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
  const auto takeInput = [this](Machine& state) { TakeInput(state); };
  // tmux's moment is awaited with the keys: one typed meanwhile comes
  // first, and tmux is asked at the next wait, or at the end.
  if (TmuxToAsk()) {
    input_.WaitForKey(machine, takeInput, *tmuxAskAt_);
    if (!machine.keys.Empty() || BreakSignalPending()) return;
    AskTmuxWhenDue();
  }
  if (tmuxQuestion_) TakeTmuxAnswer(machine);
  input_.WaitForKey(machine, takeInput);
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
  // An end that comes before tmux's moment asks it now, for the line at the
  // end; after Ctrl-Break the program ends at once.
  if (TmuxToAsk() && !machine.breakPressed) {
    tmuxQuestion_ = std::make_unique<TmuxQuestion>(environ);
  }
  if (tmuxQuestion_) TakeTmuxAnswer(machine);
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
