#pragma once
// The display adapter and its video BIOS services: set a mode, write a pixel, read a pixel.
// Mode 2Dh is a 640 x 350 picture of colour indices with 8 x 14 character
// cells, clear whenever it is set; any other mode is the 80 x 25 text screen.
// Pixels outside the picture, or in a text mode, are discarded and read 0.

#include <cstdint>

#include "platform/video_modes.h"

namespace platform {

void BiosSetVideoMode(uint8_t mode);
void BiosWritePixel(int16_t x, int16_t y, uint8_t colour);
uint8_t BiosReadPixel(int16_t x, int16_t y);

}  // namespace platform
