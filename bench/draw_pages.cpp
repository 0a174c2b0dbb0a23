// Drawing alone: runs the viewer on FILE through the in-memory display, as
// wello-render does, but discards every picture instead of encoding it.
// Prints pages a second and microseconds a page (the median of RUNS runs).
//   draw_pages FILE [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/emulated/machine.h"
#include "platform/host/posix_file.h"
#include "platform/memory/scripted_host.h"
#include "platform/program.h"
#include "viewer/wello.h"

namespace {

// One run of the viewer over the whole file; returns the pages it showed.
int DrawAll(const std::string& file) {
  platform::ScriptedHost host;
  platform::Machine machine;
  machine.host = &host;
  machine.commandTail = file;
  machine.openFile = platform::OpenPosixFile;
  int pages = 0;
  host.onKeyRead = [&](const platform::Machine&) { ++pages; };
  platform::RunProgram(machine, WelloProgram);
  return pages;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: draw_pages FILE [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::vector<double> seconds;
  int pages = 0;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    pages = DrawAll(argv[1]);
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(seconds.begin(), seconds.begin() + runs / 2, seconds.end());
  const double median = seconds[runs / 2];
  std::printf("%d pages in %.3f s = %.1f pages/s, %.1f us/page (median of %d runs)\n", pages, median,
              pages / median, median * 1e6 / pages, runs);
  return pages > 0 ? 0 : 1;
}
