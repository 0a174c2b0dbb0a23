#include "encoders/png_chunks.h"

#include <isa-l/crc.h>

#include <array>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
// The AVX2 packing is built where the compiler can make it and taken where
// the CPU has it; -DPACK_WITH_AVX2=0 builds the SSE2 packing alone, as a
// CPU without AVX2 runs it.
#ifndef PACK_WITH_AVX2
#if defined(__x86_64__) && defined(__GNUC__)
#define PACK_WITH_AVX2 1
#else
#define PACK_WITH_AVX2 0
#endif
#endif
#if PACK_WITH_AVX2
#include <immintrin.h>
#endif

#include "encoders/vector_registers.h"

namespace encoders {

namespace {

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  const uint8_t bytes[] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
  out.insert(out.end(), bytes, bytes + 4);
}

void PutBigEndianAt(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
  out[at] = uint8_t(value >> 24);
  out[at + 1] = uint8_t(value >> 16);
  out[at + 2] = uint8_t(value >> 8);
  out[at + 3] = uint8_t(value);
}

// The CRC over the chunk begun at start (its type and data): PNG's is
// gzip's, which ISA-L works out several times as fast as zlib.
void PutCrc(std::vector<uint8_t>& out, std::size_t start) {
  const uint32_t crc = crc32_gzip_refl(0, out.data() + start + 4, out.size() - start - 4);
  ClearUpperVectorHalves();
  PutBigEndian(out, crc);
}

void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], std::span<const uint8_t> data) {
  const std::size_t start = out.size();
  PutBigEndian(out, uint32_t(data.size()));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutCrc(out, start);
}

// The PLTE chunk of the palette's first count colours, onto out.
void PutPaletteChunk(std::vector<uint8_t>& out, const platform::Palette& palette, int count) {
  std::array<uint8_t, 3 * 256> colours;
  for (int i = 0; i < count; ++i) {
    colours[3 * i] = palette[i].red;
    colours[3 * i + 1] = palette[i].green;
    colours[3 * i + 2] = palette[i].blue;
  }
  PutChunk(out, "PLTE", std::span<const uint8_t>(colours).first(3 * std::size_t(count)));
}

#if PACK_WITH_AVX2
// A 16-bit lane holds the first pixel in its low byte and the second in its
// high one: the first moved up into the high byte's upper nibble, then the
// high byte down, gives the pair's byte.
__attribute__((target("avx2"))) __m256i PairsAvx2(__m256i lanes) {
  return _mm256_srli_epi16(_mm256_or_si256(lanes, _mm256_slli_epi16(lanes, 12)), 8);
}

// The 4-bit packing of ToNibbleScanlines 64 pixels at a time, on CPUs with
// AVX2, for every row; returns the pixels done of each row. any and every
// take the indices as ToNibbleScanlines keeps them.
__attribute__((target("avx2"))) int PackNibblesAvx2(const uint8_t* pixels, int width, int height, uint8_t* scanlines,
                                                     std::size_t line, uint8_t* masks, std::size_t maskBytes,
                                                     uint8_t& any, uint8_t& every) {
  __m256i anyLanes = _mm256_setzero_si256();
  __m256i everyLanes = _mm256_set1_epi8(-1);
  const __m256i background = _mm256_setzero_si256();
  const int done = width / 64 * 64;
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = pixels + std::size_t(y) * width;
    uint8_t* out = scanlines + std::size_t(y) * line + 1;
    uint8_t* rowMasks = masks ? masks + std::size_t(y) * maskBytes : nullptr;
    for (int x = 0; x < done; x += 64, out += 32) {
      const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
      const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x + 32));
      anyLanes = _mm256_or_si256(anyLanes, _mm256_or_si256(first, second));
      const __m256i firstBackground = _mm256_cmpeq_epi8(first, background);
      const __m256i secondBackground = _mm256_cmpeq_epi8(second, background);
      everyLanes = _mm256_and_si256(everyLanes, _mm256_and_si256(_mm256_or_si256(first, firstBackground),
                                                                  _mm256_or_si256(second, secondBackground)));
      if (rowMasks) {
        const uint64_t lit = ~(uint64_t(uint32_t(_mm256_movemask_epi8(firstBackground))) |
                               uint64_t(uint32_t(_mm256_movemask_epi8(secondBackground))) << 32);
        std::memcpy(rowMasks + x / 8, &lit, sizeof lit);
      }
      // The pack works within each 128-bit half: its quarters put back in order.
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(PairsAvx2(first), PairsAvx2(second)), 0xD8);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
    }
  }
  alignas(32) uint8_t lanes[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), anyLanes);
  for (const uint8_t lane : lanes) any |= lane;
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), everyLanes);
  for (const uint8_t lane : lanes) every &= lane;
  return done;
}
#endif

}  // namespace

std::size_t ScanlineBytes(int width, PngColour colour) {
  if (colour == PngColour::kPalette16) return 1 + (std::size_t(width) + 1) / 2;
  return 1 + std::size_t(width) * (colour == PngColour::kRgb ? 3 : 1);
}

std::size_t BeginPng(int width, int height, PngColour colour, const platform::Palette& palette,
                     std::vector<uint8_t>& png) {
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  png.assign(kSignature, kSignature + sizeof kSignature);
  std::vector<uint8_t> header;
  PutBigEndian(header, uint32_t(width));
  PutBigEndian(header, uint32_t(height));
  // Bit depth 4 or 8, colour type 3 (palette) or 2 (RGB), deflate,
  // adaptive filters, no interlace.
  header.insert(header.end(), {uint8_t(colour == PngColour::kPalette16 ? 4 : 8),
                               uint8_t(colour == PngColour::kRgb ? 2 : 3), 0, 0, 0});
  PutChunk(png, "IHDR", header);
  if (colour == PngColour::kPalette) PutPaletteChunk(png, palette, 256);
  if (colour == PngColour::kPalette16) PutPaletteChunk(png, palette, 16);
  const std::size_t idatStart = png.size();
  PutBigEndian(png, 0);
  png.insert(png.end(), {'I', 'D', 'A', 'T'});
  return idatStart;
}

void EndPng(std::size_t idatStart, std::vector<uint8_t>& png) {
  PutBigEndianAt(png, idatStart, uint32_t(png.size() - idatStart - 8));
  PutCrc(png, idatStart);
  PutChunk(png, "IEND", {});
}

void ToScanlines(std::span<const uint8_t> pixels, int width, int height, std::vector<uint8_t>& scanlines) {
  scanlines.resize(std::size_t(height) * (width + 1));
  uint8_t* out = scanlines.data();
  for (int y = 0; y < height; ++y) {
    *out++ = 0;
    std::memcpy(out, pixels.data() + std::size_t(y) * width, width);
    out += width;
  }
}

bool ToNibbleScanlines(std::span<const uint8_t> pixels, int width, int height, std::vector<uint8_t>& scanlines,
                       InkCells* cells) {
  const std::size_t line = ScanlineBytes(width, PngColour::kPalette16);
  const std::size_t maskBytes = (std::size_t(width) + 7) / 8;
  scanlines.resize(std::size_t(height) * line);
  if (cells) {
    cells->rowBytes = maskBytes;
    cells->masks.resize(std::size_t(height) * maskBytes + 2);  // the last row's last store takes 4 bytes
  }
  uint8_t any = 0;     // every index, or'ed: beyond 15 when it has a high nibble
  uint8_t every = 0xFF;  // every index but the background's, and'ed
  uint8_t* masks = cells ? cells->masks.data() : nullptr;
  int packed = 0;  // the pixels of each row packed 64 at a time
#if PACK_WITH_AVX2
  if (CpuHasAvx2()) {
    packed = PackNibblesAvx2(pixels.data(), width, height, scanlines.data(), line, masks, maskBytes, any, every);
  }
#endif
#ifdef __SSE2__
  // Sixteen bytes of pairs, made as PairsAvx2 makes them; the pixels that
  // are not background as the bits of the masks.
  __m128i anyLanes = _mm_setzero_si128();
  __m128i everyLanes = _mm_set1_epi8(-1);
  const __m128i background = _mm_setzero_si128();
  const auto pairs = [](__m128i lanes) { return _mm_srli_epi16(_mm_or_si128(lanes, _mm_slli_epi16(lanes, 12)), 8); };
#endif
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = pixels.data() + std::size_t(y) * width;
    uint8_t* out = scanlines.data() + std::size_t(y) * line;
    uint8_t* rowMasks = masks ? masks + std::size_t(y) * maskBytes : nullptr;
    *out++ = 0;
    int x = packed;
    out += x / 2;
#ifdef __SSE2__
    for (; x + 32 <= width; x += 32, out += 16) {
      const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
      const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x + 16));
      anyLanes = _mm_or_si128(anyLanes, _mm_or_si128(first, second));
      const __m128i firstBackground = _mm_cmpeq_epi8(first, background);
      const __m128i secondBackground = _mm_cmpeq_epi8(second, background);
      everyLanes = _mm_and_si128(everyLanes, _mm_and_si128(_mm_or_si128(first, firstBackground),
                                                           _mm_or_si128(second, secondBackground)));
      if (rowMasks) {
        const uint32_t lit = ~uint32_t(_mm_movemask_epi8(firstBackground) | _mm_movemask_epi8(secondBackground) << 16);
        std::memcpy(rowMasks + x / 8, &lit, sizeof lit);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(pairs(first), pairs(second)));
    }
#endif
    for (int rest = x; rest < width; ++rest) {
      any |= in[rest];
      if (in[rest] != 0) every &= in[rest];
      if (!rowMasks) continue;
      if (rest % 8 == 0) rowMasks[rest / 8] = 0;
      rowMasks[rest / 8] |= uint8_t((in[rest] != 0) << (rest % 8));
    }
    for (; x + 2 <= width; x += 2) *out++ = uint8_t(in[x] << 4 | (in[x + 1] & 0x0F));
    if (x < width) *out++ = uint8_t(in[x] << 4);
  }
#ifdef __SSE2__
  alignas(16) uint8_t lanes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), anyLanes);
  for (const uint8_t lane : lanes) any |= lane;
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), everyLanes);
  for (const uint8_t lane : lanes) every &= lane;
#endif
  if (cells) {
    cells->oneInk = any == 0 || any == every;
    cells->ink = any;
  }
  return any < 16;
}

}  // namespace encoders
