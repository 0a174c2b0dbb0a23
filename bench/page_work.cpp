// The viewer's drawing path beside the work a page needs and nothing more.
// For each FILE, its first page as the viewer lays it out is drawn over and
// over, by turns: by the plainest kernel of the page's work (the picture
// cleared, then for each character the glyph's 14 lines into the scratch
// cell, the 135 reads and erasing writes of the capture, a column's 15 lines
// at constant offsets, and one write per lit pixel; the faster of two forms
// of it) and by the viewer itself
// through the in-memory display (page loop, file, key tests, PlotWavyChar
// and the video services), at the instant pace and with its services
// counted at the period pace. Both must make the byte-identical picture.
// Prints microseconds a page (medians of ROUNDS rounds) and the ratios.
//   page_work [--store-bypass] [ROUNDS] FILE...
// The processor's speculative store bypass is switched off for the run
// unless --store-bypass is given: with it on, the same code on this machine
// runs in one of two or more states from run to run, up to 3.5 times apart,
// as its loads are predicted to pass the stores before them or not, which
// drowns any difference in the work.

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

#include "platform/font.h"
#include "platform/machine.h"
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

// ---- The kernel: the page's work itself -------------------------------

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

// The page's work, its nine columns in a loop or unrolled: which of the two
// is faster depends on how the processor predicts their loads (unrolled, up
// to twice as slow with speculative store bypass on; a few per cent faster
// with it off), and the faster one is the kernel.
template <bool kUnrolledColumns>
[[gnu::noinline]] void DrawPageWork(Picture& picture, const std::vector<PlacedCharacter>& drawn) {
  uint8_t* const pixels = picture.data();
  std::memset(pixels, 0, picture.size());
  for (const PlacedCharacter& c : drawn) {
    if (DrawsGlyph(c.ch)) {
      const platform::FontGlyph& glyph = platform::kPcFont[c.ch];
#pragma GCC unroll 14
      for (int y = 0; y < kCellHeight; ++y) std::memcpy(pixels + y * kWidth, &kInkLines[glyph[y]], 8);
    }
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

// ---- The row kernel: the page's work with the fewest instructions -------

// For each capture column, where its pixel lands relative to the
// character's cell: x to the right and the column's shift in lines.
std::array<int, kCaptureColumns> MakeColumnOffsets() {
  std::array<int, kCaptureColumns> offsets{};
  for (int x = 0; x < kCaptureColumns; ++x) offsets[x] = kShifts[x] * kWidth + x;
  return offsets;
}
const std::array<int, kCaptureColumns> kColumnOffsets = MakeColumnOffsets();

// The capture columns whose shift is at most s, for s = -1, 0, +1.
constexpr uint32_t ColumnsShiftedAtMost(const std::array<int, kCaptureColumns>& shifts, int s) {
  uint32_t columns = 0;
  for (int x = 0; x < kCaptureColumns; ++x) columns |= uint32_t{shifts[x] <= s} << x;
  return columns;
}

// Bit x set for each of the eight pixels of a line that is not background:
// the high bit of every byte that is not zero, gathered into the low byte.
inline uint32_t LitPixels(uint64_t line) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  const uint64_t high = (((line & kLow7) + kLow7) | line) & ~kLow7;
  return static_cast<uint32_t>((high * 0x0002040810204081) >> 56);
}

// The same work row by row: the glyph's 14 lines stored into the scratch
// cell, the capture's 15 lines read back, each as one word and a byte, then
// erased the same way, and each lit pixel written with one store at its
// line's place plus its column's offset. Every pixel the rules
// read, erase or light is read, erased or lit; only the width of the loads
// and stores of the scratch cell is the kernel's own.
[[gnu::noinline]] void DrawPageRows(Picture& picture, const std::vector<PlacedCharacter>& drawn) {
  uint8_t* const pixels = picture.data();
  std::memset(pixels, 0, picture.size());
  uint32_t atMost[3];
  for (int s = -1; s <= 1; ++s) atMost[s + 1] = ColumnsShiftedAtMost(kShifts, s);
  for (const PlacedCharacter& c : drawn) {
    if (DrawsGlyph(c.ch)) {
      const platform::FontGlyph& glyph = platform::kPcFont[c.ch];
#pragma GCC unroll 14
      for (int y = 0; y < kCellHeight; ++y) std::memcpy(pixels + y * kWidth, &kInkLines[glyph[y]], 8);
    }
    const int left = (c.col + 1) * kCellWidth;
    const int top = (c.row + 1) * kCellHeight;
    // The columns kept: none past the picture's right edge.
    const uint32_t keptColumns = left >= kWidth ? 0 : (uint32_t{1} << std::min(kCaptureColumns, kWidth - left)) - 1;
    const std::size_t cell = std::size_t(top) * kWidth + left;
    // The whole capture is read before anything is stored, so that no read
    // waits on a store whose place depends on what was read.
    std::array<uint32_t, kCaptureLines> lit;
#pragma GCC unroll 15
    for (int y = 0; y < kCaptureLines; ++y) {
      const uint8_t* const line = pixels + y * kWidth;
      uint64_t eight;
      std::memcpy(&eight, line, 8);
      lit[y] = LitPixels(eight) | uint32_t{line[8] != 0} << 8;
    }
#pragma GCC unroll 15
    for (int y = 0; y < kCaptureLines; ++y) {
      const uint64_t zero = 0;
      std::memcpy(pixels + y * kWidth, &zero, 8);
      pixels[y * kWidth + 8] = 0;
    }
#pragma GCC unroll 15
    for (int y = 0; y < kCaptureLines; ++y) {
      // A column lands on line top + y + shift, kept while above the
      // picture's lower edge.
      const int room = kHeight - 1 - top - y;
      uint32_t kept = lit[y] & keptColumns & (room >= 1 ? ~0u : room >= -1 ? atMost[room + 1] : 0);
      const std::size_t at = cell + y * kWidth;
      for (; kept != 0; kept &= kept - 1) pixels[at + kColumnOffsets[std::countr_zero(kept)]] = kInk;
    }
  }
}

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
  auto kernelPicture = std::make_unique<Picture>();
  auto viewerPicture = std::make_unique<Picture>();
  DrawPageWork<false>(*kernelPicture, page.drawn);
  auto unrolledPicture = std::make_unique<Picture>();
  DrawPageWork<true>(*unrolledPicture, page.drawn);
  auto rowsPicture = std::make_unique<Picture>();
  DrawPageRows(*rowsPicture, page.drawn);
  if (DrawWithViewer(page, kPagesPerRound, platform::kInstantPace, viewerPicture.get()) != kPagesPerRound ||
      *viewerPicture != *kernelPicture || *unrolledPicture != *kernelPicture || *rowsPicture != *kernelPicture) {
    std::printf("%s: the viewer's picture is not the kernels'\n", name);
    return false;
  }
  std::vector<double> rows, looped, unrolled, instant, counted;
  for (int round = 0; round < rounds; ++round) {
    rows.push_back(MicrosecondsAPage([&] {
      for (int copy = 0; copy < kPagesPerRound; ++copy) DrawPageRows(*rowsPicture, page.drawn);
    }));
    looped.push_back(MicrosecondsAPage([&] {
      for (int copy = 0; copy < kPagesPerRound; ++copy) DrawPageWork<false>(*kernelPicture, page.drawn);
    }));
    unrolled.push_back(MicrosecondsAPage([&] {
      for (int copy = 0; copy < kPagesPerRound; ++copy) DrawPageWork<true>(*unrolledPicture, page.drawn);
    }));
    instant.push_back(MicrosecondsAPage([&] { DrawWithViewer(page, kPagesPerRound, platform::kInstantPace, nullptr); }));
    counted.push_back(MicrosecondsAPage([&] { DrawWithViewer(page, kPagesPerRound, platform::kPeriodPace, nullptr); }));
  }
  const double columns = std::min(Median(looped), Median(unrolled));
  const double work = std::min(Median(rows), columns);
  std::printf("%s: %zu characters plotted, the same picture; kernel %.1f us a page (row kernel %.1f; "
              "column kernel %.1f: columns in a loop %.1f, unrolled %.1f)\n",
              name, page.drawn.size(), work, Median(rows), columns, Median(looped), Median(unrolled));
  std::printf("  column kernel:                 %7.1f us a page  %.2fx the kernel\n", columns, columns / work);
  std::printf("  viewer, instant pace:          %7.1f us a page  %.2fx the kernel\n", Median(instant),
              Median(instant) / work);
  std::printf("  viewer, services counted:      %7.1f us a page  %.2fx the kernel\n", Median(counted),
              Median(counted) / work);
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
