#include "encoders/gif_animation.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/machine.h"
#include "platform/palette.h"
#include "platform/picture/pixel_rect.h"

namespace encoders {
namespace {

constexpr int kWidth = platform::kScreenWidth;
constexpr int kHeight = platform::kScreenHeight;
constexpr int kPcColours = 16;
constexpr int kLongestDelay = 65535;  // a frame's delay is a 16-bit count

ColorMapObject* MakeColourMap(int colours) {
  std::array<GifColorType, 256> entries{};
  for (int i = 0; i < colours; ++i) {
    const platform::Rgb rgb = platform::PcPalette()[i];
    entries[i] = {rgb.red, rgb.green, rgb.blue};
  }
  return GifMakeMapObject(colours, entries.data());
}

}  // namespace

GifAnimation::~GifAnimation() {
  if (gif_) {
    int ignored = 0;
    EGifCloseFile(gif_, &ignored);
  }
}

bool GifAnimation::Failed(std::string& error, int code) {
  error = "cannot write " + file_.Path() + ": " + (code == E_GIF_ERR_WRITE_FAILED ? std::strerror(errno) : GifErrorString(code));
  return false;
}

bool GifAnimation::Open(OutputFile file, std::string& error) {
  file_ = std::move(file);
  const int descriptor = file_.TakeDescriptor();
  int code = 0;
  gif_ = EGifOpenFileHandle(descriptor, &code);
  if (!gif_) {
    ::close(descriptor);
    return Failed(error, code);
  }
  EGifSetGifVersion(gif_, true);
  ColorMapObject* colours = MakeColourMap(kPcColours);
  const int written = EGifPutScreenDesc(gif_, kWidth, kHeight, 8, platform::kBlack, colours);
  GifFreeMapObject(colours);
  if (written == GIF_ERROR) return Failed(error, gif_->Error);
  // Plays in a loop: the application extension that browsers know.
  static const GifByteType kLoopForever[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof kLoopForever, kLoopForever) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
    return Failed(error, gif_->Error);
  }
  previous_.clear();
  return true;
}

bool GifAnimation::AddFrame(std::span<const uint8_t> picture, int64_t hundredths, std::string& error) {
  do {
    const int delay = static_cast<int>(std::min<int64_t>(hundredths, kLongestDelay));
    if (!PutFrame(picture, delay, error)) return false;
    hundredths -= delay;
  } while (hundredths > 0);
  return true;
}

bool GifAnimation::PutFrame(std::span<const uint8_t> picture, int hundredths, std::string& error) {
  platform::PixelRect rect{0, 0, kWidth, kHeight};
  if (!previous_.empty()) {
    rect = platform::ChangedRect(previous_.data(), picture.data(), kWidth, kHeight);
    if (rect.Empty()) rect = {0, 0, 1, 1};  // a frame must hold a pixel: one that stays as it is
  } else {
    previous_.resize(picture.size());
  }
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = hundredths;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);

  bool beyondPcColours = false;
  for (int y = rect.y; y < rect.y + rect.height && !beyondPcColours; ++y) {
    const uint8_t* pixels = picture.data() + y * kWidth + rect.x;
    beyondPcColours = std::any_of(pixels, pixels + rect.width, [](uint8_t colour) { return colour >= kPcColours; });
  }
  ColorMapObject* colours = beyondPcColours ? MakeColourMap(256) : nullptr;
  int written = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
  if (written != GIF_ERROR) {
    written = EGifPutImageDesc(gif_, rect.x, rect.y, rect.width, rect.height, false, colours);
  }
  if (colours) GifFreeMapObject(colours);
  line_.resize(rect.width);
  for (int y = rect.y; y < rect.y + rect.height && written != GIF_ERROR; ++y) {
    std::copy_n(picture.data() + y * kWidth + rect.x, rect.width, line_.data());
    written = EGifPutLine(gif_, line_.data(), rect.width);
  }
  if (written == GIF_ERROR) return Failed(error, gif_->Error);
  std::copy(picture.begin(), picture.end(), previous_.begin());
  return true;
}

bool GifAnimation::Close(std::string& error) {
  int code = 0;
  const int closed = EGifCloseFile(gif_, &code);
  gif_ = nullptr;
  if (closed == GIF_ERROR) return Failed(error, code);
  return file_.Commit(error);
}

}  // namespace encoders
