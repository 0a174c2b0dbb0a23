#include "platform/web/web_display.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emulated/machine.h"
#include "platform/emulated/screen_text.h"
#include "platform/picture/shown_picture.h"
#include "platform/web/browser_keys.h"
#include "platform/web/run_recording.h"
#include "platform/web/page_text.h"

// The page's side: an object `wello` handed to the module when the page
// makes it (see web/page.js).
// The part of the picture that changed goes by a view of the module's
// memory, for the page to copy: its pixels at (x, y), in a picture of
// width x height.
EM_JS(void, PageShowPicture, (const uint8_t* rgba, int x, int y, int changedWidth, int changedHeight, int width,
                              int height), {
  Module.wello.showPicture(new Uint8ClampedArray(HEAPU8.buffer, rgba, changedWidth * changedHeight * 4), x, y,
                           changedWidth, changedHeight, width, height);
});
EM_JS(void, PageProgramEnded, (const char* screenText, const char* errorReport), {
  Module.wello.programEnded(UTF8ToString(screenText), UTF8ToString(errorReport));
});
// The pace, as PaceLabel gives it (empty for the period pace); `byKey`
// when a pace key changed it.
EM_JS(void, PageShowPace, (const char* label, bool byKey), { Module.wello.showPace(UTF8ToString(label), byKey); });
// What the run shows less fully than a setting not given would: the file
// reads as UTF-8 text; a character lies beyond the picture's right edge.
EM_JS(void, PageShowHints, (bool utf8Text, bool beyondRightEdge), { Module.wello.showHints(utf8Text, beyondRightEdge); });
// The viewer reads a key, the page as it is shown, with its text and the
// moment its drawing ended (before the picture went to the page).
EM_JS(void, PagePageShown, (const char* text, double drawnAt, bool atEnd), {
  Module.wello.pageShown(UTF8ToString(text), drawnAt, atEnd);
});
// The GIF of the run so far, for the page to save.
EM_JS(void, PageAnimationMade, (const uint8_t* bytes, int size), {
  Module.wello.animationMade(new Uint8Array(HEAPU8.buffer, bytes, size));
});
// Hands control to the browser until the page has had a key pressed.
EM_ASYNC_JS(void, PageKeyArrives, (), { await Module.wello.keyArrives(); });
// Hands control to the browser for a while (0: for a moment): it draws the
// canvas and takes its events.
EM_ASYNC_JS(void, PagePause, (double milliseconds), { await Module.wello.pause(milliseconds); });

namespace platform {
namespace {

// What a key pressed on the page did. The page keeps a key that was taken
// from the browser, and switches full screen itself.
constexpr int kKeyIgnored = 0;
constexpr int kKeyTaken = 1;
constexpr int kKeyFullScreen = 2;

// The picture is handed to the page at most this often while it is drawn:
// 30 times a second shows the old machine's build-up as smoothly as a
// screen's every frame would (it draws a few characters in that time), at
// half the cost to the page's thread, which a change of the canvas takes
// far more of than the drawing.
constexpr double kFrameMilliseconds = 1000.0 / 30;
// A key test takes well under a microsecond of drawing at the instant pace.
constexpr int kPollsPerClockRead = 64;

// The picture as the page takes it.
std::array<uint8_t, kOverscanWidth * kOverscanHeight * 4> rgbaPicture;

// The pace to the page, when it differs from the one the page shows.
void ShowPace(const Machine& machine, bool byKey) {
  static std::string shown = "none yet";
  const std::string label = PaceLabel(machine.pace);
  if (label == shown) return;
  shown = label;
  PageShowPace(label.c_str(), byKey);
}

class WebDisplay final : public Host {
 public:
  void VideoModeSet(Machine& machine) override {
    shown_.SetOverscan(machine.overscan);
    PageRunRecording().ModeSet(machine);
    redraw_ = true;
    pageText_.Clear(machine.overscan);
    ShowPace(machine, false);
  }
  void Poll(Machine& machine) override;
  void SleepUntil(Machine& machine, std::chrono::steady_clock::time_point moment) override;
  void WaitForKey(Machine& machine) override;
  void KeyReadStarting(Machine& machine) override;
  void FileCharacterRead(Machine&, uint64_t /*count*/, uint8_t character) override { pageText_.Take(character); }
  void ErrorReport(std::string_view line) override { errorReport_ += line; }
  void ProgramEnded(Machine& machine) override;

 private:
  bool PictureOutdated(const Machine& machine) const {
    return machine.videoMode == kGraphicsMode && (redraw_ || shown_.Outdated(machine));
  }
  void Present(const Machine& machine);
  void ShowHints(const Machine& machine);
  void PresentFrame(const Machine& machine, double now);

  ShownPicture shown_;
  bool redraw_ = false;
  double nextFrame_ = 0;  // milliseconds on the page's clock
  int polls_ = 0;         // since the clock was last read
  bool sleptThisFrame_ = false;
  std::string errorReport_;
  PageText pageText_;
  ShownLess hintedFor_;
};

// The hints go to the page when they change, as the window's title shows
// them: the text is watched only where its setting was not given, the
// right edge likewise.
void WebDisplay::ShowHints(const Machine& machine) {
  if (machine.shownLess == hintedFor_) return;
  hintedFor_ = machine.shownLess;
  PageShowHints(hintedFor_.utf8Text, hintedFor_.watchRightEdge && hintedFor_.beyondRightEdge);
}

// Only the rectangle that changed since the last picture is converted and
// handed over; after a mode set, the whole picture.
void WebDisplay::Present(const Machine& machine) {
  const PixelRect changed = redraw_ ? PixelRect{0, 0, shown_.Width(), shown_.Height()} : shown_.Changed(machine);
  redraw_ = false;
  const IndexPicture picture = shown_.Take(machine);
  if (!changed.Empty()) {
    uint8_t* into = rgbaPicture.data();
    for (int y = changed.y; y < changed.y + changed.height; ++y) {
      PaletteToRgba(picture.indices + std::size_t(y) * picture.width + changed.x, std::size_t(changed.width),
                    machine.dac, into);
      into += std::size_t(changed.width) * 4;
    }
    PageShowPicture(rgbaPicture.data(), changed.x, changed.y, changed.width, changed.height, picture.width,
                    picture.height);
  }
  ShowHints(machine);
}

void WebDisplay::PresentFrame(const Machine& machine, double now) {
  if (PictureOutdated(machine)) Present(machine);
  nextFrame_ = now + kFrameMilliseconds;
  sleptThisFrame_ = false;
}

// The browser has its turn every frame, however fast the pace: it shows the
// picture as it stands, at most once a frame, and takes the keys pressed
// meanwhile. The clock is read at one key test in kPollsPerClockRead, which
// at any pace come well within a frame. Drawing that catches up after a
// sleep shows its frame when it sleeps again, unless that takes a frame.
void WebDisplay::Poll(Machine& machine) {
  PageRunRecording().Watch(machine);
  if (++polls_ < kPollsPerClockRead) return;
  polls_ = 0;
  const double now = emscripten_get_now();
  if (now < nextFrame_ + (sleptThisFrame_ ? kFrameMilliseconds : 0)) return;
  PresentFrame(machine, now);
  PagePause(0);
}

// The browser has its turn while the machine's pace holds the drawing. The
// page sees the picture once a frame, so the drawing sleeps until the next
// frame at the soonest: what falls due meanwhile is drawn when it comes,
// less than a frame behind the pace, and shown at the frame's end. A key
// ends the sleep at once.
void WebDisplay::SleepUntil(Machine& machine, std::chrono::steady_clock::time_point moment) {
  const double now = emscripten_get_now();
  if (now >= nextFrame_) PresentFrame(machine, now);
  const std::chrono::duration<double, std::milli> due = moment - std::chrono::steady_clock::now();
  // The browser's timers count whole milliseconds, and may cut a fraction.
  PagePause(std::ceil(std::max(due.count(), nextFrame_ - now)));
  sleptThisFrame_ = true;
}

void WebDisplay::WaitForKey(Machine& machine) {
  while (machine.keys.Empty()) PageKeyArrives();
  nextFrame_ = emscripten_get_now() + kFrameMilliseconds;
}

// The page as the viewer waits for its key; a page ended by a key already
// waiting is cleared at once, and is not worth a picture.
void WebDisplay::KeyReadStarting(Machine& machine) {
  const double drawnAt = emscripten_get_now();
  PageRunRecording().KeyRead(machine);
  if (!KeyInBuffer(machine) && PictureOutdated(machine)) Present(machine);
  ShowHints(machine);
  PagePageShown(pageText_.Utf8().c_str(), drawnAt, machine.fileEndFound);
  PageRunRecording().PageShown();
}

void WebDisplay::ProgramEnded(Machine& machine) {
  PageRunRecording().Ended(machine);
  if (machine.videoMode == kGraphicsMode) Present(machine);
  PageProgramEnded(ScreenText(machine).c_str(), errorReport_.c_str());
}

int TakeBrowserKey(Machine& machine, std::string_view key, std::string_view code, unsigned modifiers) {
  const BrowserKeyPress browser = MapBrowserKey(key, code, modifiers);
  switch (browser.press.action) {
    case SdlKeyPress::Action::kType:
      machine.keys.Push(browser.press.stroke);
      return kKeyTaken;
    case SdlKeyPress::Action::kBreak:
      RaiseBreak(machine);
      return kKeyTaken;
    case SdlKeyPress::Action::kToggleFullScreen:
      return kKeyFullScreen;
    case SdlKeyPress::Action::kStepPace:
      StepPace(machine, browser.press.paceStep);
      ShowPace(machine, true);
      return kKeyTaken;
    case SdlKeyPress::Action::kNone:
      break;
  }
  for (const KeyStroke stroke : browser.typed) machine.keys.Push(stroke);
  return browser.typed.empty() ? kKeyIgnored : kKeyTaken;
}

}  // namespace

bool WebPageUsable() { return true; }

std::unique_ptr<Host> MakeWebDisplay(const Settings&) { return std::make_unique<WebDisplay>(); }

}  // namespace platform

// The page's Save GIF, while the program runs and once it has ended: the
// page is handed the GIF, or nothing before the first picture.
extern "C" EMSCRIPTEN_KEEPALIVE void WelloSaveAnimation() {
  const std::vector<uint8_t> gif = platform::PageRunRecording().SoFar(platform::activeMachine);
  PageAnimationMade(gif.data(), static_cast<int>(gif.size()));
}

// The page's key events, while the program runs.
extern "C" EMSCRIPTEN_KEEPALIVE int WelloKeyPressed(const char* key, const char* code, unsigned modifiers) {
  if (!platform::activeMachine) return platform::kKeyIgnored;
  return platform::TakeBrowserKey(*platform::activeMachine, key, code, modifiers);
}
