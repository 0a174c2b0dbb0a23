#include "platform/emulated/pixel_blocks.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/video_modes.h"

namespace platform {
namespace {

// Bit i set for each of the eight pixels of a word (pixel i in byte i) that
// is not background: the high bit of every byte that is not zero, gathered
// into the low byte.
uint32_t LitBytes(uint64_t pixels) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  const uint64_t high = (((pixels & kLow7) + kLow7) | pixels) & ~kLow7;
  return static_cast<uint32_t>((high * 0x0002040810204081) >> 56);
}

// For each byte of bits, the word whose byte i is all ones where bit i is
// set: the pixels of a word that the bits choose.
constexpr std::array<uint64_t, 256> MakePixelsOfBits() {
  std::array<uint64_t, 256> words{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int i = 0; i < 8; ++i) {
      if (bits & (1 << i)) words[bits] |= uint64_t{0xFF} << (8 * i);
    }
  }
  return words;
}
constexpr std::array<uint64_t, 256> kPixelsOfBits = MakePixelsOfBits();

// The block of one character's wave plot: its capture, the cell and one
// pixel more each way, and its place, from a line above that to one below.
constexpr int kCaptureColumns = kCellWidth + 1;
constexpr int kCaptureLines = kCellHeight + 1;
constexpr int kPlotLines = kCaptureLines + 2;

// Eight pixels of a line read as one word and erased with one store, the
// rest one by one.
[[gnu::always_inline]] inline void ReadAndEraseLines(uint8_t* first, int count, uint32_t* bits, int lines) {
  for (int k = 0; k < lines; ++k) {
    uint8_t* const pixels = first + std::size_t(k) * kScreenWidth;
    uint32_t lit = 0;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
      uint64_t eight;
      std::memcpy(&eight, pixels + i, sizeof eight);
      lit |= LitBytes(eight) << i;
      const uint64_t none = 0;
      std::memcpy(pixels + i, &none, sizeof none);
    }
    for (; i < count; ++i) {
      lit |= uint32_t{pixels[i] != 0} << i;
      pixels[i] = 0;
    }
    bits[k] = lit;
  }
}

// One character's capture with its size known, so that its loops unroll.
void ReadAndEraseEightAtATime(uint8_t* first, int count, uint32_t* bits, int lines) {
  if (count == kCaptureColumns && lines == kCaptureLines) {
    ReadAndEraseLines(first, kCaptureColumns, bits, kCaptureLines);
  } else {
    ReadAndEraseLines(first, count, bits, lines);
  }
}

// The bits set in count words, two words at a time, with no instruction
// that a processor of the build may lack.
uint64_t BitsSet(const uint32_t* words, int count) {
  uint64_t total = 0;
  for (int k = 0; k < count; k += 2) {
    uint64_t v = words[k] | (k + 1 < count ? uint64_t{words[k + 1]} << 32 : 0);
    v -= (v >> 1) & 0x5555555555555555;
    v = (v & 0x3333333333333333) + ((v >> 2) & 0x3333333333333333);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0F;
    total += (v * 0x0101010101010101) >> 56;
  }
  return total;
}

// The first eight pixels of a line written at once, those not chosen
// stored back as they were, so that the places written do not depend on the
// bits; beyond them (a longer string's), each lit pixel on its own.
[[gnu::always_inline]] inline uint64_t WriteLines(uint8_t* first, const uint32_t* bits, int lines, uint8_t colour,
                                                  bool counted) {
  const uint64_t colours = colour * uint64_t{0x0101010101010101};
  for (int k = 0; k < lines; ++k) {
    uint8_t* const pixels = first + std::size_t(k) * kScreenWidth;
    const uint64_t chosen = kPixelsOfBits[bits[k] & 0xFF];
    uint64_t eight;
    std::memcpy(&eight, pixels, sizeof eight);
    eight = (eight & ~chosen) | (colours & chosen);
    std::memcpy(pixels, &eight, sizeof eight);
    for (uint32_t rest = bits[k] >> 8; rest != 0; rest &= rest - 1) pixels[8 + std::countr_zero(rest)] = colour;
  }
  return counted ? BitsSet(bits, lines) : 0;
}

// One character's place with its size known, so that its loop unrolls.
uint64_t WriteEightAtATime(uint8_t* first, const uint32_t* bits, int lines, uint8_t colour, bool counted) {
  return lines == kPlotLines ? WriteLines(first, bits, kPlotLines, colour, counted)
                             : WriteLines(first, bits, lines, colour, counted);
}

#if defined(__x86_64__)

// A masked load or store touches only the bytes of its mask, so a line's
// 16 or 32 bytes may reach past the picture's end. A capture no wider than
// 16 pixels (a character's) takes the 16-byte forms, a few per cent faster
// than the 32-byte ones where measured.
template <int kBytes>
[[gnu::target("avx512bw,avx512vl"), gnu::always_inline]] inline void ReadAndEraseMaskedLines(uint8_t* first, int count,
                                                                                         uint32_t* bits, int lines) {
  const uint32_t taken = count >= 32 ? ~0u : (1u << count) - 1;
  for (int k = 0; k < lines; ++k) {
    uint8_t* const pixels = first + std::size_t(k) * kScreenWidth;
    if constexpr (kBytes == 16) {
      const __m128i line = _mm_maskz_loadu_epi8(static_cast<__mmask16>(taken), pixels);
      bits[k] = _mm_test_epi8_mask(line, line);
      _mm_mask_storeu_epi8(pixels, static_cast<__mmask16>(taken), _mm_setzero_si128());
    } else {
      const __m256i line = _mm256_maskz_loadu_epi8(taken, pixels);
      bits[k] = _mm256_test_epi8_mask(line, line);
      _mm256_mask_storeu_epi8(pixels, taken, _mm256_setzero_si256());
    }
  }
}

// One character's capture with its size known, so that its loop unrolls.
[[gnu::target("avx512bw,avx512vl")]] void ReadAndEraseMasked(uint8_t* first, int count, uint32_t* bits, int lines) {
  if (count == kCaptureColumns && lines == kCaptureLines) {
    ReadAndEraseMaskedLines<16>(first, kCaptureColumns, bits, kCaptureLines);
  } else if (count <= 16) {
    ReadAndEraseMaskedLines<16>(first, count, bits, lines);
  } else {
    ReadAndEraseMaskedLines<32>(first, count, bits, lines);
  }
}

[[gnu::target("avx512bw,avx512vl,popcnt"), gnu::always_inline]] inline uint64_t WriteMaskedLines(
    uint8_t* first, const uint32_t* bits, int lines, uint8_t colour, bool counted) {
  const __m256i colours = _mm256_set1_epi8(static_cast<char>(colour));
  uint64_t written = 0;
  for (int k = 0; k < lines; ++k) {
    _mm256_mask_storeu_epi8(first + std::size_t(k) * kScreenWidth, static_cast<__mmask32>(bits[k]), colours);
    written += static_cast<uint64_t>(std::popcount(bits[k]));
  }
  return counted ? written : 0;
}

// One character's place with its size known, so that its loop unrolls.
[[gnu::target("avx512bw,avx512vl,popcnt")]] uint64_t WriteMasked(uint8_t* first, const uint32_t* bits, int lines,
                                                                  uint8_t colour, bool counted) {
  return lines == kPlotLines ? WriteMaskedLines(first, bits, kPlotLines, colour, counted)
                             : WriteMaskedLines(first, bits, lines, colour, counted);
}

bool HasMaskedStores() {
  __builtin_cpu_init();  // the loops are chosen as the program's statics are made
  return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("popcnt");
}

#else

bool HasMaskedStores() { return false; }
void ReadAndEraseMasked(uint8_t*, int, uint32_t*, int) {}
uint64_t WriteMasked(uint8_t*, const uint32_t*, int, uint8_t, bool) { return 0; }

#endif

}  // namespace

const PixelBlockLoops kEightPixelsAtATime{ReadAndEraseEightAtATime, WriteEightAtATime};
namespace {
const PixelBlockLoops kMaskedForm{ReadAndEraseMasked, WriteMasked};
}  // namespace
const PixelBlockLoops* const kMaskedLoops = HasMaskedStores() ? &kMaskedForm : nullptr;

void (*const ReadAndEraseBlock)(uint8_t*, int, uint32_t*, int) =
    (kMaskedLoops ? *kMaskedLoops : kEightPixelsAtATime).readAndErase;
uint64_t (*const WriteBlock)(uint8_t*, const uint32_t*, int, uint8_t, bool) =
    (kMaskedLoops ? *kMaskedLoops : kEightPixelsAtATime).write;

}  // namespace platform
