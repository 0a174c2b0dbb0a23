#include "encoders/two_colour_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include <isa-l/igzip_lib.h>

namespace encoders {
namespace {

static_assert(std::endian::native == std::endian::little, "the bit writer stores its words little-endian");

// The literal and length code: literals 0-255, the end of the block, and
// the lengths of matches, 257-285.
constexpr int kLiteralCodes = 286;
constexpr int kEndOfBlock = 256;
constexpr int kFirstLength = 257;
constexpr std::size_t kLongestMatch = 258;
// Distance 1 is the only one used; distance 2 beside it makes the code
// complete, which every decoder takes.
constexpr int kDistanceCodes = 2;
constexpr int kLengthCodes = 19;  // the code of the code lengths
constexpr int kRepeatZeros = 17;  // 3-10 zero lengths, 3 extra bits
constexpr int kRepeatManyZeros = 18;  // 11-138 zero lengths, 7 extra bits
constexpr int kBlockPixels = 64;  // a run of background inside a row is found a block at a time

struct Code {
  uint32_t bits = 0;  // reversed: sent from its least significant bit on
  int length = 0;
};

// Bits go out from the least significant bit of each byte on, as deflate
// sends them. Every put stores eight bytes and moves on by the whole bytes
// filled, without a test: the output needs 8 bytes to spare at its end.
class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : out_(out) {}

  // The count lowest bits of value, count at most 56.
  void Put(uint64_t value, int count) {
    pending_ |= value << count_;
    count_ += count;
    std::memcpy(out_, &pending_, sizeof pending_);
    const int bytes = count_ >> 3;
    out_ += bytes;
    pending_ >>= 8 * bytes;
    count_ &= 7;
  }
  void Put(Code code) { Put(code.bits, code.length); }

  void PutZeros(std::size_t count) {
    for (; count > 56; count -= 56) Put(0, 56);
    Put(0, static_cast<int>(count));
  }

  // The last bits, filled up to a whole byte; returns the end of the output.
  uint8_t* Finish() {
    if (count_ > 0) *out_++ = static_cast<uint8_t>(pending_);
    pending_ = 0;
    count_ = 0;
    return out_;
  }

 private:
  uint8_t* out_;
  uint64_t pending_ = 0;  // fewer than 8 bits between puts
  int count_ = 0;
};

// The canonical Huffman codes of the lengths (RFC 1951, 3.2.2).
template <std::size_t N>
std::array<Code, N> CanonicalCodes(const std::array<uint8_t, N>& lengths) {
  std::array<uint32_t, 16> perLength{};
  for (const uint8_t length : lengths) ++perLength[length];
  perLength[0] = 0;
  std::array<uint32_t, 16> next{};
  uint32_t code = 0;
  for (int length = 1; length < 16; ++length) {
    code = (code + perLength[length - 1]) << 1;
    next[length] = code;
  }
  std::array<Code, N> codes{};
  for (std::size_t symbol = 0; symbol < N; ++symbol) {
    const int length = lengths[symbol];
    if (length == 0) continue;
    const uint32_t value = next[length]++;
    uint32_t reversed = 0;
    for (int bit = 0; bit < length; ++bit) reversed |= ((value >> bit) & 1) << (length - 1 - bit);
    codes[symbol] = {reversed, length};
  }
  return codes;
}

// The lengths of the code that the pictures are sent in: the background one
// bit, the ink two, the end of the block and a match of 258 six, every other
// match length seven (a complete code: 1/2 + 1/4 + 2/64 + 28/128).
std::array<uint8_t, kLiteralCodes> LiteralLengths(uint8_t ink) {
  std::array<uint8_t, kLiteralCodes> lengths{};
  for (int symbol = kFirstLength; symbol < kLiteralCodes; ++symbol) lengths[symbol] = 7;
  lengths[0] = 1;
  lengths[ink] = 2;
  lengths[kEndOfBlock] = 6;
  lengths[kLiteralCodes - 1] = 6;
  return lengths;
}

// The block's header: both codes, given by their lengths, which are sent
// in the code of code lengths, runs of zeros shortened.
void PutCodes(BitWriter& bits, const std::array<uint8_t, kLiteralCodes>& literalLengths,
              const std::array<uint8_t, kDistanceCodes>& distanceLengths) {
  // For the lengths used, 0, 1, 2, 6 and 7, and the two runs of zeros.
  std::array<uint8_t, kLengthCodes> lengthLengths{};
  lengthLengths[kRepeatZeros] = 2;
  lengthLengths[kRepeatManyZeros] = 2;
  for (const int used : {0, 1, 2}) lengthLengths[used] = 3;
  for (const int used : {6, 7}) lengthLengths[used] = 4;
  const std::array<Code, kLengthCodes> lengthCodes = CanonicalCodes(lengthLengths);

  bits.Put(1, 1);  // the last block
  bits.Put(2, 2);  // with codes of its own
  bits.Put(kLiteralCodes - 257, 5);
  bits.Put(kDistanceCodes - 1, 5);
  static constexpr uint8_t kOrder[kLengthCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  int sent = kLengthCodes;
  while (lengthLengths[kOrder[sent - 1]] == 0) --sent;
  bits.Put(uint32_t(sent - 4), 4);
  for (int i = 0; i < sent; ++i) bits.Put(lengthLengths[kOrder[i]], 3);

  std::array<uint8_t, kLiteralCodes + kDistanceCodes> lengths;
  std::copy(literalLengths.begin(), literalLengths.end(), lengths.begin());
  std::copy(distanceLengths.begin(), distanceLengths.end(), lengths.begin() + kLiteralCodes);
  for (std::size_t i = 0; i < lengths.size();) {
    if (lengths[i] != 0) {
      bits.Put(lengthCodes[lengths[i++]]);
      continue;
    }
    std::size_t zeros = 1;
    while (i + zeros < lengths.size() && lengths[i + zeros] == 0 && zeros < 138) ++zeros;
    if (zeros >= 11) {
      bits.Put(lengthCodes[kRepeatManyZeros]);
      bits.Put(static_cast<uint32_t>(zeros - 11), 7);
    } else if (zeros >= 3) {
      bits.Put(lengthCodes[kRepeatZeros]);
      bits.Put(static_cast<uint32_t>(zeros - 3), 3);
    } else {
      zeros = 1;
      bits.Put(lengthCodes[0]);
    }
    i += zeros;
  }
}

// A match of each length from 3 to 258 at distance 1, its length code and
// extra bits and the distance's code in one, ready to put.
using Matches = std::array<Code, kLongestMatch + 1>;

Matches MakeMatches(const std::array<Code, kLiteralCodes>& literals, Code distanceOne) {
  // The first length of each length code, and its extra bits (RFC 1951, 3.2.5).
  static constexpr uint16_t kBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr uint8_t kExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  Matches matches{};
  int code = 0;
  for (std::size_t length = 3; length <= kLongestMatch; ++length) {
    while (code + 1 < int(std::size(kBase)) && kBase[code + 1] <= length) ++code;
    const Code& lengthCode = literals[kFirstLength + code];
    Code& match = matches[length];
    match.bits = lengthCode.bits | uint32_t(length - kBase[code]) << lengthCode.length;
    match.length = lengthCode.length + kExtra[code];
    match.bits |= distanceOne.bits << match.length;
    match.length += distanceOne.length;
  }
  return matches;
}

// The top bit of each byte of eight pixels that is not 0.
constexpr uint64_t NonzeroBytes(uint64_t bytes) {
  constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7F;
  return (((bytes & kLow) + kLow) | bytes) & ~kLow;
}

// Those top bits as the eight bits of one byte, the first pixel lowest.
constexpr unsigned ByteMask(uint64_t topBits) { return static_cast<unsigned>((topBits * 0x02040810204081) >> 56); }

// The code of eight pixels at once, by their ink mask: its bits in the low
// half, its length in the high half.
using Groups = std::array<uint32_t, 256>;

Groups MakeGroups(Code background, Code ink) {
  Groups groups{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    uint32_t bits = 0;
    int length = 0;
    for (int pixel = 0; pixel < 8; ++pixel) {
      const Code& code = (mask >> pixel & 1) ? ink : background;
      bits |= code.bits << length;
      length += code.length;
    }
    groups[mask] = bits | uint32_t(length) << 16;
  }
  return groups;
}

// The colour of the first pixel that is not background, sought eight at a
// time; 1 when there is none, so that the ink still has a code of its own.
uint8_t FirstInk(std::span<const uint8_t> pixels) {
  std::size_t at = 0;
  for (; at + 8 <= pixels.size(); at += 8) {
    uint64_t eight;
    std::memcpy(&eight, pixels.data() + at, sizeof eight);
    if (eight != 0) break;
  }
  for (; at < pixels.size(); ++at) {
    if (pixels[at] != 0) return pixels[at];
  }
  return 1;
}

// Sends a picture's scanlines: runs of background as matches where they
// take fewer bits than literals, everything else eight pixels at a time.
class TwoColourWriter {
 public:
  TwoColourWriter(uint8_t* out, uint8_t ink) : bits_(out), ink_(ink), inkBytes_(uint64_t{0x0101010101010101} * ink) {
    const std::array<uint8_t, kLiteralCodes> literalLengths = LiteralLengths(ink);
    const std::array<uint8_t, kDistanceCodes> distanceLengths = {1, 1};
    literals_ = CanonicalCodes(literalLengths);
    matches_ = MakeMatches(literals_, CanonicalCodes(distanceLengths)[0]);
    groups_ = MakeGroups(literals_[0], literals_[ink]);
    PutCodes(bits_, literalLengths, distanceLengths);
  }

  // One row: its filter byte (background), then its pixels; returns whether
  // it had ink. The writer's state is worked on in locals, which the loops
  // keep in registers.
  bool PutRow(const uint8_t* row, int width) {
    BitWriter bits = bits_;
    std::size_t run = run_ + 1;
    bool lastSentBackground = lastSentBackground_;
    uint64_t otherInk = 0;
    uint64_t rowInk = 0;
    int x = 0;
    for (; x + kBlockPixels <= width; x += kBlockPixels) {
      std::array<uint64_t, kBlockPixels / 8> notBackground;
      uint64_t any = 0;
      // Unrolled, so that the masks stay in registers.
#pragma GCC unroll 8
      for (std::size_t group = 0; group < notBackground.size(); ++group) {
        uint64_t eight;
        std::memcpy(&eight, row + x + 8 * group, sizeof eight);
        notBackground[group] = NonzeroBytes(eight);
        // Every byte that is not background must be the ink.
        otherInk |= (eight ^ inkBytes_) & ((notBackground[group] >> 7) * 0xFF);
        any |= notBackground[group];
      }
      rowInk |= any;
      if (any == 0) {
        run += kBlockPixels;
        continue;
      }
      PutRun(bits, run, lastSentBackground);
      // Sixteen pixels a put: at most 32 bits.
#pragma GCC unroll 4
      for (std::size_t group = 0; group < notBackground.size(); group += 2) {
        const uint32_t first = groups_[ByteMask(notBackground[group])];
        const uint32_t second = groups_[ByteMask(notBackground[group + 1])];
        bits.Put((first & 0xFFFF) | uint64_t{second & 0xFFFF} << (first >> 16), int(first >> 16) + int(second >> 16));
      }
      lastSentBackground = (notBackground.back() >> 63) == 0;
    }
    for (; x + 8 <= width; x += 8) {
      uint64_t eight;
      std::memcpy(&eight, row + x, sizeof eight);
      const uint64_t notBackground = NonzeroBytes(eight);
      otherInk |= (eight ^ inkBytes_) & ((notBackground >> 7) * 0xFF);
      rowInk |= notBackground;
      if (notBackground == 0) {
        run += 8;
        continue;
      }
      PutRun(bits, run, lastSentBackground);
      const uint32_t group = groups_[ByteMask(notBackground)];
      bits.Put(group & 0xFFFF, int(group >> 16));
      lastSentBackground = (notBackground >> 63) == 0;
    }
    for (; x < width; ++x) {
      if (row[x] == 0) {
        ++run;
        continue;
      }
      otherInk |= row[x] != ink_;
      rowInk = 1;
      PutRun(bits, run, lastSentBackground);
      bits.Put(literals_[ink_]);
      lastSentBackground = false;
    }
    bits_ = bits;
    run_ = run;
    lastSentBackground_ = lastSentBackground;
    secondInk_ |= otherInk != 0;
    return rowInk != 0;
  }

  // Whether a row held a pixel neither background nor the ink.
  bool SecondInk() const { return secondInk_; }

  // The rest of the background and the end of the block; returns the end
  // of the output.
  uint8_t* Finish() {
    PutRun(bits_, run_, lastSentBackground_);
    bits_.Put(literals_[kEndOfBlock]);
    return bits_.Finish();
  }

 private:
  // The background bytes not sent yet, then none. A match repeats the byte
  // before it, so the run's first byte goes as a literal unless the last byte
  // sent was background too.
  void PutRun(BitWriter& bits, std::size_t& run, bool& lastSentBackground) const {
    if (run == 0) return;
    if (!lastSentBackground) {
      bits.Put(literals_[0]);
      --run;
    }
    for (; run >= kLongestMatch; run -= kLongestMatch) bits.Put(matches_[kLongestMatch]);
    // The background's is the one code of one bit, the first: a 0, so that
    // a short rest, sent as literals, is that many zero bits.
    if (run >= 3 && std::size_t(matches_[run].length) < run) {
      bits.Put(matches_[run]);
    } else {
      bits.PutZeros(run);
    }
    run = 0;
    lastSentBackground = true;
  }

  BitWriter bits_;
  const uint8_t ink_;
  const uint64_t inkBytes_;
  std::array<Code, kLiteralCodes> literals_;
  Matches matches_;
  Groups groups_;
  std::size_t run_ = 0;  // background bytes not sent yet
  bool lastSentBackground_ = false;
  bool secondInk_ = false;
};

// Adler-32 after count more zero bytes: the sum stays, the weighted sum
// takes it count times.
uint32_t AdlerOfZeros(uint32_t adler, std::size_t count) {
  constexpr uint64_t kModulus = 65521;
  const uint64_t sum = adler & 0xFFFF;
  const uint64_t weighted = ((adler >> 16) + sum * (count % kModulus)) % kModulus;
  return uint32_t(weighted << 16 | sum);
}

}  // namespace

bool DeflateTwoColours(std::span<const uint8_t> pixels, int width, int height, std::vector<uint8_t>& out) {
  if (width <= 0 || height <= 0) return false;
  const std::size_t size = std::size_t(width) * std::size_t(height);
  if (pixels.size() < size) return false;
  const std::size_t start = out.size();
  // Room for the most it can take: two bits a pixel and one a filter byte,
  // the header, the check value and the bit writer's last word.
  out.resize(start + 2 + (2 * size + std::size_t(height)) / 8 + 256);
  out[start] = 0x78;  // deflate, a 32 KB window
  out[start + 1] = 0x01;  // the fastest level; with the byte before, a multiple of 31
  TwoColourWriter writer(out.data() + start + 2, FirstInk(pixels.first(size)));
  uint32_t adler = 1;  // of the scanlines
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels.data() + std::size_t(y) * std::size_t(width);
    adler = AdlerOfZeros(adler, 1);  // the filter byte
    adler = writer.PutRow(row, width) ? isal_adler32(adler, row, std::size_t(width))
                                      : AdlerOfZeros(adler, std::size_t(width));
  }
  if (writer.SecondInk()) {
    out.resize(start);
    return false;
  }
  uint8_t* end = writer.Finish();
  for (const int shift : {24, 16, 8, 0}) *end++ = static_cast<uint8_t>(adler >> shift);
  out.resize(std::size_t(end - out.data()));
  return true;
}

}  // namespace encoders
