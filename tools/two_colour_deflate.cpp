#include "tools/two_colour_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include <isa-l/igzip_lib.h>

namespace tools {
namespace {

static_assert(std::endian::native == std::endian::little, "the bit writer stores its words little-endian");

// The literal and length code: literals 0-255, the end of the block, lengths.
constexpr int kLiteralCodes = 286;
constexpr int kEndOfBlock = 256;
constexpr int kLongestMatch = 285;  // 258 bytes, no extra bits
constexpr std::size_t kMatchBytes = 258;
// Distance 1 is the only one used; distance 2 beside it makes the code
// complete, which every decoder takes.
constexpr int kDistanceCodes = 2;
constexpr int kLengthCodes = 19;  // the code of the code lengths
constexpr int kRepeatZeros = 17;  // 3-10 zero lengths, 3 extra bits
constexpr int kRepeatManyZeros = 18;  // 11-138 zero lengths, 7 extra bits
constexpr uint64_t kAdlerModulus = 65521;  // Adler-32 sums are taken modulo this prime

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

// The block's header: both codes, given by their lengths, which are sent
// in the code of code lengths, runs of zeros shortened.
void PutCodes(BitWriter& bits, const std::array<uint8_t, kLiteralCodes>& literalLengths,
              const std::array<uint8_t, kDistanceCodes>& distanceLengths) {
  std::array<uint8_t, kLengthCodes> lengthLengths{};
  for (const int used : {0, 1, 2, 3}) lengthLengths[used] = 3;
  lengthLengths[kRepeatZeros] = 2;
  lengthLengths[kRepeatManyZeros] = 2;
  const std::array<Code, kLengthCodes> lengthCodes = CanonicalCodes(lengthLengths);

  bits.Put(1, 1);  // the last block
  bits.Put(2, 2);  // with codes of its own
  bits.Put(kLiteralCodes - 257, 5);
  bits.Put(kDistanceCodes - 1, 5);
  static constexpr uint8_t kOrder[kLengthCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  int sent = kLengthCodes;
  while (lengthLengths[kOrder[sent - 1]] == 0) --sent;
  bits.Put(sent - 4, 4);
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

// Whether a row has a pixel that is not background: its words or'd
// together, without a test for each.
bool HasInk(const uint8_t* row, int width) {
  uint64_t any = 0;
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    uint64_t eight;
    std::memcpy(&eight, row + x, sizeof eight);
    any |= eight;
  }
  for (; x < width; ++x) any |= row[x];
  return any != 0;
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

// The codes a picture is sent in.
struct PictureCodes {
  Code background;
  Code ink;
  Code match;  // 258 bytes at distance 1
  Groups groups;
};

// A run of background bytes. A match repeats the byte before it: the run's
// first byte goes as a literal unless the last byte sent was background too.
void PutBackgroundRun(BitWriter& bits, std::size_t run, bool lastSentBackground, const PictureCodes& codes) {
  if (run == 0) return;
  if (!lastSentBackground) {
    bits.Put(codes.background);
    --run;
  }
  for (; run >= kMatchBytes; run -= kMatchBytes) bits.Put(codes.match);
  // The background's is the one code of one bit, the first: a 0, so that
  // the rest, sent as literals, is that many zero bits.
  bits.PutZeros(run);
}

// Codes a row's pixels, group after group with no test on them. False when
// the row holds a second ink colour. The writer is worked on in a local,
// which the loop keeps in registers.
bool PutRow(BitWriter& writer, const uint8_t* row, int width, uint8_t ink, const PictureCodes& codes) {
  BitWriter bits = writer;
  const uint64_t inkBytes = uint64_t{0x0101010101010101} * ink;
  uint64_t otherInk = 0;
  // The code of eight pixels, added to what is gathered for one put.
  const auto gather = [&](int x, uint64_t& code, int& length) {
    uint64_t eight;
    std::memcpy(&eight, row + x, sizeof eight);
    const uint64_t notBackground = NonzeroBytes(eight);
    // Every byte that is not background must be the ink.
    otherInk |= (eight ^ inkBytes) & ((notBackground >> 7) * 0xFF);
    const uint32_t group = codes.groups[ByteMask(notBackground)];
    code |= uint64_t{group & 0xFFFF} << length;
    length += int(group >> 16);
  };
  int x = 0;
  // Sixteen pixels a put: at most 32 bits.
  for (; x + 16 <= width; x += 16) {
    uint64_t code = 0;
    int length = 0;
    gather(x, code, length);
    gather(x + 8, code, length);
    bits.Put(code, length);
  }
  if (x + 8 <= width) {
    uint64_t code = 0;
    int length = 0;
    gather(x, code, length);
    bits.Put(code, length);
    x += 8;
  }
  for (; x < width; ++x) {
    otherInk |= row[x] != 0 && row[x] != ink;
    bits.Put(row[x] != 0 ? codes.ink : codes.background);
  }
  writer = bits;
  return otherInk == 0;
}

// Adler-32 after count more zero bytes: the sum stays, the weighted sum
// takes it count times.
uint32_t AdlerOfZeros(uint32_t adler, std::size_t count) {
  const uint64_t sum = adler & 0xFFFF;
  const uint64_t weighted = ((adler >> 16) + sum * (count % kAdlerModulus)) % kAdlerModulus;
  return uint32_t(weighted << 16 | sum);
}

}  // namespace

bool DeflateTwoColours(std::span<const uint8_t> pixels, int width, int height, std::vector<uint8_t>& out) {
  if (width <= 0 || height <= 0) return false;
  const std::size_t size = std::size_t(width) * std::size_t(height);
  if (pixels.size() < size) return false;
  const uint8_t ink = FirstInk(pixels.first(size));

  // The background one bit, the ink two; the end of the block and a match of
  // 258 background bytes three, its distance (1) one more.
  std::array<uint8_t, kLiteralCodes> literalLengths{};
  literalLengths[0] = 1;
  literalLengths[ink] = 2;
  literalLengths[kEndOfBlock] = 3;
  literalLengths[kLongestMatch] = 3;
  const std::array<uint8_t, kDistanceCodes> distanceLengths = {1, 1};
  const std::array<Code, kLiteralCodes> literals = CanonicalCodes(literalLengths);
  const Code distanceOne = CanonicalCodes(distanceLengths)[0];
  PictureCodes codes;
  codes.background = literals[0];
  codes.ink = literals[ink];
  codes.match = {literals[kLongestMatch].bits | distanceOne.bits << literals[kLongestMatch].length,
                 literals[kLongestMatch].length + distanceOne.length};
  codes.groups = MakeGroups(codes.background, codes.ink);

  const std::size_t start = out.size();
  // Room for the most it can take: two bits a pixel and one a filter byte,
  // the header, the check value and the bit writer's last word.
  out.resize(start + 2 + (2 * size + std::size_t(height)) / 8 + 256);
  out[start] = 0x78;  // deflate, a 32 KB window
  out[start + 1] = 0x01;  // the fastest level; with the byte before, a multiple of 31
  BitWriter bits(out.data() + start + 2);
  PutCodes(bits, literalLengths, distanceLengths);

  std::size_t backgroundRun = 0;  // background bytes not sent yet
  bool lastSentBackground = false;
  uint32_t adler = 1;  // of the scanlines so far
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels.data() + std::size_t(y) * std::size_t(width);
    // A row without ink joins the run of background, filter byte and all.
    if (!HasInk(row, width)) {
      backgroundRun += 1 + std::size_t(width);
      adler = AdlerOfZeros(adler, 1 + std::size_t(width));
      continue;
    }
    PutBackgroundRun(bits, backgroundRun + 1, lastSentBackground, codes);  // with the filter byte
    backgroundRun = 0;
    if (!PutRow(bits, row, width, ink, codes)) {
      out.resize(start);
      return false;
    }
    lastSentBackground = row[width - 1] == 0;
    adler = isal_adler32(AdlerOfZeros(adler, 1), row, std::size_t(width));
  }
  PutBackgroundRun(bits, backgroundRun, lastSentBackground, codes);
  bits.Put(literals[kEndOfBlock]);
  uint8_t* streamEnd = bits.Finish();
  for (const int shift : {24, 16, 8, 0}) *streamEnd++ = static_cast<uint8_t>(adler >> shift);
  out.resize(std::size_t(streamEnd - out.data()));
  return true;
}

}  // namespace tools
