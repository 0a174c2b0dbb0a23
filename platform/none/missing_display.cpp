#include "platform/none/missing_display.h"

#include <cstdio>

#include "platform/emulated/machine.h"
#include "platform/program.h"
#include "platform/tty/text_screen.h"

namespace platform {
namespace {

class MissingDisplay final : public Host {
 public:
  explicit MissingDisplay(std::string problem) : problem_(std::move(problem)) {}

  void VideoModeSet(Machine& machine) override {
    terminal_.Flush();
    if (machine.videoMode == kGraphicsMode) EndForMissingDisplay(problem_);
  }
  void TextWritten(Machine& machine, uint8_t character) override { terminal_.Write(machine, character); }
  // Keys come from the display, so there are none to wait for.
  void WaitForKey(Machine&) override { EndForMissingDisplay(problem_); }

 private:
  std::string problem_;
  TerminalTextScreen terminal_;
};

}  // namespace

void EndForMissingDisplay(std::string_view problem) {
  std::fprintf(stderr, "wello: %.*s\n", static_cast<int>(problem.size()), problem.data());
  EndProgram(kNoDisplayStatus);
}

std::unique_ptr<Host> MakeMissingDisplay(std::string problem) {
  return std::make_unique<MissingDisplay>(std::move(problem));
}

}  // namespace platform
