#pragma once
// Encodes pictures into PNG files. A picture of colour indices that all fit
// in 4 bits, as the viewer's pages do, is written 4 bits a pixel and
// deflated by encoders/page_deflate.*; any other 8 bits a pixel by ISA-L's
// igzip at level 1 (bench/README.md says why).
// An encoder keeps its buffers from picture to picture; use one per thread.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "encoders/page_deflate.h"
#include "encoders/png_chunks.h"

struct isal_zstream;

namespace encoders {

class PngEncoder {
 public:
  // The pictures' indices show the palette's colours.
  explicit PngEncoder(const platform::Palette& palette);
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  // A palette picture of width x height colour indices, row after row, 4 or
  // 8 bits a pixel (whichever holds every index). The
  // PNG file's bytes stay valid until the next call; empty if igzip refuses
  // (it does not on valid input).
  std::span<const uint8_t> EncodeIndices(std::span<const uint8_t> pixels, int width, int height);

  // scanlines: height lines of ScanlineBytes(width, colour), deflated by
  // igzip; otherwise as EncodeIndices.
  std::span<const uint8_t> Encode(std::span<const uint8_t> scanlines, int width, int height, PngColour colour);

 private:
  bool DeflateWithIgzip(std::span<const uint8_t> scanlines);

  const platform::Palette palette_;
  PageDeflater pageDeflater_;
  std::unique_ptr<isal_zstream> stream_;
  std::vector<uint8_t> levelBuffer_;
  std::vector<uint8_t> scanlines_;
  InkCells inkCells_;
  std::vector<uint8_t> png_;
};

}  // namespace encoders
