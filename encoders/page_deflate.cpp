#include "encoders/page_deflate.h"

#include <algorithm>
#include <array>
#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <isa-l/igzip_lib.h>

#include "encoders/bit_writer.h"
#include "encoders/vector_registers.h"
#include "platform/font.h"

namespace encoders {
namespace {

static_assert(std::endian::native == std::endian::little, "words are loaded and stored little-endian");

constexpr int kLiteralCodes = 286;  // literals 0-255, the end of the block, the lengths 257-285
constexpr int kEndOfBlock = 256;
constexpr int kFirstLength = 257;
constexpr int kDistanceCodes = 30;
constexpr int kLengthCodes = 19;  // the code of the code lengths
constexpr int kLongestLengthCode = 7;
constexpr std::size_t kShortestMatch = 3;
constexpr std::size_t kLongestMatch = 258;
constexpr std::size_t kWindow = 32768;
// A cell of the page grid, 8 pixels, is four bytes of 4-bit pixels. Three
// cells the same are the shortest match: fewer cost more as a match than as
// literals.
constexpr std::size_t kCellBytes = 4;
constexpr std::size_t kShortestRunOfCells = 3;

struct Code {
  uint32_t bits = 0;  // reversed: sent from its least significant bit on
  int length = 0;
};

// The bit writer, with the codes put whole.
class CodeWriter : public BitWriter {
 public:
  using BitWriter::BitWriter;
  using BitWriter::Put;
  void Put(Code code) { Put(code.bits, code.length); }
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

// The lengths of a Huffman code for the counts, none longer than longest:
// built from the counts, and again from counts halved while it is too long.
template <std::size_t N>
std::array<uint8_t, N> HuffmanLengths(const std::array<uint32_t, N>& counts, int longest) {
  std::array<uint32_t, N> weights = counts;
  while (true) {
    std::array<std::pair<uint32_t, int>, N> leaves;
    std::size_t used = 0;
    for (std::size_t symbol = 0; symbol < N; ++symbol) {
      if (weights[symbol] > 0) leaves[used++] = {weights[symbol], int(symbol)};
    }
    std::array<uint8_t, N> lengths{};
    if (used == 1) lengths[leaves[0].second] = 1;
    if (used <= 1) return lengths;
    std::sort(leaves.begin(), leaves.begin() + used);
    // The leaves in order, then the joined nodes, which come in order too:
    // the two lightest are at the head of one queue or the other.
    std::array<uint64_t, 2 * N> weight;
    std::array<std::size_t, 2 * N> parent;
    for (std::size_t i = 0; i < used; ++i) weight[i] = leaves[i].first;
    std::size_t nextLeaf = 0;
    std::size_t nextJoined = used;
    for (std::size_t joined = used; joined < 2 * used - 1; ++joined) {
      for (int child = 0; child < 2; ++child) {
        const bool leaf = nextLeaf < used && (nextJoined >= joined || weight[nextLeaf] <= weight[nextJoined]);
        const std::size_t taken = leaf ? nextLeaf++ : nextJoined++;
        weight[joined] = (child == 0 ? 0 : weight[joined]) + weight[taken];
        parent[taken] = joined;
      }
    }
    std::array<int, 2 * N> depth;
    depth[2 * used - 2] = 0;
    int deepest = 0;
    for (std::size_t node = 2 * used - 2; node-- > 0;) {
      depth[node] = depth[parent[node]] + 1;
      deepest = std::max(deepest, depth[node]);
    }
    if (deepest <= longest) {
      for (std::size_t i = 0; i < used; ++i) lengths[leaves[i].second] = uint8_t(depth[i]);
      return lengths;
    }
    for (uint32_t& w : weights) w = w == 0 ? 0 : (w >> 1) | 1;
  }
}

// The first length or distance of each code, and its extra bits (RFC 1951, 3.2.5).
constexpr uint16_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                      33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                      1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

template <std::size_t N>
int SymbolOf(const uint16_t (&bases)[N], std::size_t value) {
  int symbol = 0;
  while (symbol + 1 < int(N) && bases[symbol + 1] <= value) ++symbol;
  return symbol;
}

// The kinds of match, by what they repeat: background (the byte before),
// the line above, the line a glyph row above.
enum MatchKind { kBackground, kLineAbove, kGlyphRowAbove, kMatchKinds };

// The cell's four bytes whose pixels of the ink are the bits of mask
// (pixel p as bit p; two pixels a byte, the first high).
uint32_t CellOfMask(int mask, uint8_t ink) {
  uint32_t cell = 0;
  for (int pixel = 0; pixel < 8; ++pixel) {
    if (mask >> pixel & 1) cell |= uint32_t(ink & 0x0F) << (8 * (pixel / 2) + (pixel % 2 == 0 ? 4 : 0));
  }
  return cell;
}

// Adler-32 after count more zero bytes: the sum stays, the weighted sum
// takes it count times.
uint32_t AdlerOfZeros(uint32_t adler, std::size_t count) {
  constexpr uint64_t kModulus = 65521;
  const uint64_t sum = adler & 0xFFFF;
  const uint64_t weighted = ((adler >> 16) + sum * (count % kModulus)) % kModulus;
  return uint32_t(weighted << 16 | sum);
}

// Rows of bits, cell c as bit c % 64 of word c / 64, with a word to spare
// at the end that stays 0.

// How many cells from cell on are set, one after another.
std::size_t RunFrom(const std::vector<uint64_t>& bits, std::size_t cell) {
  std::size_t run = 0;
  for (std::size_t word = cell / 64, bit = cell % 64;; ++word, bit = 0) {
    const uint64_t clear = ~bits[word] >> bit;
    if (clear != 0) return run + std::size_t(std::countr_zero(clear));
    run += 64 - bit;
  }
}

// The first cell from cell on that is set, or end.
std::size_t NextFrom(const std::vector<uint64_t>& bits, std::size_t cell, std::size_t end) {
  for (std::size_t word = cell / 64, bit = cell % 64; word < bits.size(); ++word, bit = 0) {
    const uint64_t set = bits[word] >> bit << bit;
    if (set != 0) return std::min(end, word * 64 + std::size_t(std::countr_zero(set)));
  }
  return end;
}

}  // namespace

// The codes for one ink and one row length, kept while they stay the same.
// Background takes one bit, the ink's three other bytes two to four, and
// what is left (1/16) is the lengths and the end of the block; the distance
// codes are those of the three kinds of match.
struct PageDeflater::Codes {
  uint8_t ink = 0;
  std::size_t rowBytes = 0;
  std::array<Code, 256> literals{};  // length 0: not a byte of background and ink
  std::array<Code, 256> cells{};     // the four literals of a cell, by its pixels of ink
  std::array<std::array<Code, kLongestMatch + 1>, kMatchKinds> matches{};  // length and distance, with extra bits
  std::array<std::size_t, kMatchKinds> distances{};
  Code endOfBlock;
  std::vector<Code> header;  // the block's header whole

  Codes(uint8_t inkByte, std::size_t row) : ink(inkByte), rowBytes(row) {
    std::array<uint8_t, kLiteralCodes> literalLengths{};
    literalLengths[0] = 1;
    literalLengths[ink & 0x0F] = 2;  // ink in a byte's second pixel
    literalLengths[ink & 0xF0] = 3;  // in its first
    literalLengths[ink] = 4;
    // Two lengths of eight bits and 28 of nine fill the 1/16 that is left:
    // the shortest match of cells and the longest, the most frequent.
    for (int symbol = kFirstLength; symbol < kLiteralCodes; ++symbol) literalLengths[symbol] = 9;
    literalLengths[kEndOfBlock] = 9;
    literalLengths[kFirstLength + SymbolOf(kLengthBase, kShortestRunOfCells * kCellBytes)] = 8;
    literalLengths[kLiteralCodes - 1] = 8;

    distances = {1, row, row * platform::kCellHeight};
    std::array<int, kMatchKinds> distanceSymbols{};
    std::array<uint8_t, kDistanceCodes> distanceLengths{};
    std::vector<int> used;
    for (int kind = 0; kind < kMatchKinds; ++kind) {
      distanceSymbols[kind] = SymbolOf(kDistanceBase, std::min(distances[kind], kWindow));
      if (std::find(used.begin(), used.end(), distanceSymbols[kind]) == used.end()) used.push_back(distanceSymbols[kind]);
    }
    if (used.size() == 1) used.push_back(used[0] == 0 ? 1 : 0);  // a code of one symbol is not complete
    for (std::size_t i = 0; i < used.size(); ++i) distanceLengths[used[i]] = uint8_t(used.size() == 2 ? 1 : i == 0 ? 1 : 2);

    const std::array<Code, kLiteralCodes> literalCodes = CanonicalCodes(literalLengths);
    const std::array<Code, kDistanceCodes> distanceCodes = CanonicalCodes(distanceLengths);
    for (const uint8_t byte : {uint8_t{0}, uint8_t(ink & 0x0F), uint8_t(ink & 0xF0), ink}) literals[byte] = literalCodes[byte];
    endOfBlock = literalCodes[kEndOfBlock];
    for (int mask = 0; mask < 256; ++mask) {
      const uint32_t cell = CellOfMask(mask, ink);
      for (std::size_t byte = 0; byte < kCellBytes; ++byte) {
        const Code& literal = literals[uint8_t(cell >> (8 * byte))];
        cells[mask].bits |= literal.bits << cells[mask].length;
        cells[mask].length += literal.length;
      }
    }
    for (int kind = 0; kind < kMatchKinds; ++kind) {
      const int distanceSymbol = distanceSymbols[kind];
      const Code& distanceCode = distanceCodes[distanceSymbol];
      const uint32_t distanceExtra = uint32_t(std::min(distances[kind], kWindow) - kDistanceBase[distanceSymbol]);
      for (std::size_t length = kShortestMatch; length <= kLongestMatch; ++length) {
        const int symbol = SymbolOf(kLengthBase, length);
        const Code& lengthCode = literalCodes[kFirstLength + symbol];
        Code& match = matches[kind][length];
        match.bits = lengthCode.bits | uint32_t(length - kLengthBase[symbol]) << lengthCode.length;
        match.length = lengthCode.length + kLengthExtra[symbol];
        match.bits |= (distanceCode.bits | distanceExtra << distanceCode.length) << match.length;
        match.length += distanceCode.length + kDistanceExtra[distanceSymbol];
      }
    }
    MakeHeader(literalLengths, distanceLengths);
  }

  // The last block, with codes of its own: both codes' lengths, runs of
  // zeros and repeats shortened, sent in the code of code lengths.
  void MakeHeader(const std::array<uint8_t, kLiteralCodes>& literalLengths,
                  const std::array<uint8_t, kDistanceCodes>& distanceLengths) {
    constexpr int kRepeatLength = 16;  // the length before, 3-6 times, 2 extra bits
    constexpr int kRepeatZeros = 17;  // 3-10 zero lengths, 3 extra bits
    constexpr int kRepeatManyZeros = 18;  // 11-138 zero lengths, 7 extra bits
    constexpr uint8_t kOrder[kLengthCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int distancesSent = kDistanceCodes;
    while (distancesSent > 1 && distanceLengths[distancesSent - 1] == 0) --distancesSent;
    std::vector<uint8_t> lengths(literalLengths.begin(), literalLengths.end());
    lengths.insert(lengths.end(), distanceLengths.begin(), distanceLengths.begin() + distancesSent);
    std::vector<std::pair<int, Code>> symbols;  // with their extra bits
    for (std::size_t i = 0; i < lengths.size();) {
      const uint8_t length = lengths[i];
      std::size_t same = 1;
      while (i + same < lengths.size() && lengths[i + same] == length) ++same;
      i += same;
      if (length == 0) {
        for (; same >= 11; same -= std::min<std::size_t>(same, 138)) {
          symbols.push_back({kRepeatManyZeros, {uint32_t(std::min<std::size_t>(same, 138) - 11), 7}});
        }
        if (same >= 3) symbols.push_back({kRepeatZeros, {uint32_t(same - 3), 3}}), same = 0;
        for (; same > 0; --same) symbols.push_back({0, {}});
        continue;
      }
      symbols.push_back({length, {}});
      for (--same; same >= 3; same -= std::min<std::size_t>(same, 6)) {
        symbols.push_back({kRepeatLength, {uint32_t(std::min<std::size_t>(same, 6) - 3), 2}});
      }
      for (; same > 0; --same) symbols.push_back({length, {}});
    }
    std::array<uint32_t, kLengthCodes> counts{};
    for (const auto& [symbol, extra] : symbols) ++counts[symbol];
    const std::array<uint8_t, kLengthCodes> lengthLengths = HuffmanLengths(counts, kLongestLengthCode);
    const std::array<Code, kLengthCodes> lengthCodes = CanonicalCodes(lengthLengths);
    int lengthsSent = kLengthCodes;
    while (lengthsSent > 4 && lengthLengths[kOrder[lengthsSent - 1]] == 0) --lengthsSent;
    header = {{1, 1}, {2, 2}, {kLiteralCodes - 257, 5}, {uint32_t(distancesSent - 1), 5}, {uint32_t(lengthsSent - 4), 4}};
    for (int i = 0; i < lengthsSent; ++i) header.push_back({lengthLengths[kOrder[i]], 3});
    for (const auto& [symbol, extra] : symbols) {
      header.push_back(lengthCodes[symbol]);
      header.push_back(extra);
    }
  }
};

// Sends the scanlines a row at a time. A match that reaches a row's end is
// held, and goes on into the next row while its bytes stay the same.
class PageDeflater::RowWriter {
 public:
  RowWriter(PageDeflater& deflater, const uint8_t* data, const InkCells& inkCells, uint8_t* out)
      : codes_(*deflater.codes_),
        data_(data),
        row_(codes_.rowBytes),
        cells_((row_ - 1) / kCellBytes),
        inkCells_(inkCells),

        bits_(out),
        background_(deflater.background_),
        sameAbove_(deflater.sameAbove_),
        sameGlyphAbove_(deflater.sameGlyphAbove_),
        starts_(deflater.starts_) {
    for (std::vector<uint64_t>* bits : {&background_, &sameAbove_, &sameGlyphAbove_, &starts_}) {
      bits->assign(cells_ / 64 + 2, 0);
    }
    for (const Code& code : codes_.header) bits_.Put(code);
  }

  // Sends row y; returns whether the row is all background.
  bool Row(std::size_t y) {
    const std::size_t rowStart = y * row_;
    const uint8_t* inkMasks = inkCells_.masks.data() + y * inkCells_.rowBytes;
    MarkCells(y);
    bool blank = data_[rowStart] == 0 && RunFrom(background_, 0) >= cells_;
    Byte(rowStart);
    for (std::size_t c = 0; c < cells_;) {
      const std::size_t at = rowStart + 1 + c * kCellBytes;
      if (pendingLength_ > 0) {
        const std::size_t run = RunFrom(Kind(pendingKind_), c);
        if (run > 0) {
          pendingLength_ += run * kCellBytes;
          c += run;
          continue;
        }
        Flush();
      }
      if (!(starts_[c / 64] >> (c % 64) & 1)) {
        // Literal cells up to the next run, three to a put (16 bits each at
        // most).
        const std::size_t next = NextFrom(starts_, c, cells_);
        for (; c + 3 <= next; c += 3) {
          const Code& a = codes_.cells[inkMasks[c]];
          const Code& b = codes_.cells[inkMasks[c + 1]];
          const Code& d = codes_.cells[inkMasks[c + 2]];
          bits_.Put(a.bits | uint64_t(b.bits) << a.length | uint64_t(d.bits) << (a.length + b.length),
                    a.length + b.length + d.length);
        }
        for (; c < next; ++c) bits_.Put(codes_.cells[inkMasks[c]]);
        continue;
      }
      const std::size_t runs[kMatchKinds] = {RunFrom(background_, c), RunFrom(sameAbove_, c),
                                             RunFrom(sameGlyphAbove_, c)};
      int best = kBackground;
      for (int kind = kLineAbove; kind < kMatchKinds; ++kind) {
        if (runs[kind] > runs[best]) best = kind;
      }
      pendingKind_ = best;
      pendingStart_ = at;
      pendingLength_ = runs[best] * kCellBytes;
      c += runs[best];
    }
    for (std::size_t at = rowStart + 1 + cells_ * kCellBytes; at < rowStart + row_; ++at) {
      blank = blank && data_[at] == 0;
      Byte(at);
    }
    return blank;
  }

  // The rest, and the end of the block; returns the end of the output.
  uint8_t* Finish() {
    Flush();
    bits_.Put(codes_.endOfBlock);
    return bits_.Finish();
  }

 private:
  const std::vector<uint64_t>& Kind(int kind) const {
    return kind == kBackground ? background_ : kind == kLineAbove ? sameAbove_ : sameGlyphAbove_;
  }

  // Which cells of row y are background, the same as the line above and the
  // same as the glyph row above; which start three of a kind. With one ink a
  // cell's four bytes follow from its mask byte, so the masks are compared,
  // sixteen cells at a time, rather than the bytes.
  void MarkCells(std::size_t y) {
    const std::size_t maskRow = inkCells_.rowBytes;
    const bool above = y >= 1 && row_ <= kWindow;
    const bool glyphAbove = y >= std::size_t(platform::kCellHeight) && codes_.distances[kGlyphRowAbove] <= kWindow;
    const uint8_t* mask = inkCells_.masks.data() + y * maskRow;
    const std::size_t glyphRow = maskRow * platform::kCellHeight;
    for (std::size_t first = 0; first < cells_; first += 64) {
      uint64_t zero = 0;
      uint64_t same = 0;
      uint64_t sameGlyph = 0;
      const std::size_t count = std::min<std::size_t>(64, cells_ - first);
      std::size_t c = 0;
#ifdef __SSE2__
      const auto lanes = [](__m128i a, __m128i b) { return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)))); };
      const auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
      for (; c + 16 <= count; c += 16, mask += 16) {
        const __m128i masks = load(mask);
        zero |= lanes(masks, _mm_setzero_si128()) << c;
        if (above) same |= lanes(masks, load(mask - maskRow)) << c;
        if (glyphAbove) sameGlyph |= lanes(masks, load(mask - glyphRow)) << c;
      }
#endif
      for (; c < count; ++c, ++mask) {
        zero |= uint64_t(*mask == 0) << c;
        if (above) same |= uint64_t(*mask == mask[-std::ptrdiff_t(maskRow)]) << c;
        if (glyphAbove) sameGlyph |= uint64_t(*mask == mask[-std::ptrdiff_t(glyphRow)]) << c;
      }
      background_[first / 64] = zero;
      sameAbove_[first / 64] = same;
      sameGlyphAbove_[first / 64] = sameGlyph;
    }
    static_assert(kShortestRunOfCells == 3, "a start is a cell and the two after it");
    for (std::size_t word = 0; word + 1 < starts_.size(); ++word) {
      uint64_t starts = 0;
      for (const std::vector<uint64_t>* bits : {&background_, &sameAbove_, &sameGlyphAbove_}) {
        const uint64_t here = (*bits)[word];
        const uint64_t next = (*bits)[word + 1];
        starts |= here & (here >> 1 | next << 63) & (here >> 2 | next << 62);
      }
      starts_[word] = starts;
    }
  }

  // A byte outside the cells: it carries on the held match when it is the
  // same as the byte the match repeats.
  void Byte(std::size_t at) {
    if (pendingLength_ > 0 && data_[at] == data_[at - codes_.distances[pendingKind_]]) {
      ++pendingLength_;
      return;
    }
    Flush();
    bits_.Put(codes_.literals[data_[at]]);
  }

  // The held match sent, in pieces of at most the longest match and none
  // shorter than the shortest. Background repeats the byte before it, so
  // its first byte is a literal unless that byte is background too.
  void Flush() {
    std::size_t length = pendingLength_;
    if (length == 0) return;
    pendingLength_ = 0;
    if (pendingKind_ == kBackground && data_[pendingStart_ - 1] != 0) {
      bits_.Put(codes_.literals[0]);
      --length;
    }
    const auto& matches = codes_.matches[pendingKind_];
    for (; length > kLongestMatch; length -= kLongestMatch) {
      if (length - kLongestMatch < kShortestMatch) {
        bits_.Put(matches[length - kShortestMatch]);
        length = kShortestMatch;
        break;
      }
      bits_.Put(matches[kLongestMatch]);
    }
    bits_.Put(matches[length]);
  }

  const Codes& codes_;
  const uint8_t* data_;
  const std::size_t row_;
  const std::size_t cells_;
  const InkCells& inkCells_;
  CodeWriter bits_;
  std::vector<uint64_t>& background_;
  std::vector<uint64_t>& sameAbove_;
  std::vector<uint64_t>& sameGlyphAbove_;
  std::vector<uint64_t>& starts_;
  int pendingKind_ = kBackground;  // the held match
  std::size_t pendingStart_ = 0;
  std::size_t pendingLength_ = 0;
};

PageDeflater::PageDeflater() = default;

PageDeflater::~PageDeflater() = default;

bool PageDeflater::Deflate(std::span<const uint8_t> scanlines, int rowBytes, int height, const InkCells& cells,
                           std::vector<uint8_t>& out) {
  if (rowBytes < 1 || height < 1 || !cells.oneInk || cells.ink >= 16) return false;
  const std::size_t row = std::size_t(rowBytes);
  const std::size_t size = row * std::size_t(height);
  if (scanlines.size() < size) return false;
  // The ink in both halves of a byte; 1 where there is none, so that it
  // still has codes.
  const uint8_t ink = uint8_t((cells.ink == 0 ? 1 : cells.ink) * 0x11);
  if (!codes_ || codes_->ink != ink || codes_->rowBytes != row) codes_ = std::make_unique<Codes>(ink, row);

  // Room for the most it can take: four bits a byte at most for literals
  // (and less for any match of three cells or more), the pieces of long
  // matches, the header, the check value and the bit writer's last word.
  // The stream is written into a buffer kept from picture to picture, which
  // is not cleared, and only its bytes are copied to out.
  const std::size_t room = 2 + size / 2 + size / 64 + codes_->header.size() * 2 + 64;
  if (stream_.size() < room) stream_.resize(room);
  stream_[0] = 0x78;  // deflate, a 32 KB window
  stream_[1] = 0x01;  // the fastest level; with the byte before, a multiple of 31
  RowWriter writer(*this, scanlines.data(), cells, stream_.data() + 2);
  // The check value of the scanlines: blank rows are counted, not read, and
  // the rows between them summed in one call, which is faster on a run of
  // rows than on each row.
  uint32_t adler = 1;
  std::size_t blankBytes = 0;
  std::size_t inkRows = 0;  // not yet summed, up to row y
  const auto sumInkRows = [&](std::size_t end) {
    if (inkRows == 0) return;
    adler = isal_adler32(AdlerOfZeros(adler, blankBytes), scanlines.data() + (end - inkRows) * row, inkRows * row);
    ClearUpperVectorHalves();
    blankBytes = 0;
    inkRows = 0;
  };
  for (std::size_t y = 0; y < std::size_t(height); ++y) {
    if (!writer.Row(y)) {
      ++inkRows;
      continue;
    }
    sumInkRows(y);
    blankBytes += row;
  }
  sumInkRows(std::size_t(height));
  adler = AdlerOfZeros(adler, blankBytes);
  uint8_t* end = writer.Finish();
  for (const int shift : {24, 16, 8, 0}) *end++ = static_cast<uint8_t>(adler >> shift);
  out.insert(out.end(), stream_.data(), end);
  return true;
}

}  // namespace encoders
