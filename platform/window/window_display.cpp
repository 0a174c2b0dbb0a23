#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emulated/break_signal.h"
#include "platform/emulated/machine.h"
#include "platform/emulated/machine_adapter.h"
#include "platform/host/setting_hints.h"
#include "platform/host/settings.h"
#include "platform/none/missing_display.h"
#include "platform/palette.h"
#include "platform/pc_keys.h"
#include "platform/picture/pixel_rect.h"
#include "platform/picture/sharp_scale.h"
#include "platform/picture/shown_picture.h"
#include "platform/sdl_keys/sdl_keys.h"
#include "platform/tty/text_screen.h"
#include "platform/window/window_fit.h"
#include "platform/window/window_systems.h"

namespace platform {
namespace {

// How long a wait for a key sleeps before it looks for SIGINT again.
constexpr int kBreakCheckMilliseconds = 100;
constexpr int kUsualRefreshRate = 60;

// X11 reports a failed request later, and by default ends the process with
// several lines of text and status 1. SDL wakes its own wait for events by
// sending the window an event over a second connection; when the window is
// closed just then, the X server answers that event with BadWindow, long
// after it could matter: that one is passed over. Any other failure means
// the window is gone (destroyed by another program, or the server's
// resources with it): it is kept here, and the display ends the program at
// its next look, through the usual way out.
bool x11FailuresCaught = false;
std::string windowSystemFailure;

int OnX11Error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  if (windowSystemFailure.empty()) {
    char reason[128] = "";
    XGetErrorText(display, error->error_code, reason, sizeof reason);
    windowSystemFailure = std::string("the window is gone: the window system (") +
                          WindowSystemsOfEnvironment().description + ") refused a request: " + reason;
  }
  return 0;
}

// A lost connection cannot be carried on from: Xlib ends the process when
// this returns, so it ends here, with one line, as for an unreachable display.
int OnX11ConnectionLost(Display*) {
  std::fprintf(stderr, "wello: lost the connection to the window system (%s)\n",
               WindowSystemsOfEnvironment().description.c_str());
  std::fflush(nullptr);
  std::_Exit(kNoDisplayStatus);
}

// Needs no connection, and does nothing to a program that uses no X11.
// Before SDL starts, so that SDL's own handler hands errors on to it.
void CatchX11Failures() {
  if (x11FailuresCaught) return;
  x11FailuresCaught = true;
  XSetErrorHandler(OnX11Error);
  XSetIOErrorHandler(OnX11ConnectionLost);
}

[[noreturn]] void EndForNoWindow(std::string_view reason) {
  EndForMissingDisplay("cannot open a window (" + WindowSystemsOfEnvironment().description + "): " + std::string(reason));
}

// Why the Wayland display named cannot be reached, or empty when its
// socket answers. Asked before SDL tries it: libwayland would write a line
// of its own on standard error for a display that is not there.
std::string WaylandUnreachable(const std::string& name) {
  if (std::getenv("WAYLAND_SOCKET")) return {};  // a connection handed over, nothing to look up
  std::string path = name;
  if (!name.starts_with('/')) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return "the Wayland display " + name + " cannot be reached: XDG_RUNTIME_DIR is not set";
    path = std::string(runtime) + '/' + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return "the Wayland display " + path + " cannot be reached: its path is too long";
  path.copy(address.sun_path, path.size());
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool connected = socket >= 0 && ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  const int error = errno;
  if (socket >= 0) ::close(socket);
  if (!connected) return "the Wayland display " + path + " cannot be reached: " + std::strerror(error);
  return {};
}

// One reason more in a list of them.
void AddReason(std::string& reasons, std::string_view reason) {
  if (!reasons.empty()) reasons += "; ";
  reasons += reason;
}

// Why SDL could start no video driver: the X display that cannot be opened
// (SDL says only "x11 not available"), else what SDL says.
std::string NoVideoReason(const std::vector<NamedWindowSystem>& tried, std::string reasons) {
  for (const NamedWindowSystem& system : tried) {
    if (system.videoDriver != "x11") continue;
    if (Display* display = XOpenDisplay(system.display.c_str())) {
      XCloseDisplay(display);
      continue;
    }
    AddReason(reasons, "the X display " + system.display + " cannot be opened");
    return reasons;
  }
  AddReason(reasons, SDL_GetError());
  return reasons;
}

// No window needs to be larger than all the screens together: a larger one
// would only cost memory, for the window's own pixels and the texture.
SDL_Point LargestUsefulWindow() {
  SDL_Rect all{0, 0, kSmallestWindowWidth, kSmallestWindowHeight};
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(i, &bounds) == 0) SDL_UnionRect(&all, &bounds, &all);
  }
  return {all.w, all.h};
}

// Asks the X server to map the window and returns at once, where SDL would
// wait for the window manager to have framed it: the renderer (and the
// texture, where one is used) is made meanwhile, and SDL_ShowWindow then
// waits for the rest. Elsewhere SDL_ShowWindow alone shows it.
void MapWithoutWaiting(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XMapRaised(info.info.x11.display, info.info.x11.window);
  XFlush(info.info.x11.display);
}

class WindowDisplay final : public Host {
 public:
  using Clock = std::chrono::steady_clock;

  explicit WindowDisplay(const Settings& settings);
  ~WindowDisplay() override;
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  void VideoModeSet(Machine& machine) override;
  void TextWritten(Machine& machine, uint8_t character) override;
  void Poll(Machine& machine) override;
  void SleepUntil(Machine& machine, Clock::time_point moment) override;
  void WaitForKey(Machine& machine) override;
  void Bell(Machine&) override { terminal_.Bell(); }

 private:
  void OpenWindow(Machine& machine);
  void CloseWindow();
  void EndIfWindowLost() const;
  void KeepTitle(const Machine& machine);
  bool KeepWithinLargestSize();
  void ClosedByUser(Machine& machine);
  void HandleEvent(Machine& machine, const SDL_Event& event);
  void TakeEvents(Machine& machine);
  bool PictureOutdated(const Machine& machine) const { return redraw_ || shown_.Outdated(machine); }
  void Present(const Machine& machine);
  PixelRect FillTexture(int boxWidth, int boxHeight, IndexPicture picture, const Palette& palette, PixelRect changed,
                        bool whole);
  bool MakeTexture(int boxWidth, int boxHeight);
  bool DrawsIntoWindow(PixelRect box);
  void DrawIntoWindow(const Machine& machine, IndexPicture picture, PixelRect box, PixelRect changed, bool whole);
  void SleepOnEvents(Machine& machine, int milliseconds);

  TerminalTextScreen terminal_;
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  const ScaleFilter scale_;
  SDL_Point largestWindow_{};
  PixelRect textureSize_;
  PictureScale textureScale_;
  PixelRect drawnBox_;  // where the texture was last copied whole
  bool keepsWindowPixels_ = false;
  bool closedByUser_ = false;
  bool dropText_ = false;  // the text of the last key press is not typed
  bool redraw_ = false;    // the window needs drawing whatever the picture
  ShownPicture shown_;
  ShownLess titledFor_;  // what the title's hints were made from
  Pace titledPace_;
  bool titledAtEnd_ = false;
  Clock::duration frameTime_{};
  Clock::time_point nextFrame_{};
};

WindowDisplay::WindowDisplay(const Settings& settings) : scale_(settings.scale) {}

WindowDisplay::~WindowDisplay() {
  CloseWindow();
  if (videoStarted_ && windowSystemFailure.empty()) SDL_Quit();
}

void WindowDisplay::VideoModeSet(Machine& machine) {
  terminal_.Flush();
  if (machine.videoMode != kGraphicsMode) {
    CloseWindow();
    return;
  }
  // Once the user has closed the window it stays closed: the program is on
  // its way out.
  if (!window_ && !closedByUser_) OpenWindow(machine);
  shown_.SetOverscan(machine.overscan);
  redraw_ = true;
}

void WindowDisplay::TextWritten(Machine& machine, uint8_t character) { terminal_.Write(machine, character); }

void WindowDisplay::OpenWindow(Machine& machine) {
  if (!videoStarted_) {
    // SIGINT is Ctrl-Break, caught by the program; SDL must not make it a
    // request to quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Only a window on a window system that the environment names will
    // do: SDL would otherwise fall back to drawing off the screen. A
    // Wayland display that is not there is not tried.
    std::vector<NamedWindowSystem> tried;
    std::string unreachable;
    for (const NamedWindowSystem& system : WindowSystemsOfEnvironment().systems) {
      const std::string reason = system.videoDriver == "wayland" ? WaylandUnreachable(system.display) : "";
      if (!reason.empty()) {
        AddReason(unreachable, reason);
        continue;
      }
      tried.push_back(system);
    }
    if (tried.empty()) EndForNoWindow(unreachable);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, VideoDrivers(tried).c_str());
    // The picture is scaled here and copied to the window as it is: setting
    // up a GPU context would cost more time at the start, and a slow one
    // more at every frame, than it could save.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // An ordinary window: the desktop's compositor stays on.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    CatchX11Failures();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) EndForNoWindow(NoVideoReason(tried, unreachable));
    videoStarted_ = true;
  }
  SDL_Rect usable{};  // an unknown screen gets the smallest window
  SDL_GetDisplayUsableBounds(0, &usable);
  const PixelRect size = FirstWindowSize(usable.w, usable.h);
  // Made hidden, so that its sizes are known to the window manager when it
  // is mapped, and shown once the renderer is ready.
  window_ = SDL_CreateWindow(RunTitle(machine).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             size.width, size.height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!window_) EndForNoWindow(SDL_GetError());
  titledFor_ = machine.shownLess;
  titledPace_ = machine.pace;
  titledAtEnd_ = machine.fileEndFound;
  SDL_SetWindowMinimumSize(window_, std::min(size.width, kSmallestWindowWidth),
                           std::min(size.height, kSmallestWindowHeight));
  largestWindow_ = LargestUsefulWindow();
  SDL_SetWindowMaximumSize(window_, largestWindow_.x, largestWindow_.y);
  MapWithoutWaiting(window_);
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) EndForNoWindow(SDL_GetError());
  // The software renderer draws into the window's own pixels, which keep
  // what they showed from present to present; a renderer on a GPU has a
  // back buffer to be drawn whole each time. (SDL_RENDER_DRIVER in the
  // environment can choose another.)
  SDL_RendererInfo info{};
  keepsWindowPixels_ = SDL_GetRendererInfo(renderer_, &info) == 0 && std::string_view(info.name) == "software";
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const PixelRect box = FitPictureToWindow(outputWidth, outputHeight, machine.overscan);
  if (!box.Empty() && !DrawsIntoWindow(box)) MakeTexture(box.width, box.height);
  SDL_ShowWindow(window_);

  SDL_DisplayMode mode{};
  const bool modeKnown = SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0;
  const int refreshRate = modeKnown && mode.refresh_rate > 0 ? mode.refresh_rate : kUsualRefreshRate;
  frameTime_ = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / refreshRate;
  // A page drawn within the first frame is shown whole, when the viewer
  // waits for its key, not in parts before.
  nextFrame_ = Clock::now() + frameTime_;
  SDL_StartTextInput();
}

void WindowDisplay::CloseWindow() {
  // A window that is gone is left alone: SDL would wait forever for it to
  // be hidden. The program is ending, and its connection with it.
  if (!windowSystemFailure.empty()) {
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    return;
  }
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void WindowDisplay::EndIfWindowLost() const {
  if (!windowSystemFailure.empty()) EndForMissingDisplay(windowSystemFailure);
}

// The title follows the pace, the hints and the file's end as the viewer
// reads and draws on.
void WindowDisplay::KeepTitle(const Machine& machine) {
  if (!window_ || (machine.shownLess == titledFor_ && machine.pace == titledPace_ &&
                   machine.fileEndFound == titledAtEnd_)) {
    return;
  }
  titledFor_ = machine.shownLess;
  titledPace_ = machine.pace;
  titledAtEnd_ = machine.fileEndFound;
  SDL_SetWindowTitle(window_, RunTitle(machine).c_str());
}

// A window resized beyond the largest useful size (by a program, or where no
// window manager keeps to the maximum) is put back to it, and is not drawn
// until then. False while it is too large.
bool WindowDisplay::KeepWithinLargestSize() {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  if (width <= largestWindow_.x && height <= largestWindow_.y) return true;
  SDL_SetWindowSize(window_, std::min(width, largestWindow_.x), std::min(height, largestWindow_.y));
  return false;
}

// Closing the window ends the program as Esc would. Keys typed ahead are
// dropped so that the Esc is the next key read and the program ends at once.
void WindowDisplay::ClosedByUser(Machine& machine) {
  CloseWindow();
  closedByUser_ = true;
  DropTypeAhead(machine);
  machine.keys.Push(pc_keys::kEsc);
}

void WindowDisplay::HandleEvent(Machine& machine, const SDL_Event& event) {
  // A press's text, if it has any, is the event right after it.
  const bool dropText = dropText_;
  dropText_ = false;
  switch (event.type) {
    case SDL_KEYDOWN: {
      const SdlKeyPress press = MapKeyPress(event.key.keysym.sym, event.key.keysym.mod);
      dropText_ = !press.textCounts;
      switch (press.action) {
        case SdlKeyPress::Action::kType:
          machine.keys.Push(press.stroke);
          break;
        case SdlKeyPress::Action::kBreak:
          RaiseBreak(machine);
          break;
        case SdlKeyPress::Action::kToggleFullScreen: {
          const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          redraw_ = true;
          break;
        }
        case SdlKeyPress::Action::kStepPace:
          StepPace(machine, press.paceStep);
          KeepTitle(machine);
          break;
        case SdlKeyPress::Action::kNone:
          break;
      }
      break;
    }
    // The mouse turns the page as Space does: a click of the left button,
    // and each notch of the wheel turned towards the user. Paging is
    // forward only, so the wheel turned away does nothing.
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) machine.keys.Push(pc_keys::kSpace);
      break;
    case SDL_MOUSEWHEEL: {
      const int towards = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? event.wheel.y : -event.wheel.y;
      for (int notch = 0; notch < towards; ++notch) machine.keys.Push(pc_keys::kSpace);
      break;
    }
    case SDL_TEXTINPUT:
      if (dropText) break;
      for (const KeyStroke stroke : MapTypedText(event.text.text)) machine.keys.Push(stroke);
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          ClosedByUser(machine);
          break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          largestWindow_ = LargestUsefulWindow();
          SDL_SetWindowMaximumSize(window_, largestWindow_.x, largestWindow_.y);
          redraw_ = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          redraw_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_QUIT:
      ClosedByUser(machine);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = nullptr;
      redraw_ = true;
      break;
    default:
      break;
  }
}

void WindowDisplay::TakeEvents(Machine& machine) {
  SDL_Event event;
  while (window_ && SDL_PollEvent(&event)) HandleEvent(machine, event);
}

// Drawing a page is not held up by the window: events are taken and the
// picture presented at most once a frame, however often the viewer asks.
void WindowDisplay::Poll(Machine& machine) {
  EndIfWindowLost();
  if (!window_ || Clock::now() < nextFrame_) return;
  TakeEvents(machine);
  EndIfWindowLost();
  KeepTitle(machine);
  if (window_ && PictureOutdated(machine)) {
    Present(machine);
  } else {
    nextFrame_ = Clock::now() + frameTime_;
  }
}

// SIGINT does not wake the window's wait: it is looked for as often as in a
// wait for a key, however slow the pace.
void WindowDisplay::SleepUntil(Machine& machine, Clock::time_point moment) {
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(moment - Clock::now()).count();
  if (window_) SleepOnEvents(machine, static_cast<int>(std::min<long long>(wait, kBreakCheckMilliseconds)));
}

// Sleeps on the window's events. A picture the viewer has changed is
// presented at once: it is the page as the key finds it. Redraws that the
// window asks for (uncovered, resized) keep to one a frame.
void WindowDisplay::WaitForKey(Machine& machine) {
  terminal_.Flush();
  KeepTitle(machine);
  while (machine.keys.Empty()) {
    EndIfWindowLost();
    if (BreakSignalPending()) return;
    // Without a window every key read is answered by Esc.
    if (!window_) {
      machine.keys.Push(pc_keys::kEsc);
      return;
    }
    if (shown_.Outdated(machine)) {
      Present(machine);
      continue;
    }
    SleepOnEvents(machine, kBreakCheckMilliseconds);
  }
}

// Presents the picture if it is outdated and a frame is due, else sleeps on
// the window's events until one comes, the frame is due or the time is up.
void WindowDisplay::SleepOnEvents(Machine& machine, int milliseconds) {
  if (PictureOutdated(machine)) {
    const auto untilFrame = std::chrono::ceil<std::chrono::milliseconds>(nextFrame_ - Clock::now()).count();
    if (untilFrame <= 0) {
      Present(machine);
      return;
    }
    milliseconds = static_cast<int>(std::min<long long>(milliseconds, untilFrame));
  }
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, milliseconds)) {
    HandleEvent(machine, event);
    TakeEvents(machine);
  }
}

// While a page builds up only a few characters change between frames: only
// the window pixels that they reach are scaled and copied again. The rest
// of the window keeps what it showed, which is what a whole redraw would
// draw there.
void WindowDisplay::Present(const Machine& machine) {
  const PixelRect changed = shown_.Changed(machine);
  const IndexPicture picture = shown_.Take(machine);
  nextFrame_ = Clock::now() + frameTime_;
  if (!KeepWithinLargestSize()) return;  // redraw_ stays: drawn once it fits
  bool whole = redraw_;
  redraw_ = false;

  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const PixelRect box = FitPictureToWindow(outputWidth, outputHeight, machine.overscan);
  const bool intoWindow = DrawsIntoWindow(box);
  whole = whole || box != drawnBox_ || (!intoWindow && !texture_) || !keepsWindowPixels_;
  if (whole) {
    // The box is drawn whole below: only the bars around it are cleared.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    for (const PixelRect& bar : BarsAroundBox(outputWidth, outputHeight, box)) {
      if (bar.Empty()) continue;
      const SDL_Rect rect{bar.x, bar.y, bar.width, bar.height};
      SDL_RenderFillRect(renderer_, &rect);
    }
    drawnBox_ = {};
  }
  if (intoWindow) {
    DrawIntoWindow(machine, picture, box, changed, whole);
    return;
  }
  if (!box.Empty()) {
    const PixelRect filled = FillTexture(box.width, box.height, picture, machine.dac, changed, whole);
    if (whole && !texture_) {
      const SDL_Rect rect{box.x, box.y, box.width, box.height};
      SDL_RenderFillRect(renderer_, &rect);  // no texture to draw it with
    }
    const SDL_Rect target{box.x, box.y, box.width, box.height};
    const bool stretched = textureSize_.width != box.width || textureSize_.height != box.height;
    if (!texture_ || filled.Empty()) {
      if (!whole) return;  // nothing the window shows has changed
    } else if (whole || stretched) {
      // A stretch blends across the whole box: it is copied whole.
      SDL_RenderCopy(renderer_, texture_, nullptr, &target);
      drawnBox_ = box;
    } else {
      const SDL_Rect from{filled.x, filled.y, filled.width, filled.height};
      const SDL_Rect to{box.x + filled.x, box.y + filled.y, filled.width, filled.height};
      SDL_RenderCopy(renderer_, texture_, &from, &to);
      // Only that part goes to the window system: the renderer's present
      // would send all of the window's pixels.
      SDL_RenderFlush(renderer_);
      SDL_UpdateWindowSurfaceRects(window_, &to, 1);
      EndIfWindowLost();
      return;
    }
  }
  SDL_RenderPresent(renderer_);
  EndIfWindowLost();
}

// The picture scaled into the texture, which is the box's own size unless
// the box is beyond the largest texture; then the renderer stretches the
// rest, smoothly. Only the texels that the changed part of the picture
// reaches are written, unless the whole is asked for or the texture is new.
// Returns the texels written.
PixelRect WindowDisplay::FillTexture(int boxWidth, int boxHeight, IndexPicture picture, const Palette& palette,
                                     PixelRect changed, bool whole) {
  if (MakeTexture(boxWidth, boxHeight)) {
    whole = true;
  } else if (!texture_) {
    return {};
  }
  const PixelRect size = textureSize_;
  if (!textureScale_.Scales(scale_, picture.width, picture.height, size.width, size.height)) {
    textureScale_ = PictureScale(scale_, picture.width, picture.height, size.width, size.height);
    whole = true;
  }
  const PixelRect region = whole ? PixelRect{0, 0, size.width, size.height} : textureScale_.Reach(changed);
  if (region.Empty()) return {};
  const SDL_Rect locked{region.x, region.y, region.width, region.height};
  void* texels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, &locked, &texels, &pitch) != 0) return {};
  textureScale_.Write(picture, palette, region, static_cast<uint8_t*>(texels), static_cast<std::size_t>(pitch), 4);
  SDL_UnlockTexture(texture_);
  return region;
}

// The window's own pixels, where the software renderer draws, in a layout
// that the scale writes: four bytes a pixel, red first, or blue first (then
// with the palette's red and blue swapped), the fourth an alpha or unused.
// No surface for any other layout.
struct ScalableSurface {
  SDL_Surface* surface = nullptr;
  bool blueFirst = false;
  uint8_t fourth = 0;  // as the renderer's copy leaves it: opaque, or 0 where unused
};
ScalableSurface ScalableWindowSurface(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return {};
  const Uint32 format = surface->format->format;
  const bool little = SDL_BYTEORDER == SDL_LIL_ENDIAN;
  if (format == SDL_PIXELFORMAT_BGRA32) return {surface, true, 0xFF};
  if (format == SDL_PIXELFORMAT_RGBA32) return {surface, false, 0xFF};
  if (little && format == SDL_PIXELFORMAT_RGB888) return {surface, true, 0};
  if (little && format == SDL_PIXELFORMAT_BGR888) return {surface, false, 0};
  return {};
}

// With the software renderer the picture is scaled straight into the
// window's pixels, where a texture would only be copied to them: no texture
// to make, fill and copy. Not for a box beyond the largest texture, which a
// texture stretches.
bool WindowDisplay::DrawsIntoWindow(PixelRect box) {
  return keepsWindowPixels_ && !box.Empty() &&
         TextureForBox(box.width, box.height) == PixelRect{0, 0, box.width, box.height} &&
         ScalableWindowSurface(window_).surface != nullptr;
}

// Scales the changed part of the picture (all of it, when whole) into the
// window's pixels in the box, and sends that part to the window system.
void WindowDisplay::DrawIntoWindow(const Machine& machine, IndexPicture picture, PixelRect box, PixelRect changed,
                                   bool whole) {
  SDL_RenderFlush(renderer_);  // the bars first, drawn by the renderer
  const ScalableSurface target = ScalableWindowSurface(window_);
  SDL_Surface* surface = target.surface;
  if (!surface) return;
  if (!textureScale_.Scales(scale_, picture.width, picture.height, box.width, box.height)) {
    textureScale_ = PictureScale(scale_, picture.width, picture.height, box.width, box.height);
    whole = true;
  }
  const PixelRect region = whole ? PixelRect{0, 0, box.width, box.height} : textureScale_.Reach(changed);
  if (region.Empty()) return;  // nothing the window shows has changed
  Palette palette = machine.dac;
  if (target.blueFirst) {
    for (Rgb& colour : palette) std::swap(colour.red, colour.blue);
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const auto pitch = static_cast<std::size_t>(surface->pitch);
  uint8_t* origin = static_cast<uint8_t*>(surface->pixels) + (box.y + region.y) * pitch + (box.x + region.x) * 4;
  textureScale_.Write(picture, palette, region, origin, pitch, 4, target.fourth);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  drawnBox_ = box;
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else {
    const SDL_Rect to{box.x + region.x, box.y + region.y, region.width, region.height};
    SDL_UpdateWindowSurfaceRects(window_, &to, 1);
  }
  EndIfWindowLost();
}

// A texture for a box of that size, unless the one there is that already.
// True when it is new.
bool WindowDisplay::MakeTexture(int boxWidth, int boxHeight) {
  const PixelRect size = TextureForBox(boxWidth, boxHeight);
  if (texture_ && size == textureSize_) return false;
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, size.width, size.height);
  if (!texture_) return false;
  const bool stretched = size.width != boxWidth || size.height != boxHeight;
  SDL_SetTextureScaleMode(texture_, stretched ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  textureSize_ = size;
  return true;
}

}  // namespace

}  // namespace platform

// The module's one entry (see platform/window/window_module.h).
extern "C" __attribute__((visibility("default"))) platform::Host* WelloMakeWindowDisplay(
    const platform::Settings& settings) {
  return new platform::WindowDisplay(settings);
}
