// The display adapter on the real machine: modes through the video BIOS,
// pixels straight into the ET4000's video memory. In mode 2Dh the picture is
// 640 x 350 bytes, one colour index a pixel, at offset y * 640 + x of a
// 224,000-byte memory that the card shows through the 64 KB window at A000h
// in banks chosen at port 3CDh. The video BIOS's own pixel services are slow,
// and DOSBox's draw nothing in that mode.

#include "platform/display_adapter.h"

#include "platform/dos/dos_program.h"
#include "platform/dos/real_mode.h"

namespace platform {
namespace {

using dos::VideoBios;

constexpr uint16_t kGraphicsSegment = 0xA000;
constexpr uint16_t kBankSelectPort = 0x3CD;  // the ET4000's segment select: read bank high, write bank low
constexpr uint8_t kGetVideoMode = 0x0F;

uint8_t currentMode = kColourTextMode;
uint8_t currentBank;

// The 32-bit offset split into bank and offset in the window; the bank is
// switched only when it changes.
uint16_t WindowOffset(uint16_t column, uint16_t line) {
  const uint32_t offset = uint32_t{line} * kScreenWidth + column;
  const auto bank = static_cast<uint8_t>(offset >> 16);
  if (bank != currentBank) {
    currentBank = bank;
    dos::OutByte(kBankSelectPort, static_cast<uint8_t>(bank | bank << 4));
  }
  return static_cast<uint16_t>(offset);
}

// Outside the picture, or in a text mode, pixels are dropped and read 0: an
// offset of y * 640 + x would put those of x >= 640 on the next line.
bool OnPicture(uint16_t column, uint16_t line) {
  return currentMode == kGraphicsMode && column < kScreenWidth && line < kScreenHeight;
}

}  // namespace

uint8_t dos::TakeVideoModeFromBios() {
  currentMode = static_cast<uint8_t>(VideoBios(kGetVideoMode << 8).ax & 0x7F);
  return currentMode;
}

uint8_t dos::CurrentVideoMode() { return currentMode; }

void BiosSetVideoMode(uint8_t mode) {
  VideoBios(mode);
  currentMode = mode;
  if (mode != kGraphicsMode) return;
  // A card without mode 2Dh leaves the mode as it was (or sets another);
  // drawing on would garble the screen.
  if (dos::TakeVideoModeFromBios() != kGraphicsMode) dos::EndWithoutGraphicsMode();
  dos::SetGraphicsSegment(kGraphicsSegment);
  currentBank = 0;
  dos::OutByte(kBankSelectPort, 0);
}

void BiosWritePixel(int16_t x, int16_t y, uint8_t colour) {
  const auto column = static_cast<uint16_t>(x);
  const auto line = static_cast<uint16_t>(y);
  if (OnPicture(column, line)) dos::PokeGraphics(WindowOffset(column, line), colour);
}

uint8_t BiosReadPixel(int16_t x, int16_t y) {
  const auto column = static_cast<uint16_t>(x);
  const auto line = static_cast<uint16_t>(y);
  return OnPicture(column, line) ? dos::PeekGraphics(WindowOffset(column, line)) : 0;
}

}  // namespace platform
