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

constexpr int kPcColours = 16;
constexpr int kLongestDelay = 65535;  // a frame's delay is a 16-bit count
constexpr std::size_t kFewPixels = 640 * 28;  // two rows of text

// The global colour table: the colours the viewer draws, the background and
// light green. Two colours take codes of 3 bits to start with, where the 16
// PC colours take 5. A frame in any other colours carries the 16, or all
// 256, as a table of its own.
constexpr std::array<uint8_t, 2> kGlobalColours = {platform::kBlack, platform::kLightGreen};

// A table of the PC colours given, in that order.
ColorMapObject* MakeColourMap(std::span<const uint8_t> pcColours) {
  std::array<GifColorType, 256> entries{};
  for (std::size_t i = 0; i < pcColours.size(); ++i) {
    const platform::Rgb rgb = platform::PcPalette()[pcColours[i]];
    entries[i] = {rgb.red, rgb.green, rgb.blue};
  }
  return GifMakeMapObject(int(pcColours.size()), entries.data());
}

// The first PC colours in order, for a frame's own table.
std::span<const uint8_t> FirstPcColours(int count) {
  static const std::array<uint8_t, 256> all = [] {
    std::array<uint8_t, 256> colours;
    for (int i = 0; i < 256; ++i) colours[i] = uint8_t(i);
    return colours;
  }();
  return std::span<const uint8_t>(all).first(count);
}

// Bits of LZW codes, from each byte's least significant bit on, as a GIF
// stores them.
class CodeWriter {
 public:
  explicit CodeWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Put(int code, int width) {
    pending_ |= uint32_t(code) << count_;
    for (count_ += width; count_ >= 8; count_ -= 8, pending_ >>= 8) out_.push_back(uint8_t(pending_));
  }
  void Finish() {
    if (count_ > 0) out_.push_back(uint8_t(pending_));
  }

 private:
  std::vector<uint8_t>& out_;
  uint32_t pending_ = 0;
  int count_ = 0;
};

}  // namespace

// GIF's LZW, where a pixel may be sent as either of two values that show
// the same (an unchanged pixel: itself, or transparent): the string being
// matched goes on with whichever of them the table already holds it with,
// and a new string takes the value chosen for the pixel before where it can.
// The code width grows as a decoder's does: once it has read as many codes
// as the width can hold.
void GifAnimation::Compress(int minimumCodeSize, const uint8_t* values, const uint8_t* alternatives, std::size_t count,
                            std::vector<uint8_t>& out) {
  constexpr int kLongestCode = 12;
  constexpr int kTableSize = 1 << kLongestCode;
  const int clear = 1 << minimumCodeSize;
  const int endOfData = clear + 1;
  const std::size_t alphabet = std::size_t(1) << minimumCodeSize;
  if (table_.size() < kTableSize * alphabet) table_.assign(kTableSize * alphabet, 0);
  CodeWriter codes(out);
  int width = 0;
  int codesRead = 0;  // as a decoder counts them, from the first free code on
  int nextEntry = 0;
  const auto put = [&](int code) {
    codes.Put(code, width);
    if (codesRead < kTableSize + 1 && ++codesRead > (1 << width) && width < kLongestCode) ++width;
  };
  const auto reset = [&] {
    for (const std::size_t entry : tableUsed_) table_[entry] = 0;
    tableUsed_.clear();
    width = minimumCodeSize + 1;
    codesRead = endOfData + 1;
    nextEntry = endOfData + 1;
  };
  reset();
  put(clear);
  reset();
  int string = -1;
  int chosen = -1;  // the value the pixel before was sent as
  for (std::size_t i = 0; i < count; ++i) {
    const int value = values[i];
    const int other = alternatives[i];
    const int start = other;
    if (string < 0) {
      string = chosen = start;
      continue;
    }
    const std::size_t at = std::size_t(string) * alphabet;
    if (table_[at + other] != 0) {
      string = table_[at + other];
      chosen = other;
      continue;
    }
    if (other != value && table_[at + value] != 0) {
      string = table_[at + value];
      chosen = value;
      continue;
    }
    put(string);
    table_[at + start] = uint16_t(nextEntry++);
    tableUsed_.push_back(at + start);
    if (nextEntry == kTableSize) {
      put(clear);
      reset();
    }
    string = chosen = start;
  }
  if (string >= 0) put(string);
  put(endOfData);
  codes.Finish();
}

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

bool GifAnimation::Open(OutputFile file, int width, int height, int shownHeight, std::string& error) {
  file_ = std::move(file);
  width_ = width;
  height_ = height;
  // Each of the GIF's lines shows the picture's line under its middle.
  sourceLine_.resize(shownHeight);
  for (int line = 0; line < shownHeight; ++line) sourceLine_[line] = int((2 * int64_t(line) + 1) * height / (2 * shownHeight));
  const int descriptor = file_.TakeDescriptor();
  int code = 0;
  gif_ = EGifOpenFileHandle(descriptor, &code);
  if (!gif_) {
    ::close(descriptor);
    return Failed(error, code);
  }
  EGifSetGifVersion(gif_, true);
  ColorMapObject* colours = MakeColourMap(kGlobalColours);
  const int written = EGifPutScreenDesc(gif_, width, shownHeight, 8, 0, colours);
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
  const bool first = previous_.empty();
  platform::PixelRect rect{0, 0, width_, height_};
  if (!first) {
    rect = platform::ChangedRect(previous_.data(), picture.data(), width_, height_);
    if (rect.Empty()) rect = {0, 0, 1, 1};  // a frame must hold a pixel: one that stays as it is
  }
  // The GIF's lines that show the rectangle's.
  const int top = int(std::lower_bound(sourceLine_.begin(), sourceLine_.end(), rect.y) - sourceLine_.begin());
  const int bottom = int(std::lower_bound(sourceLine_.begin(), sourceLine_.end(), rect.y + rect.height) -
                         sourceLine_.begin());
  const auto pixels = [&](const uint8_t* of, int line) { return of + std::size_t(line) * width_ + rect.x; };

  // Which colours the rectangle holds, and which its changed pixels take.
  std::array<bool, 256> changedColours{};
  std::array<bool, 256> allColours{};
  const uint8_t* now = picture.data();
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const uint8_t* after = pixels(now, y);
    const uint8_t* before = first ? after : pixels(previous_.data(), y);
    for (int x = 0; x < rect.width; ++x) {
      allColours[after[x]] = true;
      if (after[x] != before[x]) changedColours[after[x]] = true;
    }
  }
  const auto within = [](const std::array<bool, 256>& colours, auto&& inTable) {
    for (int colour = 0; colour < 256; ++colour) {
      if (colours[colour] && !inTable(colour)) return false;
    }
    return true;
  };
  const auto inGlobal = [](int colour) {
    return std::find(kGlobalColours.begin(), kGlobalColours.end(), colour) != kGlobalColours.end();
  };

  // The global table where it holds the frame (every pixel, or the changed
  // ones and a spare index for transparency), else a table of the frame's
  // own; in it, a transparent index that no changed pixel takes. Not in the
  // first frame, which has nothing under it.
  std::array<uint8_t, 256> index;  // by PC colour
  int transparentIndex = NO_TRANSPARENT_COLOR;
  bool plainFits = true;
  ColorMapObject* map = nullptr;
  int spare = -1;
  for (int i = 0; i < int(kGlobalColours.size()) && spare < 0; ++i) {
    if (!changedColours[kGlobalColours[i]]) spare = i;
  }
  const bool globalPlain = within(allColours, inGlobal);
  const bool globalTransparent = !first && spare >= 0 && within(changedColours, inGlobal);
  if (globalPlain || globalTransparent) {
    for (int i = 0; i < int(kGlobalColours.size()); ++i) index[kGlobalColours[i]] = uint8_t(i);
    plainFits = globalPlain;
    if (globalTransparent) transparentIndex = spare;
  } else {
    const int colours = within(allColours, [](int colour) { return colour < kPcColours; }) ? kPcColours : 256;
    for (int colour = 0; colour < 256; ++colour) index[colour] = uint8_t(colour);
    const auto unused = std::find(changedColours.begin(), changedColours.begin() + colours, false);
    if (!first && unused != changedColours.begin() + colours) transparentIndex = int(unused - changedColours.begin());
    map = MakeColourMap(FirstPcColours(colours));
  }
  const int tableBits = map ? map->BitsPerPixel : gif_->SColorMap->BitsPerPixel;

  // The pixels in the table's indices, and each as it may go instead: as
  // transparent where it is unchanged.
  const std::size_t count = std::size_t(rect.width) * std::size_t(bottom - top);
  values_.resize(count);
  alternatives_.resize(count);
  for (int line = top; line < bottom; ++line) {
    const uint8_t* after = pixels(now, sourceLine_[line]);
    const uint8_t* before = first ? after : pixels(previous_.data(), sourceLine_[line]);
    uint8_t* value = values_.data() + std::size_t(line - top) * rect.width;
    uint8_t* alternative = alternatives_.data() + std::size_t(line - top) * rect.width;
    for (int x = 0; x < rect.width; ++x) {
      value[x] = index[after[x]];
      alternative[x] = after[x] == before[x] && transparentIndex != NO_TRANSPARENT_COLOR ? uint8_t(transparentIndex)
                                                                                           : value[x];
    }
  }
  // The smallest of the pixels as they are, unchanged ones all transparent,
  // and (in a frame of a few lines, where it is cheap) either of the two for
  // each unchanged pixel.
  const int codeSize = std::max(2, tableBits);
  bool transparent = !plainFits;
  compressed_.clear();
  if (plainFits) Compress(codeSize, values_.data(), values_.data(), count, compressed_);
  if (transparentIndex != NO_TRANSPARENT_COLOR) {
    for (const bool either : {false, true}) {
      if (either && count > kFewPixels) break;
      candidate_.clear();
      Compress(codeSize, either ? values_.data() : alternatives_.data(), alternatives_.data(), count, candidate_);
      if (compressed_.empty() || candidate_.size() < compressed_.size()) {
        compressed_.swap(candidate_);
        transparent = true;
      }
    }
  }
  if (!transparent) transparentIndex = NO_TRANSPARENT_COLOR;

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = hundredths;
  control.TransparentColor = transparentIndex;
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  int written = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
  if (written != GIF_ERROR) written = EGifPutImageDesc(gif_, rect.x, top, rect.width, bottom - top, false, map);
  if (map) GifFreeMapObject(map);
  // giflib keeps a copy of a frame's own colours until the next frame's
  // descriptor, and drops it unfreed when that frame has none: the copy is
  // not needed once the descriptor is written.
  if (gif_->Image.ColorMap) {
    GifFreeMapObject(gif_->Image.ColorMap);
    gif_->Image.ColorMap = nullptr;
  }
  // The code size the image descriptor has sent is the table's.
  for (std::size_t at = 0; at < compressed_.size() && written != GIF_ERROR; at += 255) {
    const std::size_t block = std::min<std::size_t>(255, compressed_.size() - at);
    std::array<GifByteType, 256> sub;
    sub[0] = GifByteType(block);
    std::copy_n(compressed_.data() + at, block, sub.data() + 1);
    written = EGifPutCodeNext(gif_, sub.data());
  }
  if (written != GIF_ERROR) written = EGifPutCodeNext(gif_, nullptr);
  if (written == GIF_ERROR) return Failed(error, gif_->Error);
  // Only the rectangle changed.
  if (first) previous_.resize(picture.size());
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    std::copy_n(pixels(now, y), rect.width, previous_.data() + std::size_t(y) * width_ + rect.x);
  }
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
