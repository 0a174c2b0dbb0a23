// terminal_picture_check: tells whether a real terminal shows the page that
// the viewer draws, by comparing what the terminal shows with the page as
// the in-memory display draws it for the same file.
//
//   terminal_picture_check symbols FILE KEYS COLUMNS ROWS < capture
//       capture: tmux capture-pane -p -e -N of a pane of COLUMNS x ROWS cells
//   terminal_picture_check pixels FILE KEYS < screenshot.ppm
//       screenshot: a binary PPM of the screen
// The file is read as WELLO_TEXT in the environment has wello read it.
// KEYS are the keys typed so far, as wello-render takes them ("-" for none):
// the page expected is the one the viewer waits on after them, or the last
// picture when the program ends on them.
//
// Exits 0 when every cell (symbols) or every pixel (pixels) of the picture
// is lit exactly where the page has ink, in light green where the ink is
// light green; 1 when not (saying where); 2 on bad input.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/emulated/machine.h"
#include "platform/host/posix_file.h"
#include "platform/host/quoted_text.h"
#include "platform/host/text_filter.h"
#include "platform/memory/key_script.h"
#include "platform/memory/scripted_host.h"
#include "platform/program.h"
#include "tests/support/terminal_screen_reader.h"
#include "viewer/wello.h"

namespace {

using Picture = std::array<uint8_t, platform::kScreenWidth * platform::kScreenHeight>;
constexpr int kW = platform::kScreenWidth;
constexpr int kH = platform::kScreenHeight;
constexpr double kShape = 4.0 / 3.0;
constexpr uint8_t kLightGreen = 10;

int Fail(const std::string& message) {
  std::fprintf(stderr, "terminal_picture_check: %s\n", message.c_str());
  return 2;
}

// Counts the keys the list has typed.
class CountingHost : public platform::ScriptedHost {
 public:
  using ScriptedHost::ScriptedHost;
  void WaitForKey(platform::Machine& machine) override {
    ++typed;
    ScriptedHost::WaitForKey(machine);
  }
  std::size_t typed = 0;
};

// The picture as it stands when the viewer, once the keys of the list have
// all been taken, reads a key and would have to wait for one; or, when the
// program ends in the graphics mode before that, as it left it.
bool PagePicture(const std::string& file, const std::string& keys, Picture& picture) {
  std::string error;
  const std::optional<platform::KeyScript> script = platform::ParseKeyScript(keys == "-" ? "" : keys, error);
  if (!script) {
    std::fprintf(stderr, "terminal_picture_check: %s\n", error.c_str());
    return false;
  }
  const std::size_t count = script->plain.size();
  CountingHost host(*script);
  platform::Machine machine;
  machine.host = &host;
  machine.commandTail = file;
  machine.openFile = platform::OpenPosixFile;
  const char* text = std::getenv("WELLO_TEXT");
  const std::optional<platform::TextMode> mode = platform::ParseTextMode(text ? text : "");
  if (!mode) {
    std::fprintf(stderr, "terminal_picture_check: WELLO_TEXT is %s\n", platform::QuotedValue(text).c_str());
    return false;
  }
  machine.openFile = platform::TextOpener(std::move(machine.openFile), *mode);
  bool found = false;
  host.onKeyRead = [&](const platform::Machine& state) {
    if (host.typed == count && state.pendingScanCode < 0 && state.keys.Empty()) {
      picture = state.pixels;
      found = true;
      platform::EndProgram(0);
    }
  };
  platform::RunProgram(machine, WelloProgram);
  if (!found && host.typed == count && machine.videoMode == platform::kGraphicsMode) {
    picture = machine.pixels;  // the picture as the program left it, "^C" and all
    found = true;
  }
  return found;
}

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
  void Add(int x, int y) {
    left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
  }
  bool Empty() const { return right < left; }
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// The colour of the page's ink in the part of the picture that cell (i, j)
// of a grid of columns x rows covers; 0 for none.
uint8_t InkInCell(const Picture& picture, int i, int j, int columns, int rows) {
  const int x0 = i * kW / columns, x1 = std::max(x0 + 1, (i + 1) * kW / columns);
  const int y0 = j * kH / rows, y1 = std::max(y0 + 1, (j + 1) * kH / rows);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (picture[y * kW + x] != 0) return picture[y * kW + x];
    }
  }
  return 0;
}

int CheckSymbols(const Picture& picture, int columns, int rows) {
  const std::string capture{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  wello_test::TerminalScreenReader screen(columns, rows);
  screen.Read(capture);

  // The picture's area is where chafa painted: black or green cells.
  const auto green = [](const wello_test::ScreenCell& cell) {
    return (cell.character != U' ' && cell.StrokeIs(wello_test::LightGreen)) || cell.FieldIs(wello_test::LightGreen);
  };
  // Lit in any colour: the "^C" after Ctrl-Break is drawn in light grey.
  const auto notBlack = [](wello_test::Colour colour) { return !wello_test::Black(colour); };
  const auto lit = [&](const wello_test::ScreenCell& cell) {
    return (cell.character != U' ' && cell.StrokeIs(notBlack)) || cell.FieldIs(notBlack);
  };
  Box area;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const wello_test::ScreenCell& cell = screen.At(column, row);
      if (green(cell) || cell.FieldIs(wello_test::Black)) area.Add(column, row);
    }
  }
  if (area.Empty()) {
    std::printf("no picture in the pane\n");
    return 1;
  }
  // Cells are taken as twice as high as wide, as the display takes them
  // when the terminal does not say.
  const double shape = area.Width() / (2.0 * area.Height());
  if (std::abs(shape - kShape) > kShape * 2.0 / std::min(area.Width(), area.Height()) ||
      (area.Width() != columns && area.Height() != rows)) {
    std::printf("picture of %d x %d cells in a pane of %d x %d: not the largest 4:3\n", area.Width(),
                area.Height(), columns, rows);
    return 1;
  }

  int wrong = 0, braille = 0, blocks = 0, inkCells = 0;
  std::string shown, expected;
  for (int j = 0; j < area.Height(); ++j) {
    for (int i = 0; i < area.Width(); ++i) {
      const wello_test::ScreenCell& cell = screen.At(area.left + i, area.top + j);
      const bool isLit = lit(cell);
      const uint8_t ink = InkInCell(picture, i, j, area.Width(), area.Height());
      wrong += isLit != (ink != 0) || (ink == kLightGreen && !green(cell));
      inkCells += ink != 0;
      if (isLit && cell.character != U' ') {
        braille += wello_test::IsBraille(cell.character);
        blocks += wello_test::IsBlock(cell.character);
        if (!wello_test::IsBraille(cell.character) && !wello_test::IsBlock(cell.character)) ++wrong;
      }
      shown += green(cell) ? '#' : isLit ? '+' : '.';
      expected += ink == kLightGreen ? '#' : ink ? '+' : '.';
    }
    shown += '\n';
    expected += '\n';
  }
  std::printf("picture of %d x %d cells at column %d, row %d; %d cells with ink; %d block and %d braille symbols; "
              "%d cells wrong\n",
              area.Width(), area.Height(), area.left + 1, area.top + 1, inkCells, blocks, braille, wrong);
  if (wrong == 0 && inkCells > 0 && braille > 0 && blocks > 0) return 0;
  std::printf("shown:\n%sexpected:\n%s", shown.c_str(), expected.c_str());
  return 1;
}

int CheckPixels(const Picture& picture) {
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  std::cin >> magic >> width >> height >> maximum;
  std::cin.get();
  if (magic != "P6" || width <= 0 || height <= 0 || maximum != 255) return Fail("not a binary PPM");
  std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  if (!std::cin.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()))) {
    return Fail("PPM cut short");
  }
  const auto at = [&](int x, int y) {
    const uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return wello_test::Colour{p[0], p[1], p[2]};
  };

  // The picture is where the screen is black or light green; the terminal's
  // own background is neither.
  Box area;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const wello_test::Colour c = at(x, y);
      if (wello_test::Black(c) || wello_test::LightGreen(c)) area.Add(x, y);
    }
  }
  if (area.Empty() || area.Width() < kW / 4) {
    std::printf("no picture on the screen\n");
    return 1;
  }
  const double shape = static_cast<double>(area.Width()) / area.Height();
  if (std::abs(shape - kShape) > 0.05) {
    std::printf("picture of %d x %d pixels: not 4:3\n", area.Width(), area.Height());
    return 1;
  }
  // Each pixel of the page is looked up in the middle of where it lands,
  // where a sharp scale leaves it more than half itself: ink more green
  // than not, background less.
  int wrong = 0, ink = 0;
  Box wrongBox;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const int sx = area.left + static_cast<int>((x + 0.5) * area.Width() / kW);
      const int sy = area.top + static_cast<int>((y + 0.5) * area.Height() / kH);
      const wello_test::Colour shown = at(sx, sy);
      const bool green = shown.green >= 128 && shown.red < shown.green && shown.blue < shown.green;
      const bool expected = picture[y * kW + x] != 0;
      ink += expected;
      if (green != expected) {
        ++wrong;
        wrongBox.Add(x, y);
      }
    }
  }
  // Screen pixels of the picture in a blend of green and black, beside
  // the pure ones.
  int pure = 0, blended = 0;
  for (int y = area.top; y <= area.bottom; ++y) {
    for (int x = area.left; x <= area.right; ++x) {
      const wello_test::Colour c = at(x, y);
      pure += wello_test::LightGreen(c);
      blended += !wello_test::LightGreen(c) && !wello_test::Black(c);
    }
  }
  std::printf("picture of %d x %d pixels at %d,%d; %d page pixels with ink; %d pixels wrong; "
              "%d pure green and %d blended screen pixels\n",
              area.Width(), area.Height(), area.left, area.top, ink, wrong, pure, blended);
  if (wrong > 0) {
    std::printf("wrong pixels between %d,%d and %d,%d of the page\n", wrongBox.left, wrongBox.top, wrongBox.right,
                wrongBox.bottom);
  }
  return wrong == 0 && ink > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!((mode == "symbols" && argc == 6) || (mode == "pixels" && argc == 4))) {
    return Fail("usage: terminal_picture_check symbols FILE KEYS COLUMNS ROWS | pixels FILE KEYS");
  }
  Picture picture{};
  if (!PagePicture(argv[2], argv[3], picture)) return Fail("the viewer ends before it waits after those keys");
  if (mode == "symbols") return CheckSymbols(picture, std::atoi(argv[4]), std::atoi(argv[5]));
  return CheckPixels(picture);
}
