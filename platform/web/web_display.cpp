#include "platform/web/web_display.h"

#include <emscripten.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "platform/picture/shown_picture.h"
#include "platform/screen_text.h"
#include "platform/web/browser_keys.h"
#include "platform/web/page_text.h"

// The page's side: an object `wello` handed to the module when the page
// makes it (see web/page.js).
// The picture goes by a view of the module's memory, for the page to copy.
EM_JS(void, PageShowPicture, (const uint8_t* rgba, int width, int height), {
  Module.wello.showPicture(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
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
// The viewer reads a key, the page as it is shown, with its text.
EM_JS(void, PagePageShown, (const char* text), { Module.wello.pageShown(UTF8ToString(text)); });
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

// The picture is handed to the page at most this often while it is drawn.
constexpr double kFrameMilliseconds = 1000.0 / 60;

// The picture as the page takes it.
std::array<uint8_t, kOverscanWidth * kOverscanHeight * 4> rgbaPicture;

class WebDisplay final : public Host {
 public:
  void VideoModeSet(Machine& machine) override {
    shown_.SetOverscan(machine.overscan);
    redraw_ = true;
    // The viewer's first column lies two cells into the picture.
    pageText_.Clear((machine.overscan ? kOverscanWidth : kScreenWidth) / kCellWidth - 2);
    PageShowPace(PaceLabel(machine.pace).c_str(), false);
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
  void PresentWhenDue(const Machine& machine);

  ShownPicture shown_;
  bool redraw_ = false;
  double nextFrame_ = 0;  // milliseconds on the page's clock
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

void WebDisplay::Present(const Machine& machine) {
  redraw_ = false;
  const IndexPicture picture = shown_.Take(machine);
  PaletteToRgba(picture.indices, std::size_t(picture.width) * picture.height, rgbaPicture.data());
  PageShowPicture(rgbaPicture.data(), picture.width, picture.height);
  ShowHints(machine);
}

void WebDisplay::PresentWhenDue(const Machine& machine) {
  if (emscripten_get_now() < nextFrame_) return;
  if (PictureOutdated(machine)) Present(machine);
  nextFrame_ = emscripten_get_now() + kFrameMilliseconds;
}

// The browser has its turn every frame, however fast the pace: it shows the
// picture as it stands, at most once a frame, and takes the keys pressed
// meanwhile.
void WebDisplay::Poll(Machine& machine) {
  if (emscripten_get_now() < nextFrame_) return;
  PresentWhenDue(machine);
  PagePause(0);
}

// The browser has its turn while the machine's pace holds the drawing.
void WebDisplay::SleepUntil(Machine& machine, std::chrono::steady_clock::time_point moment) {
  PresentWhenDue(machine);
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(moment - std::chrono::steady_clock::now());
  PagePause(static_cast<double>(wait.count()));
}

void WebDisplay::WaitForKey(Machine& machine) {
  while (machine.keys.Empty()) PageKeyArrives();
  nextFrame_ = emscripten_get_now() + kFrameMilliseconds;
}

// The page as the viewer waits for its key; a page ended by a key already
// waiting is cleared at once, and is not worth a picture.
void WebDisplay::KeyReadStarting(Machine& machine) {
  if (!KeyInBuffer(machine) && PictureOutdated(machine)) Present(machine);
  ShowHints(machine);
  PagePageShown(pageText_.Utf8().c_str());
}

void WebDisplay::ProgramEnded(Machine& machine) {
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
      PageShowPace(PaceLabel(machine.pace).c_str(), true);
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

// The page's key events, while the program runs.
extern "C" EMSCRIPTEN_KEEPALIVE int WelloKeyPressed(const char* key, const char* code, unsigned modifiers) {
  if (!platform::activeMachine) return platform::kKeyIgnored;
  return platform::TakeBrowserKey(*platform::activeMachine, key, code, modifiers);
}
