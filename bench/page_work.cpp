// The viewer's drawing path beside the work a page needs and nothing more.
// For each FILE, its first page as the viewer lays it out is drawn over and
// over, by turns, by kernels of the page's work alone and by the viewer
// itself through the in-memory display (page loop, file, key tests,
// PlotWavyChar and the video services), at the instant pace and with its
// services counted at the period pace. Every kernel clears the picture, then
// for each character stores the glyph's 14 lines into the scratch cell,
// reads and erases the 9 x 15 pixels of the capture and writes each lit
// pixel once at its place, the character done before the next one starts
// (the viewer's key test between them may show the picture); all must make
// the viewer's picture byte for byte. The kernels, fastest first where the
// processor has AVX-512's masked byte stores:
//   masked: each line of the capture read with one load and erased with one
//     store masked to its 9 pixels, each of the 17 lines of the place
//     written with one store masked to its lit pixels;
//   line by line: the same with each line of the capture read and erased
//     as a word and a byte;
//   line, pixel by pixel: each of the 135 pixels of the capture read and
//     erased on its own;
//   column: a column's 15 lines at constant offsets and a loop over its lit
//     pixels, its nine columns in a loop or unrolled.
// The yardstick is the fastest kernel of the run; the column kernel (the
// faster of its two forms) is kept beside it, the yardstick of the rounds
// before. Prints microseconds a page (medians of ROUNDS rounds) and the
// ratios to both.
//   page_work [--store-bypass] [ROUNDS] FILE...
// The processor's speculative store bypass is switched off for the run
// unless --store-bypass is given: with it on, the same code on this machine
// runs in one of two or more states from run to run, up to 3.5 times apart,
// as its loads are predicted to pass the stores before them or not, which
// drowns any difference in the work.

#include <immintrin.h>
#include <sys/prctl.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emulated/machine.h"
#include "platform/font.h"
#include "platform/memory/key_script.h"
#include "platform/memory/scripted_host.h"
#include "platform/pc_keys.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "platform/text_file.h"
#include "viewer/wello.h"

namespace {

using platform::kCellHeight;
using platform::kCellWidth;
constexpr int kWidth = platform::kScreenWidth;
constexpr int kHeight = platform::kScreenHeight;
constexpr int kColumns = 80;
constexpr int kRows = 23;
constexpr int kCaptureColumns = kCellWidth + 1;
constexpr int kCaptureLines = kCellHeight + 1;
constexpr uint8_t kInk = 10;
constexpr int kPagesPerRound = 400;

using Picture = std::array<uint8_t, kWidth * kHeight>;

struct PlacedCharacter {
  int col;
  int row;
  uint8_t ch;
};

struct Page {
  std::string bytes;                    // what the viewer reads for the page
  std::vector<PlacedCharacter> drawn;   // every character it plots, in order
  bool endedByFile = false;             // the file ended before row 23 did
};

// The first page of text as the page loop lays it out: a row ends after
// column 80 or at a carriage return, the page after row 23 or at the end.
Page FirstPage(const std::string& text) {
  Page page;
  std::size_t next = 0;
  int row = 0;
  while (row < kRows && next < text.size()) {
    ++row;
    for (int col = 1; col <= kColumns && next < text.size(); ++col) {
      const auto ch = static_cast<uint8_t>(text[next++]);
      if (ch != ' ') page.drawn.push_back({col, row, ch});
      if (ch == '\r') break;
    }
  }
  page.bytes = text.substr(0, next);
  page.endedByFile = next == text.size() && row < kRows;
  return page;
}

// ---- The column kernel: the page's work a column at a time -------------

// For each glyph line byte, its eight pixels in the text colour, in memory
// order.
std::array<uint64_t, 256> MakeInkLines() {
  std::array<uint64_t, 256> lines{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int x = 0; x < kCellWidth; ++x) {
      if (bits & (0x80 >> x)) lines[bits] |= uint64_t{platform::kNormalAttribute} << (8 * x);
    }
  }
  return lines;
}
const std::array<uint64_t, 256> kInkLines = MakeInkLines();

std::array<int, kCaptureColumns> MakeShifts() {
  std::array<int, kCaptureColumns> shifts{};
  for (int x = 0; x < kCaptureColumns; ++x) shifts[x] = static_cast<int>(std::lround(std::sin(x)));
  return shifts;
}
const std::array<int, kCaptureColumns> kShifts = MakeShifts();

bool DrawsGlyph(uint8_t ch) {
  return ch != platform::kBell && ch != platform::kBackspace && ch != platform::kLineFeed &&
         ch != platform::kCarriageReturn;
}

// One column of the capture, its 15 lines at constant offsets, and its lit
// pixels plotted; what falls beyond the picture's right or lower edge is
// not kept.
[[gnu::always_inline]] inline void CaptureAndPlot(uint8_t* pixels, int x, int left, int top) {
  uint32_t lines = 0;
#pragma GCC unroll 15
  for (int y = 0; y < kCaptureLines; ++y) {
    lines |= uint32_t{pixels[y * kWidth + x] != 0} << y;
    pixels[y * kWidth + x] = 0;
  }
  const int columnTop = top + kShifts[x];
  const uint32_t kept = left + x >= kWidth ? 0 : (uint32_t{1} << std::clamp(kHeight - columnTop, 0, 31)) - 1;
  uint8_t* const column = pixels + columnTop * kWidth + left + x;
  for (lines &= kept; lines != 0; lines &= lines - 1) column[std::countr_zero(lines) * kWidth] = kInk;
}

// The glyph's 14 lines stored into the scratch cell, as the screen output
// draws a character there.
[[gnu::always_inline]] inline void DrawScratchGlyph(uint8_t* pixels, uint8_t ch) {
  if (!DrawsGlyph(ch)) return;
  const platform::FontGlyph& glyph = platform::kPcFont[ch];
#pragma GCC unroll 14
  for (int y = 0; y < kCellHeight; ++y) std::memcpy(pixels + y * kWidth, &kInkLines[glyph[y]], 8);
}

// The page's work, its nine columns in a loop or unrolled: which of the two
// is faster depends on how the processor predicts their loads (unrolled, up
// to twice as slow with speculative store bypass on; a few per cent faster
// with it off), and the faster one is the kernel.
template <bool kUnrolledColumns>
[[gnu::noinline]] void DrawPageWork(Picture& picture, const std::vector<PlacedCharacter>& drawn) {
  uint8_t* const pixels = picture.data();
  std::memset(pixels, 0, picture.size());
  for (const PlacedCharacter& c : drawn) {
    DrawScratchGlyph(pixels, c.ch);
    const int left = (c.col + 1) * kCellWidth;
    const int top = (c.row + 1) * kCellHeight;
    if constexpr (kUnrolledColumns) {
#pragma GCC unroll 9
      for (int x = 0; x < kCaptureColumns; ++x) CaptureAndPlot(pixels, x, left, top);
    } else {
#pragma GCC unroll 1
      for (int x = 0; x < kCaptureColumns; ++x) CaptureAndPlot(pixels, x, left, top);
    }
  }
}

// ---- The line and masked kernels: the same page a line at a time -------

// The capture columns whose shift is s (-1, 0 or +1).
uint32_t ColumnsShifted(int s) {
  uint32_t columns = 0;
  for (int x = 0; x < kCaptureColumns; ++x) columns |= uint32_t{kShifts[x] == s} << x;
  return columns;
}
const uint32_t kShiftedUp = ColumnsShifted(-1);
const uint32_t kLevel = ColumnsShifted(0);
const uint32_t kShiftedDown = ColumnsShifted(1);

// Bit x set for each of the eight pixels of a line that is not background:
// the high bit of every byte that is not zero, gathered into the low byte.
inline uint32_t LitPixels(uint64_t line) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  const uint64_t high = (((line & kLow7) + kLow7) | line) & ~kLow7;
  return static_cast<uint32_t>((high * 0x0002040810204081) >> 56);
}

// How the line kernel reads and erases the capture: each of its 135 pixels
// read and erased on its own, as the rules make them (every erase a byte
// store; the compiler may gather some of the reads of a line into one
// load); or each of its 15 lines read and erased with one word and one
// byte.
enum class Capture { kPixelByPixel, kLineByLine };

// Each line of the character's place written with one store that sets
// only its lit pixels (AVX-512's byte-masked store): line top + r holds
// capture line r (lit[r + 2]) of the level columns, r - 1 of those shifted
// down and r + 1 of those shifted up; none below the picture.
[[gnu::always_inline, gnu::target("avx512bw,avx512vl")]] inline void WritePlace(
    uint8_t* pixels, const PlacedCharacter& c, const std::array<uint32_t, kCaptureLines + 4>& lit, __m128i ink) {
  const int left = (c.col + 1) * kCellWidth;
  if (left >= kWidth) return;  // columns 79 and 80 lie beyond the right edge
  const uint32_t keptColumns = (uint32_t{1} << std::min(kCaptureColumns, kWidth - left)) - 1;
  const int top = (c.row + 1) * kCellHeight;
  const int lines = std::min(kCaptureLines + 2, kHeight - top + 1);
  for (int r = -1; r + 1 < lines; ++r) {
    const uint32_t row =
        ((lit[r + 2] & kLevel) | (lit[r + 1] & kShiftedDown) | (lit[r + 3] & kShiftedUp)) & keptColumns;
    _mm_mask_storeu_epi8(pixels + std::size_t(top + r) * kWidth + left, static_cast<__mmask16>(row), ink);
  }
}

// The page's work line by line: the glyph's 14 lines stored into the
// scratch cell, the whole capture read into a mask of lit pixels a line and
// then erased, and each line of the character's place written with one
// store that sets only its lit pixels (AVX-512's byte-masked store). The
// places of those stores do not depend on the pixels read, so no read of
// the next character waits for them to be known.
template <Capture kCapture>
[[gnu::noinline, gnu::target("avx512bw,avx512vl")]] void DrawPageLines(Picture& picture,
                                                                        const std::vector<PlacedCharacter>& drawn) {
  uint8_t* const pixels = picture.data();
  std::memset(pixels, 0, picture.size());
  const __m128i ink = _mm_set1_epi8(static_cast<char>(kInk));
  for (const PlacedCharacter& c : drawn) {
    DrawScratchGlyph(pixels, c.ch);
    // lit[y + 2] for capture line y; the two before it and the two after
    // stay clear, for the lines that the shifts reach beyond the capture.
    std::array<uint32_t, kCaptureLines + 4> lit{};
#pragma GCC unroll 15
    for (int y = 0; y < kCaptureLines; ++y) {
      const uint8_t* const line = pixels + y * kWidth;
      if constexpr (kCapture == Capture::kLineByLine) {
        uint64_t eight;
        std::memcpy(&eight, line, 8);
        lit[y + 2] = LitPixels(eight) | uint32_t{line[8] != 0} << 8;
      } else {
#pragma GCC unroll 9
        for (int x = 0; x < kCaptureColumns; ++x) lit[y + 2] |= uint32_t{line[x] != 0} << x;
      }
    }
#pragma GCC unroll 15
    for (int y = 0; y < kCaptureLines; ++y) {
      uint8_t* const line = pixels + y * kWidth;
      if constexpr (kCapture == Capture::kLineByLine) {
        const uint64_t zero = 0;
        std::memcpy(line, &zero, 8);
        line[8] = 0;
      } else {
        // volatile, so that the compiler keeps every pixel's store.
#pragma GCC unroll 9
        for (int x = 0; x < kCaptureColumns; ++x) static_cast<volatile uint8_t*>(line)[x] = 0;
      }
    }
    WritePlace(pixels, c, lit, ink);
  }
}

// The page's work in the fewest stores: per character the glyph's 14 lines
// stored into the scratch cell, each of the capture's 15 lines read with
// one load and erased with one store masked to its 9 pixels, and each of
// the 17 lines of the character's place written with one store masked to
// its lit pixels.
[[gnu::noinline, gnu::target("avx512bw,avx512vl")]] void DrawPageMasked(Picture& picture,
                                                                         const std::vector<PlacedCharacter>& drawn) {
  uint8_t* const pixels = picture.data();
  std::memset(pixels, 0, picture.size());
  const __m128i ink = _mm_set1_epi8(static_cast<char>(kInk));
  const __m128i none = _mm_setzero_si128();
  constexpr __mmask16 kCaptured = (1 << kCaptureColumns) - 1;
  for (const PlacedCharacter& c : drawn) {
    DrawScratchGlyph(pixels, c.ch);
    std::array<uint32_t, kCaptureLines + 4> lit{};
#pragma GCC unroll 15
    for (int y = 0; y < kCaptureLines; ++y) {
      uint8_t* const line = pixels + y * kWidth;
      const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
      lit[y + 2] = _mm_test_epi8_mask(sixteen, sixteen) & kCaptured;
      _mm_mask_storeu_epi8(line, kCaptured, none);
    }
    WritePlace(pixels, c, lit, ink);
  }
}

bool HasMaskedStores() { return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"); }

// ---- The viewer -------------------------------------------------------

// The page's bytes given again and again, in the viewer's 128-byte refills.
class RepeatedPage final : public platform::ByteSource {
 public:
  RepeatedPage(const std::string& page, int copies) : page_(page), left_(page.size() * copies) {}
  Result Read(std::span<uint8_t> into) override {
    std::size_t count = 0;
    while (count < into.size() && left_ > 0) {
      const std::size_t piece = std::min({into.size() - count, page_.size() - at_, left_});
      std::memcpy(into.data() + count, page_.data() + at_, piece);
      count += piece;
      left_ -= piece;
      at_ = (at_ + piece) % page_.size();
    }
    return {count, 0};
  }

 private:
  const std::string& page_;
  std::size_t left_;
  std::size_t at_ = 0;
};

// Runs the viewer over copies of the page; a page the file ended is ended by
// a key typed after its last character. Returns the pages shown; the first
// one's picture goes to first.
int DrawWithViewer(const Page& page, int copies, const platform::Pace& pace, Picture* first) {
  platform::KeyScript script;
  if (page.endedByFile) {
    for (int copy = 1; copy < copies; ++copy) {
      script.timed.push_back({{platform::pc_keys::kSpace}, uint64_t(copy) * page.bytes.size()});
    }
  }
  platform::ScriptedHost host(std::move(script));
  auto machine = std::make_unique<platform::Machine>();
  machine->host = &host;
  machine->commandTail = "PAGE.TXT";
  machine->pace = pace;
  machine->openFile = [&](const std::string&, int&) -> std::unique_ptr<platform::ByteSource> {
    return std::make_unique<RepeatedPage>(page.bytes, copies);
  };
  int pages = 0;
  host.onKeyRead = [&](const platform::Machine& state) {
    if (pages++ == 0 && first) std::copy(state.pixels.begin(), state.pixels.end(), first->begin());
  };
  platform::RunProgram(*machine, WelloProgram);
  return pages;
}

// ---- Figures ----------------------------------------------------------

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

template <typename Draw>
double MicrosecondsAPage(Draw draw) {
  const auto start = std::chrono::steady_clock::now();
  draw();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kPagesPerRound;
}

bool Measure(const char* name, const std::string& text, int rounds) {
  const Page page = FirstPage(text);
  if (page.bytes.empty()) {
    std::printf("%s: no page to draw\n", name);
    return false;
  }
  auto viewerPicture = std::make_unique<Picture>();
  if (DrawWithViewer(page, kPagesPerRound, platform::kInstantPace, viewerPicture.get()) != kPagesPerRound) {
    std::printf("%s: the viewer did not show every page\n", name);
    return false;
  }
  // Each kernel, its picture checked against the viewer's, and its times.
  struct Kernel {
    const char* name;
    void (*draw)(Picture&, const std::vector<PlacedCharacter>&);
    std::unique_ptr<Picture> picture = std::make_unique<Picture>();
    std::vector<double> times = {};
  };
  std::vector<Kernel> kernels;
  if (HasMaskedStores()) {
    kernels.push_back({"masked kernel:", DrawPageMasked});
    kernels.push_back({"line kernel, line by line:", DrawPageLines<Capture::kLineByLine>});
    kernels.push_back({"line kernel, pixel by pixel:", DrawPageLines<Capture::kPixelByPixel>});
  }
  kernels.push_back({"column kernel, in a loop:", DrawPageWork<false>});
  kernels.push_back({"column kernel, unrolled:", DrawPageWork<true>});
  for (Kernel& kernel : kernels) {
    kernel.draw(*kernel.picture, page.drawn);
    if (*kernel.picture != *viewerPicture) {
      std::printf("%s: the viewer's picture is not the %s's\n", name, kernel.name);
      return false;
    }
  }
  std::vector<double> instant, counted;
  for (int round = 0; round < rounds; ++round) {
    for (Kernel& kernel : kernels) {
      kernel.times.push_back(MicrosecondsAPage([&] {
        for (int copy = 0; copy < kPagesPerRound; ++copy) kernel.draw(*kernel.picture, page.drawn);
      }));
    }
    instant.push_back(MicrosecondsAPage([&] { DrawWithViewer(page, kPagesPerRound, platform::kInstantPace, nullptr); }));
    counted.push_back(MicrosecondsAPage([&] { DrawWithViewer(page, kPagesPerRound, platform::kPeriodPace, nullptr); }));
  }
  // The yardstick: the fastest kernel of this run; beside it the column
  // kernel (the faster of its two forms), the yardstick of the rounds
  // before.
  std::vector<double> medians;
  for (const Kernel& kernel : kernels) medians.push_back(Median(kernel.times));
  const double fastest = *std::min_element(medians.begin(), medians.end());
  const double columns = std::min(medians[medians.size() - 2], medians[medians.size() - 1]);
  std::printf("%s: %zu characters plotted, the same picture\n", name, page.drawn.size());
  const auto show = [&](const char* what, double time) {
    std::printf("  %-29s %7.1f us a page  %.2fx the fastest kernel  %.2fx the column kernel\n", what, time,
                time / fastest, time / columns);
  };
  if (!HasMaskedStores()) std::printf("  (no masked or line kernel: the processor has no AVX-512 masked byte stores)\n");
  for (std::size_t k = 0; k < kernels.size(); ++k) show(kernels[k].name, medians[k]);
  show("viewer, instant pace:", Median(instant));
  show("viewer, services counted:", Median(counted));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  bool storeBypass = false;
  if (first < argc && std::string_view(argv[first]) == "--store-bypass") {
    storeBypass = true;
    ++first;
  }
  int rounds = 9;
  if (first < argc && std::strspn(argv[first], "0123456789") == std::strlen(argv[first])) {
    rounds = std::max(1, std::atoi(argv[first]));
    ++first;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: page_work [--store-bypass] [ROUNDS] FILE...\n");
    return 2;
  }
  if (!storeBypass && ::prctl(PR_SET_SPECULATION_CTRL, PR_SPEC_STORE_BYPASS, PR_SPEC_DISABLE, 0, 0) != 0) {
    std::printf("(speculative store bypass could not be switched off: the figures may flip between runs)\n");
  }
  bool same = true;
  for (int arg = first; arg < argc; ++arg) {
    std::ifstream in(argv[arg], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "page_work: cannot open %s\n", argv[arg]);
      return 2;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    same = Measure(argv[arg], text, rounds) && same;
  }
  std::printf("(%d pages a round, medians of %d rounds taken by turns; speculative store bypass %s)\n",
              kPagesPerRound, rounds, storeBypass ? "as the processor has it" : "off");
  return same ? 0 : 1;
}
