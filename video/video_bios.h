#pragma once
// The video BIOS services the viewer uses: select a video mode, write one
// pixel, read one pixel, and for the wave plot the last two for a block of
// pixels at once, each pixel counted as a call of its own. No
// argument is checked: coordinates off the picture and colours beyond the
// mode's range go to the adapter as they are.

#include <cstdint>

#include "platform/display_adapter.h"

// The emulated machine's pixel services are inline, so that the viewer's
// loops hold them; the DOS program has them in platform/dos/.
#ifndef BUILD_FOR_DOS
#include "platform/emulated/machine_adapter.h"
#endif

// Selects a video mode; selecting the graphics mode clears the picture.
inline void SetVideoMode(uint8_t Mode) { platform::BiosSetVideoMode(Mode); }

// Sets the pixel at (X, Y) to a colour index; colour 0 erases it.
inline void PutPixel(int16_t X, int16_t Y, uint8_t Colour) { platform::BiosWritePixel(X, Y, Colour); }

// True when the pixel at (X, Y) has any colour but the background 0.
inline bool GetPixel(int16_t X, int16_t Y) { return platform::BiosReadPixel(X, Y) != 0; }

// Reads and erases Count pixels (at most 32) of each of Lines lines from
// (X, Y), as GetPixel and then PutPixel(..., 0) would for each: bit i of
// Bits[k] is set when pixel X + i of line Y + k had a colour.
inline void GetAndErasePixels(int16_t X, int16_t Y, int Count, uint32_t* Bits, int Lines) {
  platform::BiosReadAndErasePixels(X, Y, Count, Bits, Lines);
}

// Sets pixel X + i of line Y + k to a colour index for each bit i set in
// Bits[k], as PutPixel would for each.
inline void PutPixels(int16_t X, int16_t Y, const uint32_t* Bits, int Lines, uint8_t Colour) {
  platform::BiosWritePixels(X, Y, Bits, Lines, Colour);
}
