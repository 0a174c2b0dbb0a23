#pragma once
// Key codes of the PC keyboard BIOS: the character codes of keys that have
// one, and the scan codes of those that are read as 0 and then the scan code.

#include <cstdint>

#include "platform/emulated/machine.h"

namespace platform::pc_keys {

inline constexpr KeyStroke kSpace{32, 0x39};
inline constexpr KeyStroke kEsc{27, 0x01};
inline constexpr KeyStroke kEnter{13, 0x1C};
inline constexpr KeyStroke kTab{9, 0x0F};
inline constexpr KeyStroke kBackspace{8, 0x0E};

inline constexpr KeyStroke Extended(uint8_t scan) { return {0, scan}; }

inline constexpr uint8_t kScanF1 = 0x3B;  // F1-F10 are 3Bh-44h
inline constexpr uint8_t kScanF11 = 0x85;
inline constexpr uint8_t kScanF12 = 0x86;
inline constexpr uint8_t kScanHome = 0x47;
inline constexpr uint8_t kScanUp = 0x48;
inline constexpr uint8_t kScanPgUp = 0x49;
inline constexpr uint8_t kScanLeft = 0x4B;
inline constexpr uint8_t kScanRight = 0x4D;
inline constexpr uint8_t kScanEnd = 0x4F;
inline constexpr uint8_t kScanDown = 0x50;
inline constexpr uint8_t kScanPgDn = 0x51;
inline constexpr uint8_t kScanIns = 0x52;
inline constexpr uint8_t kScanDel = 0x53;

// The scan code of function key n, 1-12.
inline constexpr uint8_t FunctionKeyScan(int n) {
  return n <= 10 ? static_cast<uint8_t>(kScanF1 + n - 1) : static_cast<uint8_t>(kScanF11 + n - 11);
}

// The scan code of a letter key, as Alt with that letter reports it (0 for
// anything that is not a letter).
inline constexpr uint8_t LetterScan(char letter) {
  constexpr uint8_t kLetterScans[26] = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // a-m
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C}; // n-z
  const char lower = letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
  if (lower < 'a' || lower > 'z') return 0;
  return kLetterScans[lower - 'a'];
}

}  // namespace platform::pc_keys
