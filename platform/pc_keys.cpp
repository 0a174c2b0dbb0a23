#include "platform/pc_keys.h"

#include <cctype>

namespace platform::pc_keys {

uint8_t LetterScan(char letter) {
  static constexpr uint8_t kLetterScans[26] = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // a-m
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C}; // n-z
  const int lower = std::tolower(static_cast<unsigned char>(letter));
  if (lower < 'a' || lower > 'z') return 0;
  return kLetterScans[lower - 'a'];
}

}  // namespace platform::pc_keys
