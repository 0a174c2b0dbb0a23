// terminal_present: what presenting one page costs in each of the terminal
// display's modes: chafa turning the 640 x 350 picture into the bytes for a
// terminal (scaling included), for terminals of a few sizes. The terminal's
// own time to take the bytes in is not part of it.
//   terminal_present [FILE]   (FILE's first page; a full page of text without one)
//   terminal_present --draw-symbols FILE CLASSES WORK REFERENCE AREA
//     (for bench/symbol_legibility.sh: see DrawSymbols)

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/emulated/machine.h"
#include "platform/host/posix_file.h"
#include "platform/memory/scripted_host.h"
#include "platform/palette.h"
#include "platform/picture/sharp_scale.h"
#include "platform/program.h"
#include "platform/terminal/cell_fit.h"
#include "platform/terminal/chafa_picture_encoder.h"
#include "viewer/wello.h"

namespace {

using Picture = std::array<uint8_t, platform::kScreenWidth * platform::kScreenHeight>;

Picture FirstPage(const std::string& file) {
  platform::ScriptedHost host;
  platform::Machine machine;
  machine.host = &host;
  machine.commandTail = file;
  machine.openFile = platform::OpenPosixFile;
  Picture picture{};
  host.onKeyRead = [&](const platform::Machine& state) {
    picture = state.pixels;
    platform::EndProgram(0);
  };
  platform::RunProgram(machine, WelloProgram);
  return picture;
}

// The picture as it stands at every 20th key test while the first page
// builds up (about every 120 ms at the old machine's pace), and the
// finished page last.
std::vector<Picture> BuildingUp(const std::string& file) {
  platform::ScriptedHost host;
  platform::Machine machine;
  machine.host = &host;
  machine.commandTail = file;
  machine.openFile = platform::OpenPosixFile;
  std::vector<Picture> pictures;
  long polls = 0;
  host.onPoll = [&](const platform::Machine& state) {
    if (state.videoMode == platform::kGraphicsMode && ++polls % 20 == 0) pictures.push_back(state.pixels);
  };
  host.onKeyRead = [&](const platform::Machine& state) {
    pictures.push_back(state.pixels);
    platform::EndProgram(0);
  };
  platform::RunProgram(machine, WelloProgram);
  return pictures;
}

struct Mode {
  const char* name;
  platform::TerminalPicture picture;
};

struct Terminal {
  const char* name;
  int columns, rows, cellWidth, cellHeight;
};

}  // namespace

// "blocks+braille" and the like as symbol classes; 0 for a name unknown.
unsigned SymbolClasses(const std::string& names) {
  unsigned classes = 0;
  std::size_t start = 0;
  while (start <= names.size()) {
    const std::size_t stop = std::min(names.find('+', start), names.size());
    const std::string name = names.substr(start, stop - start);
    if (name == "blocks") {
      classes |= platform::kSymbolBlocks;
    } else if (name == "braille") {
      classes |= platform::kSymbolBraille;
    } else if (name == "sextants") {
      classes |= platform::kSymbolSextants;
    } else if (name == "legacy") {
      classes |= platform::kSymbolLegacy;
    } else {
      return 0;
    }
    start = stop + 1;
  }
  return classes;
}

// The first page of FILE in symbols of CLASSES at WORK factor, in 24-bit
// colour, for the terminal on standard output (its size and cell size as
// the terminal tells them), written there; and, for comparing with what the
// terminal shows, the page scaled to the pixels of the cells it takes
// (REFERENCE, a PPM) and where those cells are (AREA: x y width height in
// pixels from the corner of the terminal's text).
int DrawSymbols(const std::string& file, const std::string& classes, double work, const char* reference,
                const char* areaFile) {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_xpixel == 0 || size.ws_ypixel == 0) {
    std::fprintf(stderr, "terminal_present: standard output is no terminal that tells its pixel size\n");
    return 2;
  }
  // "NAMES/search": chafa searches even where blocks and braille are looked up.
  const std::size_t slash = classes.find('/');
  const bool search = slash != std::string::npos && classes.substr(slash) == "/search";
  const platform::SymbolStyle style{SymbolClasses(classes.substr(0, slash)), work, search};
  if (style.classes == 0) {
    std::fprintf(stderr, "terminal_present: unknown symbol classes %s\n", classes.c_str());
    return 2;
  }
  const int cellWidth = size.ws_xpixel / size.ws_col;
  const int cellHeight = size.ws_ypixel / size.ws_row;
  const Picture page = FirstPage(file);
  const platform::PictureArea area = platform::FitPictureToCells(size.ws_col, size.ws_row, cellWidth, cellHeight);
  char term[] = "TERM=xterm-256color";
  char* environment[] = {term, nullptr};
  platform::ChafaPictureEncoder encoder({platform::PictureProtocol::kSymbols, platform::PictureColours::kDirect},
                                        environment);
  encoder.SetSymbolStyle(style);
  const std::string bytes = "\x1b[?25l\x1b[2J" + encoder.Encode(page.data(), platform::kScreenWidth,
                                                                 platform::kScreenHeight, platform::PcPalette(),
                                                                 area, cellWidth,
                                                                 cellHeight);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);

  const int width = area.columns * cellWidth;
  const int height = area.rows * cellHeight;
  const std::vector<uint8_t> rgba = platform::ScalePictureToRgba(
      {page.data(), platform::kScreenWidth, platform::kScreenHeight}, platform::PcPalette(),
      platform::ScaleFilter::kSharp, width, height);
  FILE* out = std::fopen(reference, "wb");
  if (!out) return 3;
  std::fprintf(out, "P6\n%d %d\n255\n", width, height);
  for (std::size_t i = 0; i < rgba.size(); i += 4) std::fwrite(&rgba[i], 1, 3, out);
  std::fclose(out);
  out = std::fopen(areaFile, "w");
  if (!out) return 3;
  std::fprintf(out, "%d %d %d %d\n", (area.column - 1) * cellWidth, (area.row - 1) * cellHeight, width, height);
  std::fclose(out);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 7 && std::string(argv[1]) == "--draw-symbols") {
    return DrawSymbols(argv[2], argv[3], std::atof(argv[4]), argv[5], argv[6]);
  }
  std::string file;
  if (argc > 1) {
    file = argv[1];
  } else {
    file = "/tmp/terminal_present_page.txt";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return 1;
    for (int line = 1; line <= 23; ++line) {
      std::fprintf(out, "Line %02d: The quick brown fox jumps over the lazy dog; pack my box with five dozen.\r\n",
                   line);
    }
    std::fclose(out);
  }
  const Picture page = FirstPage(file);
  const long ink = std::count_if(page.begin(), page.end(), [](uint8_t p) { return p != 0; });
  std::printf("page: first page of %s, %ld pixels with ink\n", file.c_str(), ink);

  using platform::PictureColours;
  using platform::PictureProtocol;
  const Mode modes[] = {
      {"symbols, 16 colours", {PictureProtocol::kSymbols, PictureColours::kSixteen}},
      {"symbols, 256 colours", {PictureProtocol::kSymbols, PictureColours::kIndexed256}},
      {"symbols, 24-bit", {PictureProtocol::kSymbols, PictureColours::kDirect}},
      {"sixel", {PictureProtocol::kSixel, PictureColours::kIndexed256}},
      {"kitty", {PictureProtocol::kKitty, PictureColours::kDirect}},
      {"iTerm2", {PictureProtocol::kIterm2, PictureColours::kDirect}},
  };
  const Terminal terminals[] = {
      {"80x24 cells of 8x16", 80, 24, 8, 16},
      {"120x45 cells of 6x13 (xterm)", 120, 45, 6, 13},
      {"240x67 cells of 8x16 (1920x1080)", 240, 67, 8, 16},
  };
  char term[] = "TERM=xterm-256color";
  char* environment[] = {term, nullptr};
  constexpr int kRuns = 15;

  std::printf("%-22s %-34s %12s %10s %10s %10s\n", "mode", "terminal", "picture", "bytes", "median ms",
              "max ms");
  for (const Mode& mode : modes) {
    for (const Terminal& terminal : terminals) {
      platform::ChafaPictureEncoder encoder(mode.picture, environment);
      int rows = terminal.rows;
      if (mode.picture.protocol != PictureProtocol::kSymbols) --rows;  // as the display leaves the last row
      const platform::PictureArea area = platform::FitPictureToCells(terminal.columns, rows, terminal.cellWidth,
                                                              terminal.cellHeight);
      std::vector<double> times;
      std::size_t bytes = 0;
      for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const std::string sent = encoder.Encode(page.data(), platform::kScreenWidth, platform::kScreenHeight,
                                                platform::PcPalette(), area, terminal.cellWidth, terminal.cellHeight);
        const auto stop = std::chrono::steady_clock::now();
        bytes = sent.size();
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
      }
      std::sort(times.begin(), times.end());
      char picture[32];
      if (mode.picture.protocol == PictureProtocol::kSymbols) {
        std::snprintf(picture, sizeof picture, "%dx%d cells", area.columns, area.rows);
      } else {
        std::snprintf(picture, sizeof picture, "%dx%d px", area.columns * terminal.cellWidth,
                      area.rows * terminal.cellHeight);
      }
      std::printf("%-22s %-34s %12s %10zu %10.2f %10.2f\n", mode.name, terminal.name, picture, bytes,
                  times[kRuns / 2], times.back());
    }
  }

  // While a page builds, each present after the first sends only the rows
  // of cells that changed since the last: the bytes of such a present, on
  // average, beside those of the whole picture.
  const std::vector<Picture> building = BuildingUp(file);
  const Terminal large[] = {
      {"240x67 cells of 8x16 (1920x1080)", 240, 67, 8, 16},
      {"213x60 cells of 18x36 (3840x2160)", 213, 60, 18, 36},
  };
  std::printf("\nwhile the page builds: %zu presents, one at every 20th key test\n", building.size());
  std::printf("%-22s %-34s %12s %14s %14s %8s\n", "mode", "terminal", "picture", "whole bytes", "bytes/present",
              "ratio");
  for (const Mode& mode : modes) {
    for (const Terminal& terminal : large) {
      int rows = terminal.rows;
      if (mode.picture.protocol != PictureProtocol::kSymbols) --rows;
      const platform::PictureArea area = platform::FitPictureToCells(terminal.columns, rows, terminal.cellWidth,
                                                                     terminal.cellHeight);
      platform::ChafaPictureEncoder encoder(mode.picture, environment);
      std::size_t sent = 0;
      for (std::size_t i = 0; i < building.size(); ++i) {
        const std::size_t bytes = encoder
                                      .Encode(building[i].data(), platform::kScreenWidth, platform::kScreenHeight,
                                              platform::PcPalette(), area, terminal.cellWidth, terminal.cellHeight,
                                              i > 0)
                                      .size();
        if (i > 0) sent += bytes;
      }
      platform::ChafaPictureEncoder fresh(mode.picture, environment);
      const std::size_t whole = fresh
                                    .Encode(building.back().data(), platform::kScreenWidth,
                                            platform::kScreenHeight, platform::PcPalette(), area, terminal.cellWidth,
                                            terminal.cellHeight)
                                    .size();
      char picture[32];
      std::snprintf(picture, sizeof picture, "%dx%d cells", area.columns, area.rows);
      const double perPresent = static_cast<double>(sent) / static_cast<double>(building.size() - 1);
      std::printf("%-22s %-34s %12s %14zu %14.0f %8.3f\n", mode.name, terminal.name, picture, whole, perPresent,
                  perPresent / static_cast<double>(whole));
    }
  }
  return 0;
}
