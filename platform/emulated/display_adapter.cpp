#include "platform/display_adapter.h"

#include <algorithm>
#include <cstdio>

#include "platform/emulated/host.h"
#include "platform/emulated/machine_adapter.h"
#include "platform/program.h"

namespace platform {
namespace {

// Ends the program on a held bad setting: "wello: MESSAGE" on standard
// error, and the bad-setting status.
void EndOnBadSetting(const Machine& machine) {
  if (machine.badSetting.empty()) return;
  std::fprintf(stderr, "wello: %s\n", machine.badSetting.c_str());
  EndProgram(kBadSettingStatus);
}

}  // namespace

void BiosSetVideoMode(uint8_t mode) {
  Machine& machine = TheMachine();
  // The settings matter from the graphics mode on; the text screen (the
  // usage screen) comes whatever they are.
  if (mode == kGraphicsMode) EndOnBadSetting(machine);
  machine.videoMode = mode;
  if (machine.pace.keepsTime) ++(mode == kGraphicsMode ? machine.services.graphicsModeSets : machine.services.textModeSets);
  if (mode == kGraphicsMode) {
    machine.pixels.fill(0);
    if (machine.overscan) machine.beyondPicture.fill(0);
  } else {
    machine.text.fill(TextCell{});
  }
  machine.cursorColumn = 1;
  machine.cursorRow = 1;
  machine.host->VideoModeSet(machine);
}

void OverscanPicture(const Machine& machine, uint8_t* out) {
  std::copy(machine.beyondPicture.begin(), machine.beyondPicture.end(), out);
  for (int y = 0; y < kScreenHeight; ++y) {
    std::copy_n(&machine.pixels[std::size_t(y) * kScreenWidth], kScreenWidth, out + std::size_t(y) * kOverscanWidth);
  }
}

}  // namespace platform
