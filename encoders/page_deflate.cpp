#include "encoders/page_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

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

// How many of the first most bytes at a and b are the same, sixteen or
// eight at a time while as many are left.
std::size_t SameBytes(const uint8_t* a, const uint8_t* b, std::size_t most) {
  std::size_t same = 0;
#ifdef __SSE2__
  for (; same + 16 <= most; same += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + same));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + same));
    const uint32_t differ = ~uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFF;
    if (differ != 0) return same + std::size_t(std::countr_zero(differ));
  }
#endif
  for (; same + 8 <= most; same += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + same, 8);
    std::memcpy(&y, b + same, 8);
    if (x != y) return same + std::size_t(std::countr_zero(x ^ y) / 8);
  }
  while (same < most && a[same] == b[same]) ++same;
  return same;
}

// The length symbols of deflate (0-28 for lengths 3-258) and the distance
// symbols (0-29 for distances 1-32768), worked out from the bits of the
// value: each pair of symbols (each four, for lengths) spans a power of two.
int LengthSymbol(std::size_t length) {
  const std::size_t n = length - kShortestMatch;
  if (length == kLongestMatch) return 28;
  if (n < 8) return int(n);
  const int top = std::bit_width(n) - 1;
  return 4 * (top - 1) + int((n >> (top - 2)) & 3);
}

int DistanceSymbol(std::size_t distance) {
  const std::size_t n = distance - 1;
  if (n < 4) return int(n);
  const int top = std::bit_width(n) - 1;
  return 2 * top + int((n >> (top - 1)) & 1);
}

// The kinds of match, by what they repeat: background (the byte before),
// the line above, the line a glyph row above.
enum MatchKind { kBackground, kLineAbove, kGlyphRowAbove, kMatchKinds };

// A token of the parse, one word: a byte; up to 63 cells of four bytes
// each, as their count and where their masks of ink start; a match of a
// length and a distance; or a match of a length and a kind, whose distance
// the picture's row length gives.
constexpr uint32_t kCellsToken = 1u << 30;
constexpr uint32_t kMatchToken = 2u << 30;
constexpr uint32_t kKindMatchToken = 3u << 30;
constexpr std::size_t kMostCellsAToken = 63;
constexpr std::size_t kMostMasks = std::size_t{1} << 24;  // where a token's cells start
constexpr uint32_t MatchToken(std::size_t length, std::size_t distance) {
  return kMatchToken | uint32_t(length - kShortestMatch) << 15 | uint32_t(distance - 1);
}
// The distances of the kinds as sent, for rows of rowBytes: none beyond
// the window, where a kind is never found.
std::array<std::size_t, kMatchKinds> KindDistances(std::size_t rowBytes) {
  return {1, std::min(rowBytes, kWindow), std::min(rowBytes * platform::kCellHeight, kWindow)};
}

constexpr uint32_t KindMatchToken(std::size_t length, int kind) {
  return kKindMatchToken | uint32_t(kind) << 8 | uint32_t(length - kShortestMatch);
}

}  // namespace

// How often each symbol of the two codes comes in the parse.
struct PageDeflater::SymbolCounts {
  std::array<uint32_t, kLiteralCodes> literals{};
  std::array<uint32_t, kDistanceCodes> distances{};
  // Cells by mask, in four tallies taken by turns, so that a run of one
  // mask does not wait on its own count; their bytes go to literals once
  // the parse is done.
  std::array<std::array<uint32_t, 256>, 4> cells{};
};

// The codes of one picture, made for how often its parse sends each symbol.
struct PageDeflater::Codes {
  std::array<Code, kLiteralCodes> literals{};
  std::array<Code, 256> cells{};  // the four literals of a cell, by its pixels of ink
  std::array<Code, kLongestMatch + 1> lengths{};  // length code and extra bits
  std::array<Code, kDistanceCodes> distances{};   // without the extra bits
  std::vector<Code> header;  // the block's header whole

  std::array<Code, kMatchKinds> kinds{};  // the distance code and its extra bits of each kind

  Codes(uint8_t ink, const std::array<std::size_t, kMatchKinds>& kindDistances, SymbolCounts& counts) {
    // A cell's byte k holds its pixels 2k and 2k + 1, so it is one of four
    // bytes, by those two bits of its mask.
    const uint8_t nibble = ink & 0x0F;
    const uint8_t bytes[4] = {0, uint8_t(nibble << 4), nibble, ink};
    std::array<uint32_t, 256> cellCounts{};
    std::array<uint32_t, 4> byteCounts{};
    for (int mask = 0; mask < 256; ++mask) {
      for (const auto& tally : counts.cells) cellCounts[mask] += tally[mask];
      for (int byte = 0; byte < 4; ++byte) byteCounts[(mask >> (2 * byte)) & 3] += cellCounts[mask];
    }
    for (int pair = 0; pair < 4; ++pair) counts.literals[bytes[pair]] += byteCounts[pair];
    counts.literals[kEndOfBlock] = 1;
    // Two distance codes at least, so that the code is complete.
    auto used = std::count_if(counts.distances.begin(), counts.distances.end(), [](uint32_t n) { return n > 0; });
    for (int symbol = 0; used < 2; ++symbol) {
      if (counts.distances[symbol] == 0) counts.distances[symbol] = 1, ++used;
    }
    const std::array<uint8_t, kLiteralCodes> literalLengths = HuffmanLengths(counts.literals, 15);
    const std::array<uint8_t, kDistanceCodes> distanceLengths = HuffmanLengths(counts.distances, 15);
    literals = CanonicalCodes(literalLengths);
    distances = CanonicalCodes(distanceLengths);
    for (int mask = 0; mask < 256; ++mask) {
      if (cellCounts[mask] == 0) continue;
      uint64_t bits = 0;
      int length = 0;
      for (std::size_t byte = 0; byte < kCellBytes; ++byte) {
        const Code& literal = literals[bytes[(mask >> (2 * byte)) & 3]];
        bits |= uint64_t(literal.bits) << length;
        length += literal.length;
      }
      // A cell longer than a put takes (four codes of 15 bits) is sent a
      // byte at a time; its length 0 says so.
      cells[mask] = length <= 32 ? Code{uint32_t(bits), length} : Code{};
    }
    for (std::size_t length = kShortestMatch; length <= kLongestMatch; ++length) {
      const int symbol = LengthSymbol(length);
      const Code& code = literals[kFirstLength + symbol];
      lengths[length] = {code.bits | uint32_t(length - kLengthBase[symbol]) << code.length,
                         code.length + kLengthExtra[symbol]};
    }
    for (int kind = 0; kind < kMatchKinds; ++kind) {
      const std::size_t distance = kindDistances[kind];
      const int symbol = DistanceSymbol(distance);
      kinds[kind] = {distances[symbol].bits | uint32_t(distance - kDistanceBase[symbol]) << distances[symbol].length,
                     distances[symbol].length + kDistanceExtra[symbol]};
    }
    MakeHeader(literalLengths, distanceLengths);
  }

  // The bits of a match: its length, its distance code and the distance's
  // extra bits, 48 at most.
  void PutMatch(CodeWriter& bits, std::size_t length, std::size_t distance) const {
    const Code& lengthCode = lengths[length];
    const int symbol = DistanceSymbol(distance);
    const Code& distanceCode = distances[symbol];
    const uint64_t extra = distance - kDistanceBase[symbol];
    bits.Put(lengthCode.bits | uint64_t(distanceCode.bits) << lengthCode.length |
                 extra << (lengthCode.length + distanceCode.length),
             lengthCode.length + distanceCode.length + kDistanceExtra[symbol]);
  }

  // The bits the parse takes in these codes, the header's included.
  std::size_t Bits(const SymbolCounts& counts) const {
    std::size_t total = 0;
    for (const Code& code : header) total += std::size_t(code.length);
    for (int symbol = 0; symbol < kLiteralCodes; ++symbol) {
      const int extra = symbol >= kFirstLength ? kLengthExtra[symbol - kFirstLength] : 0;
      total += std::size_t(counts.literals[symbol]) * std::size_t(literals[symbol].length + extra);
    }
    for (int symbol = 0; symbol < kDistanceCodes; ++symbol) {
      total += std::size_t(counts.distances[symbol]) * std::size_t(distances[symbol].length + kDistanceExtra[symbol]);
    }
    return total;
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

// Parses the scanlines a row at a time into tokens, counting their
// symbols. A match that reaches a row's end is held, and goes on into the
// next row while its bytes stay the same. Where no run of three cells of
// one kind starts (or a longer match of earlier cells does), a cell under a
// match of its band's columns is matched with the same cells of the row as
// far as they stay the same.
class PageDeflater::RowParser {
 public:
  RowParser(PageDeflater& deflater, const uint8_t* data, std::size_t rowBytes, const InkCells& inkCells)
      : data_(data),
        row_(rowBytes),
        cells_((row_ - 1) / kCellBytes),
        distances_{1, row_, row_ * platform::kCellHeight},
        kindDistances_(KindDistances(row_)),
        kindSymbols_{DistanceSymbol(kindDistances_[0]), DistanceSymbol(kindDistances_[1]), DistanceSymbol(kindDistances_[2])},
        inkCells_(inkCells),
        tokens_(deflater.tokens_.data()),
        counts_(*deflater.counts_),
        background_(deflater.background_),
        sameAbove_(deflater.sameAbove_),
        sameGlyphAbove_(deflater.sameGlyphAbove_),
        starts_(deflater.starts_),
        bandMatches_(deflater.bandMatches_),
        bandStarts_(deflater.bandStarts_),
        covered_(deflater.covered_),
        coveringMatch_(deflater.coveringMatch_) {
    coveringMatch_.resize(cells_);
    for (std::vector<uint64_t>* bits : {&background_, &sameAbove_, &sameGlyphAbove_, &starts_, &covered_}) {
      bits->assign(cells_ / 64 + 2, 0);
    }
    counts_ = {};
  }

  // Parses row y; returns whether the row is all background.
  bool Row(std::size_t y) {
    const std::size_t rowStart = y * row_;
    const uint8_t* inkMasks = inkCells_.masks.data() + y * inkCells_.rowBytes;
    MarkCells(y);
    bool blank = data_[rowStart] == 0 && RunFrom(background_, 0) >= cells_;
    Byte(rowStart);
    // The matches of the row's band, if it has any.
    const std::size_t band = y / kBandRows;
    if (band != coveredBand_) CoverBand(band);
    const bool lookUp = bandHasMatches_;
    for (std::size_t c = 0; c < cells_;) {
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
        // Cells up to the next run, each as its literals unless it starts a
        // match of cells parsed before.
        const std::size_t next = NextFrom(starts_, c, cells_);
        const std::size_t first = c;
        Earlier earlier;
        while (c < next && lookUp) {
          // Cells no band match covers are literals whole.
          c = NextFrom(covered_, c, next);
          if (c == next || (earlier = FindEarlier(y, c, inkMasks, kShortestEarlierMatch)).cells > 0) break;
          ++c;
        }
        if (!lookUp) c = next;
        // The literal cells before it that are the same as the cells before
        // those it repeats go into it too.
        for (; earlier.cells > 0 && c > first && earlier.seenCell > 0 &&
               earlier.seenMasks[-1] == inkMasks[c - 1];
             --c, --earlier.seenCell, --earlier.seenMasks) {
          ++earlier.cells;
        }
        Cells(y * inkCells_.rowBytes + first, c - first);
        if (earlier.cells > 0) {
          Match(earlier.cells * kCellBytes, earlier.distance);
          c += earlier.cells;
        }
        continue;
      }
      const std::size_t runs[kMatchKinds] = {RunFrom(background_, c), RunFrom(sameAbove_, c),
                                             RunFrom(sameGlyphAbove_, c)};
      int best = kBackground;
      for (int kind = kLineAbove; kind < kMatchKinds; ++kind) {
        if (runs[kind] > runs[best]) best = kind;
      }
      // A match of earlier cells that goes on further is taken instead,
      // unless the run is background.
      if (lookUp && best != kBackground) {
        const Earlier earlier =
            FindEarlier(y, c, inkMasks, std::max(kShortestEarlierMatch, runs[best] + kLongerEarlierMatch + 1));
        if (earlier.cells > 0) {
          Match(earlier.cells * kCellBytes, earlier.distance);
          c += earlier.cells;
          continue;
        }
      }
      pendingKind_ = best;
      pendingStart_ = rowStart + 1 + c * kCellBytes;
      pendingLength_ = runs[best] * kCellBytes;
      c += runs[best];
    }
    for (std::size_t at = rowStart + 1 + cells_ * kCellBytes; at < rowStart + row_; ++at) {
      blank = blank && data_[at] == 0;
      Byte(at);
    }
    return blank;
  }

  // The rest, and the end of the block; returns the end of the tokens.
  uint32_t* Finish() {
    Flush();
    return tokens_;
  }

 private:
  static constexpr std::size_t kShortestEarlierMatch = 4;  // cells: fewer mostly cost more than their literals
  static constexpr std::size_t kLongerEarlierMatch = 1;    // cells more than a run, to pay for its distance

  const std::vector<uint64_t>& Kind(int kind) const {
    return kind == kBackground ? background_ : kind == kLineAbove ? sameAbove_ : sameGlyphAbove_;
  }

  struct Earlier {
    std::size_t cells = 0;  // 0: none
    std::size_t distance = 0;
    std::size_t seenCell = 0;  // the first cell it repeats, in its row
    const uint8_t* seenMasks = nullptr;  // that cell's mask
  };

  // The cells that the matches of the band's columns cover, and the match
  // that covers each, for the band's rows.
  void CoverBand(std::size_t band) {
    coveredBand_ = band;
    std::fill(covered_.begin(), covered_.end(), 0);
    const std::size_t first = band + 1 < bandStarts_.size() ? bandStarts_[band] : 0;
    const std::size_t end = band + 1 < bandStarts_.size() ? bandStarts_[band + 1] : 0;
    bandHasMatches_ = first < end;
    for (std::size_t index = first; index < end; ++index) {
      const BandMatch& match = bandMatches_[index];
      for (std::size_t c = match.cell; c < match.cell + match.cells; ++c) {
        covered_[c / 64] |= uint64_t{1} << (c % 64);
        coveringMatch_[c] = uint32_t(index);
      }
    }
  }

  // Cell c of row y and the cells after it as a match of earlier cells,
  // where a match of its band's columns covers c and at least atLeast of
  // the row's cells are the same there too.
  Earlier FindEarlier(std::size_t y, std::size_t c, const uint8_t* inkMasks, std::size_t atLeast) {
    if (!(covered_[c / 64] >> (c % 64) & 1)) return {};
    const BandMatch& match = bandMatches_[coveringMatch_[c]];
    const std::size_t seenRow = y - match.rows;
    const std::size_t seenCell = std::size_t(std::ptrdiff_t(c) - match.cellsBack);
    const uint8_t* seenMasks = inkCells_.masks.data() + seenRow * inkCells_.rowBytes + seenCell;
    const std::size_t most = std::min(cells_ - c, cells_ - seenCell);
    // The last cell it must reach first: where a run goes on, it mostly does not.
    if (most < atLeast || seenMasks[atLeast - 1] != inkMasks[c + atLeast - 1]) return {};
    const std::size_t cells = SameBytes(seenMasks, inkMasks + c, most);
    if (cells < atLeast) return {};
    return {cells, std::size_t(std::ptrdiff_t(match.rows * row_) + std::ptrdiff_t(kCellBytes) * match.cellsBack),
            seenCell, seenMasks};
  }

  // Which cells of row y are background, the same as the line above and the
  // same as the glyph row above; which start three of a kind. With one ink a
  // cell's four bytes follow from its mask byte, so the masks are compared,
  // sixteen cells at a time, rather than the bytes.
  void MarkCells(std::size_t y) {
    const std::size_t maskRow = inkCells_.rowBytes;
    const bool above = y >= 1 && row_ <= kWindow;
    const bool glyphAbove = y >= std::size_t(platform::kCellHeight) && distances_[kGlyphRowAbove] <= kWindow;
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
    if (pendingLength_ > 0 && data_[at] == data_[at - distances_[pendingKind_]]) {
      ++pendingLength_;
      return;
    }
    Flush();
    Literal(data_[at]);
  }

  // Count cells as their literals, from masks[at] on.
  void Cells(std::size_t at, std::size_t count) {
    const uint8_t* masks = inkCells_.masks.data() + at;
    for (std::size_t i = 0; i < count; ++i) ++counts_.cells[i % 4][masks[i]];
    for (; count > 0; count -= std::min(count, kMostCellsAToken), at += kMostCellsAToken) {
      *tokens_++ = kCellsToken | uint32_t(std::min(count, kMostCellsAToken)) << 24 | uint32_t(at);
    }
  }

  void Literal(uint8_t byte) {
    ++counts_.literals[byte];
    *tokens_++ = byte;
  }

  // A match in pieces of at most the longest match and none shorter than
  // the shortest; of a kind, its distance the kind's.
  void Match(std::size_t length, std::size_t distance, int kind = kMatchKinds) {
    const int distanceSymbol = kind < kMatchKinds ? kindSymbols_[kind] : DistanceSymbol(distance);
    const auto piece = [&](std::size_t bytes) {
      ++counts_.literals[kFirstLength + LengthSymbol(bytes)];
      ++counts_.distances[distanceSymbol];
      *tokens_++ = kind < kMatchKinds ? KindMatchToken(bytes, kind) : MatchToken(bytes, distance);
    };
    for (; length > kLongestMatch; length -= kLongestMatch) {
      if (length - kLongestMatch < kShortestMatch) {
        piece(length - kShortestMatch);
        length = kShortestMatch;
        break;
      }
      piece(kLongestMatch);
    }
    piece(length);
  }

  // The held match. Background repeats the byte before it, so its first
  // byte is a literal unless that byte is background too.
  void Flush() {
    std::size_t length = pendingLength_;
    if (length == 0) return;
    pendingLength_ = 0;
    if (pendingKind_ == kBackground && data_[pendingStart_ - 1] != 0) {
      Literal(0);
      --length;
    }
    Match(length, kindDistances_[pendingKind_], pendingKind_);
  }

  const uint8_t* data_;
  const std::size_t row_;
  const std::size_t cells_;
  const std::array<std::size_t, kMatchKinds> distances_;
  const std::array<std::size_t, kMatchKinds> kindDistances_;
  const std::array<int, kMatchKinds> kindSymbols_;
  const InkCells& inkCells_;
  uint32_t* tokens_;
  SymbolCounts& counts_;
  std::vector<uint64_t>& background_;
  std::vector<uint64_t>& sameAbove_;
  std::vector<uint64_t>& sameGlyphAbove_;
  std::vector<uint64_t>& starts_;
  const std::vector<BandMatch>& bandMatches_;
  const std::vector<std::size_t>& bandStarts_;
  std::vector<uint64_t>& covered_;
  std::vector<uint32_t>& coveringMatch_;
  std::size_t coveredBand_ = SIZE_MAX;
  bool bandHasMatches_ = false;
  int pendingKind_ = kBackground;  // the held match
  std::size_t pendingStart_ = 0;
  std::size_t pendingLength_ = 0;
};

PageDeflater::PageDeflater() : counts_(std::make_unique<SymbolCounts>()), earlier_(std::size_t{1} << kEarlierBits) {}

void PageDeflater::MatchBands(std::size_t rowBytes, std::size_t height, const InkCells& cells) {
  bandMatches_.clear();
  bandStarts_.clear();
  const std::size_t columns = (rowBytes - 1) / kCellBytes;
  const std::size_t bands = height / kBandRows;
  const std::size_t bandBytes = rowBytes * kBandRows;
  if (bandBytes > kWindow || columns == 0 || columns >= (1 << 16) || bands >= (1 << 15)) return;
  // Each column of a band as one word: its masks shifted in a line at a
  // time, sixteen columns at once where the processor can.
  signatures_.resize(bands * columns + 1);
  for (std::size_t band = 0; band < bands; ++band) {
    uint32_t* signature = signatures_.data() + band * columns;
    const uint8_t* masks = cells.masks.data() + band * kBandRows * cells.rowBytes;
    std::size_t c = 0;
#ifdef __SSE2__
    for (; c + 16 <= columns; c += 16) {
      const __m128i zero = _mm_setzero_si128();
      __m128i words[4] = {zero, zero, zero, zero};
      for (std::size_t line = 1; line + 1 < kBandRows; ++line) {
        const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + line * cells.rowBytes + c));
        const __m128i low = _mm_unpacklo_epi8(mask, zero);
        const __m128i high = _mm_unpackhi_epi8(mask, zero);
        const __m128i lines[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                                  _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
        for (int i = 0; i < 4; ++i) {
          words[i] = _mm_xor_si128(_mm_or_si128(_mm_slli_epi32(words[i], 5), _mm_srli_epi32(words[i], 27)), lines[i]);
        }
      }
      for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(signature + c + 4 * i), words[i]);
    }
#endif
    for (; c < columns; ++c) {
      uint32_t word = 0;
      for (std::size_t line = 1; line + 1 < kBandRows; ++line) word = std::rotl(word, 5) ^ masks[line * cells.rowBytes + c];
      signature[c] = word;
    }
  }
  if (chain_.size() < bands * columns) chain_.resize(bands * columns);
  // Two blank columns end a match: what follows is background, sent as a
  // run for less. For each column, the first from it on in its band where
  // two blank ones start (columns: none); and, where a match as long as
  // the shortest can start on it, its slot in earlier_ by the signatures of
  // the columns that match would take (kNoSlot otherwise).
  if (blankPairs_.size() < bands * columns) blankPairs_.resize(bands * columns);
  if (slots_.size() < bands * columns) slots_.resize(bands * columns);
  for (std::size_t band = 0; band < bands; ++band) {
    const uint32_t* signature = signatures_.data() + band * columns;
    uint32_t* blankPair = blankPairs_.data() + band * columns;
    uint16_t* slot = slots_.data() + band * columns;
    blankPair[columns - 1] = uint32_t(columns);
    for (std::size_t c = columns - 1; c-- > 0;) {
      blankPair[c] = signature[c] == 0 && signature[c + 1] == 0 ? uint32_t(c) : blankPair[c + 1];
    }
    std::size_t c = 0;
    for (; c + kShortestBandMatch <= columns; ++c) {
      uint64_t key = 0;
      for (std::size_t k = 0; k < kShortestBandMatch; ++k) key = std::rotl(key, 13) ^ signature[c + k];
      const bool starts = signature[c] != 0 && blankPair[c] >= c + kShortestBandMatch;
      slot[c] = starts ? uint16_t((key * 0x9E3779B97F4A7C15) >> (64 - kEarlierBits)) : kNoSlot;
    }
    for (; c < columns; ++c) slot[c] = kNoSlot;
  }
  // Greedy over the columns, band after band: the longest run of columns
  // the same as earlier ones among the last few that start with the same
  // shortest match, within the window.
  constexpr int kTries = 4;
  const auto slotOf = [&](std::size_t band, std::size_t c) { return slots_[band * columns + c]; };
  // A column that starts no match is not kept either.
  const auto keep = [&](std::size_t band, std::size_t c) {
    if (slotOf(band, c) == kNoSlot) return;
    uint32_t& slot = earlier_[slotOf(band, c)];
    chain_[band * columns + c] = slot;
    slot = uint32_t(band << 16 | c) + 1;
  };
  std::fill(earlier_.begin(), earlier_.end(), 0);
  // The longest match of the columns from c on.
  const auto longest = [&](std::size_t band, std::size_t c) {
    BandMatch best;
    const uint32_t* signature = signatures_.data() + band * columns;
    if (c >= columns || slotOf(band, c) == kNoSlot) return best;
    const std::size_t blankPair = blankPairs_[band * columns + c];
    uint32_t seen = earlier_[slotOf(band, c)];
    for (int tries = 0; tries < kTries && seen != 0; ++tries) {
      const std::size_t seenBand = (seen - 1) >> 16;
      const std::size_t seenCell = (seen - 1) & 0xFFFF;
      const std::size_t distance = (band - seenBand) * bandBytes + kCellBytes * c - kCellBytes * seenCell;
      if (distance > kWindow) break;
      seen = chain_[seenBand * columns + seenCell];
      const uint32_t* seenSignature = signatures_.data() + seenBand * columns + seenCell;
      std::size_t most = std::min(columns - c, columns - seenCell);
      // A blank pair ends it, unless the pair's second column is past the
      // columns compared.
      if (blankPair + 1 < c + most) most = blankPair - c;
      // Only a candidate the same one column past the best can be longer.
      if (most <= best.cells || seenSignature[best.cells] != signature[c + best.cells]) continue;
      const std::size_t same = SameBytes(reinterpret_cast<const uint8_t*>(seenSignature),
                                         reinterpret_cast<const uint8_t*>(signature + c), most * 4) / 4;
      if (same > best.cells) {
        best = {uint32_t(c), uint32_t(same), uint32_t((band - seenBand) * kBandRows), int32_t(c) - int32_t(seenCell)};
      }
    }
    return best;
  };
  for (std::size_t band = 0; band < bands; ++band) {
    bandStarts_.push_back(bandMatches_.size());
    BandMatch ahead;  // the match from c found while looking ahead, if still good
    bool haveAhead = false;
    for (std::size_t c = 0; c < columns;) {
      const BandMatch best = haveAhead ? ahead : longest(band, c);
      haveAhead = false;
      // A match is put off by a column where the next one goes on further.
      if (best.cells >= kShortestBandMatch) {
        const BandMatch next = longest(band, c + 1);
        if (next.cells <= best.cells + 1) {
          bandMatches_.push_back(best);
          for (std::size_t k = 0; k < best.cells; ++k) keep(band, c + k);
          c += best.cells;
          continue;
        }
        // Column c kept into the slot of c + 1 would have been one more
        // candidate for it.
        ahead = next;
        haveAhead = c + 1 >= columns || slotOf(band, c) == kNoSlot || slotOf(band, c) != slotOf(band, c + 1);
      }
      keep(band, c);
      ++c;
    }
  }
  bandStarts_.push_back(bandMatches_.size());
}

PageDeflater::~PageDeflater() = default;

bool PageDeflater::Deflate(std::span<const uint8_t> scanlines, int rowBytes, int height, const InkCells& cells,
                           std::vector<uint8_t>& out) {
  if (rowBytes < 1 || height < 1 || !cells.oneInk || cells.ink >= 16 || cells.masks.size() > kMostMasks) return false;
  const std::size_t row = std::size_t(rowBytes);
  const std::size_t size = row * std::size_t(height);
  if (scanlines.size() < size) return false;
  // The ink in both halves of a byte; 1 where there is none, so that the
  // cells' bytes are still background and one ink.
  const uint8_t ink = uint8_t((cells.ink == 0 ? 1 : cells.ink) * 0x11);

  // At most a token a byte, and the pieces of a long match.
  if (tokens_.size() < size + size / kLongestMatch + 8) tokens_.resize(size + size / kLongestMatch + 8);
  MatchBands(row, std::size_t(height), cells);
  RowParser parser(*this, scanlines.data(), row, cells);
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
    if (!parser.Row(y)) {
      ++inkRows;
      continue;
    }
    sumInkRows(y);
    blankBytes += row;
  }
  sumInkRows(std::size_t(height));
  adler = AdlerOfZeros(adler, blankBytes);
  const uint32_t* const tokensEnd = parser.Finish();

  const Codes codes(ink, KindDistances(row), *counts_);
  // Room for the stream whole: its two bytes, its bits, the check value and
  // the bit writer's last word. The stream is written into a buffer kept
  // from picture to picture, which is not cleared, and only its bytes are
  // copied to out.
  const std::size_t room = 2 + codes.Bits(*counts_) / 8 + 1 + 4 + 16;
  if (stream_.size() < room) stream_.resize(room);
  stream_[0] = 0x78;  // deflate, a 32 KB window
  stream_[1] = 0x01;  // the fastest level; with the byte before, a multiple of 31
  CodeWriter bits(stream_.data() + 2);
  for (const Code& code : codes.header) bits.Put(code);
  for (const uint32_t* token = tokens_.data(); token != tokensEnd; ++token) {
    const uint32_t value = *token;
    if (value < kCellsToken) {
      bits.Put(codes.literals[value]);
    } else if (value < kMatchToken) {
      // The cells' codes gathered into puts of 56 bits at most.
      const uint8_t* masks = cells.masks.data() + (value & (kMostMasks - 1));
      const std::size_t count = (value >> 24) & kMostCellsAToken;
      uint64_t gathered = 0;
      int length = 0;
      for (std::size_t i = 0; i < count; ++i) {
        const Code& cell = codes.cells[masks[i]];
        if (length + cell.length > 56 || cell.length == 0) {
          bits.Put(gathered, length);
          gathered = 0;
          length = 0;
        }
        if (cell.length == 0) {
          const uint32_t bytes = CellOfMask(masks[i], ink);
          for (std::size_t byte = 0; byte < kCellBytes; ++byte) bits.Put(codes.literals[uint8_t(bytes >> (8 * byte))]);
          continue;
        }
        gathered |= uint64_t(cell.bits) << length;
        length += cell.length;
      }
      bits.Put(gathered, length);
    } else if (value < kKindMatchToken) {
      codes.PutMatch(bits, ((value >> 15) & 0xFF) + kShortestMatch, (value & 0x7FFF) + 1);
    } else {
      const Code& length = codes.lengths[(value & 0xFF) + kShortestMatch];
      const Code& distance = codes.kinds[(value >> 8) & 3];
      bits.Put(length.bits | uint64_t(distance.bits) << length.length, length.length + distance.length);
    }
  }
  bits.Put(codes.literals[kEndOfBlock]);
  uint8_t* end = bits.Finish();
  for (const int shift : {24, 16, 8, 0}) *end++ = static_cast<uint8_t>(adler >> shift);
  out.insert(out.end(), stream_.data(), end);
  return true;
}

}  // namespace encoders
