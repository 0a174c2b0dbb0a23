// The display adapter on the real machine: modes through the video BIOS,
// pixels straight into the ET4000's video memory. In mode 2Dh the picture is
// 640 x 350 bytes, one colour index a pixel, at offset y * 640 + x of a
// 224,000-byte memory that the card shows through the 64 KB window at A000h
// in banks chosen at port 3CDh. The video BIOS's own pixel services are slow,
// and DOSBox's draw nothing in that mode. Other cards (the ET3000 among them)
// may have a mode 2Dh with another memory layout: the card is tested once,
// before the first picture, and any other is refused.

#include "platform/display_adapter.h"

#include "platform/dos/dos_program.h"
#include "platform/dos/real_mode.h"

namespace platform {
namespace {

using dos::VideoBios;

constexpr uint16_t kGraphicsSegment = 0xA000;
constexpr uint16_t kBankSelectPort = 0x3CD;  // the ET4000's segment select: read bank high, write bank low
constexpr uint8_t kGetVideoMode = 0x0F;
constexpr uint16_t kCrtcIndexPort = 0x3D4;  // the colour modes' CRT controller
constexpr uint16_t kCrtcDataPort = 0x3D5;
constexpr uint8_t kExtendedStartAddress = 0x33;  // the ET4000's, bits 0-3, reached without its extensions' key

uint8_t currentMode = kColourTextMode;
uint8_t currentBank;
bool cardChecked = false;

// A register keeps each of the patterns in the bits of mask; it is put back
// as it was found.
template <typename Write, typename Read>
bool KeepsPatterns(uint8_t mask, Write write, Read read) {
  const uint8_t found = read();
  bool kept = true;
  for (const uint8_t pattern : {uint8_t{0x5A}, uint8_t{0xA5}}) {
    write(static_cast<uint8_t>(pattern & mask));
    kept = kept && (read() & mask) == (pattern & mask);
  }
  write(found);
  return kept;
}

// The ET4000 reads back both halves of its segment select, as the ET3000
// does, where other cards have no register at 3CDh; of the two, only the
// ET4000 has the extended start address at CRT controller index 33h.
bool IsEt4000() {
  const bool tsengSegmentSelect = KeepsPatterns(
      0xFF, [](uint8_t value) { dos::OutByte(kBankSelectPort, value); }, [] { return dos::InByte(kBankSelectPort); });
  if (!tsengSegmentSelect) return false;
  const uint8_t index = dos::InByte(kCrtcIndexPort);
  dos::OutByte(kCrtcIndexPort, kExtendedStartAddress);
  const bool extendedStartAddress = KeepsPatterns(
      0x0F, [](uint8_t value) { dos::OutByte(kCrtcDataPort, value); }, [] { return dos::InByte(kCrtcDataPort); });
  dos::OutByte(kCrtcIndexPort, index);
  return extendedStartAddress;
}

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
  if (!cardChecked) {
    if (!IsEt4000()) dos::EndWithoutGraphicsMode();
    cardChecked = true;
  }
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

// The card's memory is reached a byte at a time, so a block of pixels is
// the single services in a loop.
void BiosReadAndErasePixels(int16_t x, int16_t y, int count, uint32_t* bits, int lines) {
  for (int k = 0; k < lines; ++k) {
    const auto line = static_cast<int16_t>(y + k);
    bits[k] = 0;
    for (int i = 0; i < count; ++i) {
      const auto column = static_cast<int16_t>(x + i);
      bits[k] |= uint32_t{BiosReadPixel(column, line) != 0} << i;
      BiosWritePixel(column, line, 0);
    }
  }
}

void BiosWritePixels(int16_t x, int16_t y, const uint32_t* bits, int lines, uint8_t colour) {
  for (int k = 0; k < lines; ++k) {
    const auto line = static_cast<int16_t>(y + k);
    for (int i = 0; i < 32; ++i) {
      if (bits[k] >> i & 1) BiosWritePixel(static_cast<int16_t>(x + i), line, colour);
    }
  }
}

}  // namespace platform
