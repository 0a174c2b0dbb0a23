#include "encoders/gif_animation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <string_view>
#include <utility>

#include "encoders/bit_writer.h"
#include "platform/emulated/machine.h"
#include "platform/palette.h"
#include "platform/picture/pixel_rect.h"

namespace encoders {
namespace {

constexpr int kPcColours = 16;
constexpr int kLongestDelay = 65535;  // a frame's delay is a 16-bit count
constexpr std::size_t kFewPixels = 640 * 28;  // two rows of text
constexpr int kNoTransparency = -1;

// The blocks' introducers and labels.
constexpr uint8_t kExtension = 0x21;
constexpr uint8_t kApplicationLabel = 0xFF;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kColourTableFlag = 0x80;
constexpr uint8_t kEightBitColours = 0x70;  // the screen's colour resolution, 8 bits a primary
constexpr uint8_t kLeaveInPlace = 1 << 2;   // the frame stays under the next one
constexpr uint8_t kTransparencyFlag = 0x01;

// The global colour table: the colours the viewer draws, the background and
// light green. Two colours take codes of 3 bits to start with, where the 16
// PC colours take 5. A frame in any other colours carries the 16, or all
// 256, as a table of its own.
constexpr std::array<uint8_t, 2> kGlobalColours = {platform::kBlack, platform::kLightGreen};

// The first PC colours in order, for a frame's own table.
std::span<const uint8_t> FirstPcColours(int count) {
  static const std::array<uint8_t, 256> all = [] {
    std::array<uint8_t, 256> colours;
    for (int i = 0; i < 256; ++i) colours[i] = uint8_t(i);
    return colours;
  }();
  return std::span<const uint8_t>(all).first(count);
}

// The bits of an index into a table of count colours (a power of 2).
int TableBits(std::size_t count) { return std::countr_zero(count); }

// Numbers are stored least significant byte first.
void PutWord(std::vector<uint8_t>& out, int value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

void PutText(std::vector<uint8_t>& out, std::string_view text) {
  for (const char letter : text) out.push_back(uint8_t(letter));
}

// GIF's LZW, where a pixel may be sent as either of two values that show
// the same (an unchanged pixel: itself, or transparent): the string being
// matched goes on with whichever of them the table already holds it with
// (the alternative first), and a new string starts with the alternative.
// The code width grows as a decoder's does: once it has read as many codes
// as the width can hold.
class LzwStream {
 public:
  static constexpr int kLongestCode = 12;
  static constexpr int kTableSize = 1 << kLongestCode;

  // table: kTableSize strings of the alphabet's values, 0 but for the
  // entries in used, which are cleared; out: room for the codes of count
  // pixels (MostBytes); first: the first pixel's alternative.
  LzwStream(int minimumCodeSize, uint16_t* table, std::vector<std::size_t>& used, uint8_t* out, int first)
      : codeSize_(minimumCodeSize), clear_(1 << minimumCodeSize), table_(table), used_(used), codes_(out) {
    Reset();
    Put(clear_);
    Reset();
    string_ = first;
  }

  static std::size_t MostBytes(std::size_t count) {
    // A code of at most 12 bits a pixel, a clear code each time the table
    // fills, the first clear, the end, and the bit writer's spare word.
    return count + count / 2 + count / 1024 + 64;
  }

  // The next pixel; false when it starts a new string (and the codes have
  // grown).
  bool Pixel(int value, int other) {
    const std::size_t at = std::size_t(string_) << codeSize_;
    uint16_t next = table_[at + other];
    if (next == 0 && other != value) next = table_[at + value];
    if (next != 0) {
      string_ = next;
      return true;
    }
    NewString(at + other, other);
    return false;
  }

  // The whole bytes written so far.
  const uint8_t* End() const { return codes_.End(); }

  // The last string and the end; returns the end of the codes.
  uint8_t* Finish() {
    if (string_ >= 0) Put(string_);
    Put(clear_ + 1);
    return codes_.Finish();
  }

 private:
  // The string so far sent, and entered with the pixel after it; that pixel
  // starts the next.
  void NewString(std::size_t entry, int other) {
    Put(string_);
    table_[entry] = uint16_t(nextEntry_++);
    used_.push_back(entry);
    if (nextEntry_ == kTableSize) {
      Put(clear_);
      Reset();
    }
    string_ = other;
  }

  void Put(int code) {
    codes_.Put(uint32_t(code), width_);
    if (codesRead_ < kTableSize + 1 && ++codesRead_ > (1 << width_) && width_ < kLongestCode) ++width_;
  }

  void Reset() {
    for (const std::size_t entry : used_) table_[entry] = 0;
    used_.clear();
    width_ = codeSize_ + 1;
    codesRead_ = clear_ + 2;
    nextEntry_ = clear_ + 2;
  }

  const int codeSize_;
  const int clear_;  // the clear code; the end of the data follows it
  uint16_t* const table_;
  std::vector<std::size_t>& used_;
  BitWriter codes_;
  int width_ = 0;
  int codesRead_ = 0;  // as a decoder counts them, from the first free code on
  int nextEntry_ = 0;
  int string_ = -1;
};

}  // namespace

bool GifAnimation::Compress(int minimumCodeSize, const uint8_t* values, const uint8_t* alternatives, std::size_t count,
                            std::size_t most, std::vector<uint8_t>& out) {
  const std::size_t tableEntries = std::size_t(LzwStream::kTableSize) << minimumCodeSize;
  if (table_.size() < tableEntries) table_.assign(tableEntries, 0);
  out.resize(LzwStream::MostBytes(count));
  LzwStream stream(minimumCodeSize, table_.data(), tableUsed_, out.data(), count > 0 ? alternatives[0] : -1);
  for (std::size_t i = 1; i < count; ++i) {
    if (!stream.Pixel(values[i], alternatives[i]) && std::size_t(stream.End() - out.data()) > most) return false;
  }
  out.resize(std::size_t(stream.Finish() - out.data()));
  return out.size() <= most;
}

std::unique_ptr<GifAnimation> GifAnimation::Branch(std::unique_ptr<ByteSink> sink) const {
  auto branch = std::make_unique<GifAnimation>();
  branch->sink_ = std::move(sink);
  branch->width_ = width_;
  branch->height_ = height_;
  branch->palette_ = palette_;
  branch->frames_ = frames_;
  branch->sourceLine_ = sourceLine_;
  branch->previous_ = previous_;
  return branch;
}

void GifAnimation::PutColourTable(std::span<const uint8_t> indices) {
  for (const uint8_t index : indices) {
    const platform::Rgb rgb = palette_[index];
    out_.insert(out_.end(), {rgb.red, rgb.green, rgb.blue});
  }
}

bool GifAnimation::Send(std::string& error) {
  const bool sent = sink_->Write(out_, error);
  out_.clear();
  return sent;
}

bool GifAnimation::Open(std::unique_ptr<ByteSink> sink, int width, int height, int shownHeight,
                        const platform::Palette& palette, std::string& error) {
  sink_ = std::move(sink);
  width_ = width;
  height_ = height;
  palette_ = palette;
  // Each of the GIF's lines shows the picture's line under its middle.
  sourceLine_.resize(shownHeight);
  for (int line = 0; line < shownHeight; ++line) sourceLine_[line] = int((2 * int64_t(line) + 1) * height / (2 * shownHeight));
  // The header and the logical screen, with the global table; no
  // background colour or pixel shape of its own.
  out_.clear();
  PutText(out_, "GIF89a");
  PutWord(out_, width);
  PutWord(out_, shownHeight);
  out_.push_back(uint8_t(kColourTableFlag | kEightBitColours | (TableBits(kGlobalColours.size()) - 1)));
  out_.insert(out_.end(), {0, 0});
  PutColourTable(kGlobalColours);
  // Plays in a loop: the application extension that browsers know, its
  // sub-block 1 with a count of 0 (for ever).
  const std::string_view application = "NETSCAPE2.0";
  out_.insert(out_.end(), {kExtension, kApplicationLabel, uint8_t(application.size())});
  PutText(out_, application);
  out_.insert(out_.end(), {3, 1, 0, 0, 0});
  previous_.clear();
  return Send(error);
}

bool GifAnimation::AddFrame(std::span<const uint8_t> picture, std::chrono::nanoseconds start,
                            std::chrono::nanoseconds end, std::string& error) {
  // Whole hundredths since the run began: a frame's delay is the
  // difference of its end's and its start's, so no remainder is lost.
  int64_t hundredths = end / Tick() - start / Tick();
  if (hundredths <= 0) return true;
  do {
    const int delay = static_cast<int>(std::min<int64_t>(hundredths, kLongestDelay));
    if (!PutFrame(picture, delay, error)) return false;
    hundredths -= delay;
  } while (hundredths > 0);
  ++frames_;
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

  // Which colours the rectangle's changed pixels take, and which its
  // unchanged ones.
  std::array<bool, 256> changedColours{};
  std::array<bool, 256> unchangedColours{};
  const uint8_t* now = picture.data();
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const uint8_t* after = pixels(now, y);
    const uint8_t* before = first ? after : pixels(previous_.data(), y);
    for (int x = 0; x < rect.width; ++x) (after[x] != before[x] ? changedColours : unchangedColours)[after[x]] = true;
  }
  std::array<bool, 256> allColours;
  int unchangedCount = 0;
  int unchangedColour = -1;
  for (int colour = 0; colour < 256; ++colour) {
    allColours[colour] = changedColours[colour] || unchangedColours[colour];
    if (unchangedColours[colour]) ++unchangedCount, unchangedColour = colour;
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
  std::array<uint8_t, 256> index{};  // by PC colour; 0 for a colour the table lacks
  int transparentIndex = kNoTransparency;
  bool plainFits = true;
  std::span<const uint8_t> ownTable;  // empty for the global table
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
    ownTable = FirstPcColours(colours);
  }
  const int tableBits = TableBits(ownTable.empty() ? kGlobalColours.size() : ownTable.size());

  // The ways of sending the pixels, in this order: as they are, unchanged
  // ones all transparent, and (in a frame of a few lines, where it is cheap)
  // each unchanged pixel as either. When the unchanged pixels are all of
  // one colour that no changed pixel takes (or there are none),
  // transparency would only rename that colour: the codes would come out
  // as long, and the pixels go as they are.
  const bool onlyRenames = unchangedCount == 0 || (unchangedCount == 1 && !changedColours[unchangedColour]);
  const bool withTransparency = transparentIndex != kNoTransparency && !(plainFits && onlyRenames);
  const std::size_t count = std::size_t(rect.width) * std::size_t(bottom - top);
  values_.resize(count);
  alternatives_.resize(withTransparency ? count : 0);
  for (int line = top; line < bottom; ++line) {
    const uint8_t* after = pixels(now, sourceLine_[line]);
    const uint8_t* before = first ? after : pixels(previous_.data(), sourceLine_[line]);
    uint8_t* value = values_.data() + std::size_t(line - top) * rect.width;
    for (int x = 0; x < rect.width; ++x) value[x] = index[after[x]];
    if (!withTransparency) continue;
    uint8_t* alternative = alternatives_.data() + std::size_t(line - top) * rect.width;
    for (int x = 0; x < rect.width; ++x) alternative[x] = after[x] == before[x] ? uint8_t(transparentIndex) : value[x];
  }
  struct Way {
    const uint8_t* values;
    const uint8_t* alternatives;
  };
  std::array<Way, 3> ways;
  std::size_t wayCount = 0;
  if (plainFits) ways[wayCount++] = {values_.data(), values_.data()};
  if (withTransparency) {
    ways[wayCount++] = {alternatives_.data(), alternatives_.data()};
    // Either only where the table holds every pixel: else an unchanged
    // pixel of a colour it lacks has no value of its own.
    if (plainFits && count <= kFewPixels) ways[wayCount++] = {values_.data(), alternatives_.data()};
  }
  // The smallest, the first of equal ones: a way is given up as soon as it
  // is no smaller than the best before it.
  const int codeSize = std::max(2, tableBits);
  std::size_t best = 0;
  for (std::size_t way = 0; way < wayCount; ++way) {
    const std::size_t most = way == 0 ? std::numeric_limits<std::size_t>::max() : compressed_[best].size() - 1;
    if (Compress(codeSize, ways[way].values, ways[way].alternatives, count, most, compressed_[way])) best = way;
  }
  const std::vector<uint8_t>& compressed = compressed_[best];
  const bool transparent = !plainFits || best > 0;
  if (!transparent) transparentIndex = kNoTransparency;

  // The frame's delay and transparency, then where it goes, its own
  // table, and its codes in sub-blocks of at most 255 bytes.
  out_.insert(out_.end(), {kExtension, kGraphicControlLabel, 4});
  out_.push_back(uint8_t(kLeaveInPlace | (transparentIndex != kNoTransparency ? kTransparencyFlag : 0)));
  PutWord(out_, hundredths);
  out_.insert(out_.end(), {uint8_t(transparentIndex), 0});  // 255 where none: unread without the flag
  out_.push_back(kImageSeparator);
  PutWord(out_, rect.x);
  PutWord(out_, top);
  PutWord(out_, rect.width);
  PutWord(out_, bottom - top);
  out_.push_back(ownTable.empty() ? 0 : uint8_t(kColourTableFlag | (tableBits - 1)));
  PutColourTable(ownTable);
  out_.push_back(uint8_t(codeSize));
  for (std::size_t at = 0; at < compressed.size(); at += 255) {
    const std::size_t block = std::min<std::size_t>(255, compressed.size() - at);
    out_.push_back(uint8_t(block));
    out_.insert(out_.end(), compressed.begin() + std::ptrdiff_t(at), compressed.begin() + std::ptrdiff_t(at + block));
  }
  out_.push_back(0);
  if (!Send(error)) return false;
  // Only the rectangle changed.
  if (first) previous_.resize(picture.size());
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    std::copy_n(pixels(now, y), rect.width, previous_.data() + std::size_t(y) * width_ + rect.x);
  }
  return true;
}

bool GifAnimation::Close(std::string& error) {
  out_.assign(1, kTrailer);
  return Send(error) && sink_->Finish(error);
}

}  // namespace encoders
