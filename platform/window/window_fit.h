#pragma once
// Where the 640 x 350 picture goes in a window. A 350-line picture filled a
// 4:3 monitor, so it is shown 4:3, as large as the window allows, centred
// between black bars; how its pixels are spread over that rectangle is
// WELLO_SCALE's choice (see sharp_scale.h).

#include <array>

#include "platform/picture/pixel_rect.h"

namespace platform {

inline constexpr int kSmallestWindowWidth = 640;
inline constexpr int kSmallestWindowHeight = 480;

// No side of the window's texture exceeds this, however large the window:
// memory stays bounded.
inline constexpr int kLargestTextureSide = 4096;

// The largest rectangle of the picture's shape (4:3, or with overscan the
// whole grid's) that fits an area, centred in it.
PixelRect FitPictureToWindow(int areaWidth, int areaHeight, bool overscan = false);

// The bars of an area around a box inside it: above, below, left and right
// of it (the last two as tall as the box), each empty where the box reaches
// that edge. With the box they cover the area once.
std::array<PixelRect, 4> BarsAroundBox(int areaWidth, int areaHeight, PixelRect box);

// The texture that carries the picture to a box of that size: the box's own
// size, copied pixel for pixel; a box with a side beyond kLargestTextureSide
// gets the largest texture of the box's shape, which the renderer stretches.
PixelRect TextureForBox(int boxWidth, int boxHeight);

// The window's first size: the largest whole multiple of 640 x 480 that fits
// the screen's usable area with room for the window's frame; on a screen
// too small for 640 x 480, the largest 4:3 size that fits it. An unknown
// screen (0 x 0) gets 640 x 480.
PixelRect FirstWindowSize(int usableWidth, int usableHeight);

}  // namespace platform
