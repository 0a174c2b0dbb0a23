#pragma once
// The inner loops of the block pixel services (machine_adapter.h) for a
// block that lies wholly on the picture: no test and no count, each line
// of the block kScreenWidth bytes after the one before. Where the processor
// has AVX-512's byte-masked loads and stores, a line is one load or one
// store; elsewhere eight pixels at a time.

#include <cstdint>

namespace platform {

// count pixels (1 to 32) of each of lines lines from first read and
// erased: bit i of bits[k] set where pixel i of line k was not 0.
extern void (*const ReadAndEraseBlock)(uint8_t* first, int count, uint32_t* bits, int lines);

// Pixel i of line k set to colour for each bit i set in bits[k]; every line
// must have room on the picture for eight pixels, or for its highest bit if
// that lies further right. Returns the pixels written when counted is true
// (and 0 otherwise, so that the instant pace pays nothing for the count).
extern uint64_t (*const WriteBlock)(uint8_t* first, const uint32_t* bits, int lines, uint8_t colour, bool counted);

// The two forms of the loops; the ones above are the masked ones where the
// processor has them, so that the tests can hold both to the single pixels.
struct PixelBlockLoops {
  void (*readAndErase)(uint8_t* first, int count, uint32_t* bits, int lines);
  uint64_t (*write)(uint8_t* first, const uint32_t* bits, int lines, uint8_t colour, bool counted);
};
extern const PixelBlockLoops kEightPixelsAtATime;
// Null where the processor has no AVX-512 masked byte loads and stores.
extern const PixelBlockLoops* const kMaskedLoops;

}  // namespace platform
