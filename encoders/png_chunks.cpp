#include "encoders/png_chunks.h"

#include <zlib.h>

#include <array>
#include <cstring>

#include "platform/palette.h"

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

// The CRC over the chunk begun at start (its type and data).
void PutCrc(std::vector<uint8_t>& out, std::size_t start) {
  PutBigEndian(out, uint32_t(crc32_z(0, out.data() + start + 4, out.size() - start - 4)));
}

void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], std::span<const uint8_t> data) {
  const std::size_t start = out.size();
  PutBigEndian(out, uint32_t(data.size()));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutCrc(out, start);
}

// The PLTE chunk whole: the same in every palette picture.
const std::vector<uint8_t>& PaletteChunk() {
  static const std::vector<uint8_t> chunk = [] {
    std::array<uint8_t, 256 * 3> colours;
    const auto& palette = platform::PcPalette();
    for (int i = 0; i < 256; ++i) {
      colours[i * 3] = palette[i].red;
      colours[i * 3 + 1] = palette[i].green;
      colours[i * 3 + 2] = palette[i].blue;
    }
    std::vector<uint8_t> out;
    PutChunk(out, "PLTE", colours);
    return out;
  }();
  return chunk;
}

}  // namespace

std::size_t ScanlineBytes(int width, PngColour colour) {
  return 1 + std::size_t(width) * (colour == PngColour::kRgb ? 3 : 1);
}

std::size_t BeginPng(int width, int height, PngColour colour, std::vector<uint8_t>& png) {
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  png.assign(kSignature, kSignature + sizeof kSignature);
  std::vector<uint8_t> header;
  PutBigEndian(header, uint32_t(width));
  PutBigEndian(header, uint32_t(height));
  // Bit depth 8, colour type 3 (palette) or 2 (RGB), deflate, adaptive
  // filters, no interlace.
  header.insert(header.end(), {8, uint8_t(colour == PngColour::kRgb ? 2 : 3), 0, 0, 0});
  PutChunk(png, "IHDR", header);
  if (colour == PngColour::kPalette) {
    const auto& palette = PaletteChunk();
    png.insert(png.end(), palette.begin(), palette.end());
  }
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

}  // namespace encoders
