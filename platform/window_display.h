#pragma once
// The desktop display: the text screen is the user's terminal, the graphics
// mode a window titled "WELLO" that opens when the mode is first set and
// closes when text mode returns. The window's keys feed the keyboard buffer;
// Ctrl+C and Ctrl+Break there, or SIGINT from the terminal, are Ctrl-Break.
// Closing the window stands for Esc.

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/terminal_text_screen.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace platform {

class WindowDisplay final : public Host {
 public:
  WindowDisplay();
  ~WindowDisplay() override;
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  void VideoModeSet(Machine& machine) override;
  void TextWritten(Machine& machine, uint8_t character) override;
  void Poll(Machine& machine) override;
  void WaitForKey(Machine& machine) override;
  void Bell(Machine&) override { terminal_.Bell(); }

 private:
  using Clock = std::chrono::steady_clock;

  void OpenWindow();
  void CloseWindow();
  void ClosedByUser(Machine& machine);
  void HandleEvent(Machine& machine, const SDL_Event& event);
  void TakeEvents(Machine& machine);
  bool PictureOutdated(const Machine& machine) const;
  void Present(const Machine& machine);
  void FillTexture(int width, int height);

  TerminalTextScreen terminal_;
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  std::vector<int> sourceColumn_;  // the picture column of each texture column
  std::vector<int> sourceLine_;    // the picture line of each texture line
  bool closedByUser_ = false;
  bool dropText_ = false;  // the text of the last key press is not typed
  bool redraw_ = false;    // the window needs drawing whatever the picture
  std::array<uint8_t, kScreenWidth * kScreenHeight> shown_{};
  Clock::duration frameTime_{};
  Clock::time_point nextFrame_{};
};

}  // namespace platform
