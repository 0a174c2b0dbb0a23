#pragma once
// The old PC's two video modes as the viewer uses them: the 80 x 25 colour
// text screen and mode 2Dh, a 640 x 350 picture of colour indices with
// 8 x 14 character cells.

#include <cstdint>

#include "platform/font.h"

namespace platform {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kScreenWidth = kTextColumns * kCellWidth;   // 640
inline constexpr int kScreenHeight = kTextRows * kCellHeight;    // 350
// The page grid reaches beyond the picture: columns 79 and 80 end at x = 655,
// the lowest line of row 23 lies at y = 350.
inline constexpr int kOverscanWidth = (kTextColumns + 2) * kCellWidth;  // 656
inline constexpr int kOverscanHeight = kScreenHeight + 1;               // 351
inline constexpr uint8_t kGraphicsMode = 0x2D;
inline constexpr uint8_t kColourTextMode = 3;

}  // namespace platform
