#include "encoders/png_encoder.h"

#include <isa-l/igzip_lib.h>

#include "encoders/vector_registers.h"

namespace encoders {

// igzip's middle-sized buffer for level 1: as fast on these pages as the
// larger ones, at half their memory.
PngEncoder::PngEncoder(const platform::Palette& palette)
    : palette_(palette), stream_(std::make_unique<isal_zstream>()), levelBuffer_(ISAL_DEF_LVL1_MEDIUM) {}

PngEncoder::~PngEncoder() = default;

std::span<const uint8_t> PngEncoder::EncodeIndices(std::span<const uint8_t> pixels, int width, int height) {
  if (ToNibbleScanlines(pixels, width, height, scanlines_, &inkCells_)) {
    const std::size_t idatStart = BeginPng(width, height, PngColour::kPalette16, palette_, png_);
    const int rowBytes = int(ScanlineBytes(width, PngColour::kPalette16));
    if (!pageDeflater_.Deflate(scanlines_, rowBytes, height, inkCells_, png_) && !DeflateWithIgzip(scanlines_)) return {};
    EndPng(idatStart, png_);
    return png_;
  }
  const std::size_t idatStart = BeginPng(width, height, PngColour::kPalette, palette_, png_);
  ToScanlines(pixels, width, height, scanlines_);
  if (!DeflateWithIgzip(scanlines_)) return {};
  EndPng(idatStart, png_);
  return png_;
}

std::span<const uint8_t> PngEncoder::Encode(std::span<const uint8_t> scanlines, int width, int height,
                                            PngColour colour) {
  const std::size_t idatStart = BeginPng(width, height, colour, palette_, png_);
  if (!DeflateWithIgzip(scanlines)) return {};
  EndPng(idatStart, png_);
  return png_;
}

// Appends the zlib stream of the scanlines to png_.
bool PngEncoder::DeflateWithIgzip(std::span<const uint8_t> scanlines) {
  // A fresh stream over the kept buffers: isal_deflate_reset would leave the
  // next stream without its zlib header.
  isal_zstream& stream = *stream_;
  isal_deflate_init(&stream);
  stream.level = 1;
  stream.level_buf = levelBuffer_.data();
  stream.level_buf_size = uint32_t(levelBuffer_.size());
  stream.gzip_flag = IGZIP_ZLIB;
  stream.end_of_stream = 1;
  stream.flush = NO_FLUSH;
  stream.next_in = const_cast<uint8_t*>(scanlines.data());
  stream.avail_in = uint32_t(scanlines.size());
  std::size_t written = png_.size();
  // Room for a picture that hardly compresses; grown if even that is short.
  png_.resize(written + scanlines.size() / 4 + 4096);
  while (true) {
    stream.next_out = png_.data() + written;
    stream.avail_out = uint32_t(png_.size() - written);
    const int status = isal_deflate(&stream);
    ClearUpperVectorHalves();
    if (status != COMP_OK) return false;
    written = png_.size() - stream.avail_out;
    if (stream.internal_state.state == ZSTATE_END) break;
    png_.resize(png_.size() + png_.size() / 2);
  }
  png_.resize(written);
  return true;
}

}  // namespace encoders
