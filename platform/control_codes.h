#pragma once
// The characters that the screen output takes as commands rather than glyphs.

#include <cstdint>

namespace platform {

inline constexpr uint8_t kBell = 7;
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kLineFeed = 10;
inline constexpr uint8_t kCarriageReturn = 13;

}  // namespace platform
