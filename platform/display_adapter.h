#pragma once
// The display adapter and its video BIOS services: set a mode, write a pixel, read a pixel
// (and blocks of them).
// Mode 2Dh is a 640 x 350 picture of colour indices with 8 x 14 character
// cells, clear whenever it is set; any other mode is the 80 x 25 text screen.
// Pixels outside the picture, or in a text mode, are discarded and read 0.

#include <cstdint>

#include "platform/video_modes.h"

namespace platform {

void BiosSetVideoMode(uint8_t mode);
void BiosWritePixel(int16_t x, int16_t y, uint8_t colour);
uint8_t BiosReadPixel(int16_t x, int16_t y);

// Blocks of pixels for the wave plot, each pixel what its own call of the
// services above would do and counted as one; coordinates wrap as 16-bit
// ones do. Line k of a block is line y + k, and bit i of its word pixel
// x + i: count pixels of each line read and erased, their bits set where a
// pixel was not background; and the pixels whose bits are set written in a
// colour.
void BiosReadAndErasePixels(int16_t x, int16_t y, int count, uint32_t* bits, int lines);
void BiosWritePixels(int16_t x, int16_t y, const uint32_t* bits, int lines, uint8_t colour);

}  // namespace platform
