// Figures of the old machine's pace: the time its first page takes the
// period machine, for the sample and for a full page of prose; and what an
// animation of FILE costs: GIF bytes and encoding time a page, beside the
// same run without the animation (the median of RUNS runs each).
//   pace_figures SAMPLE PROSE [RUNS]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "encoders/animation_recorder.h"
#include "encoders/file_sink.h"
#include "encoders/gif_animation.h"
#include "platform/emulated/machine.h"
#include "platform/host/posix_file.h"
#include "platform/memory/scripted_host.h"
#include "platform/pace.h"
#include "platform/program.h"
#include "viewer/wello.h"

namespace {

using Clock = std::chrono::steady_clock;

// The viewer on a file through the in-memory display, at the period pace.
struct PeriodRun {
  platform::ScriptedHost host;
  platform::Machine machine;
  explicit PeriodRun(const std::string& file) {
    machine.host = &host;
    machine.commandTail = file;
    machine.openFile = platform::OpenPosixFile;
    machine.pace = platform::kPeriodPace;
  }
};

struct FirstPage {
  double seconds = 0;
  uint64_t plotted = 0;  // characters drawn through the BIOS
};

// The machine's time at the first key read, at the period pace.
FirstPage TimeOfFirstPage(const std::string& file) {
  PeriodRun viewer(file);
  FirstPage page;
  viewer.host.onKeyRead = [&](const platform::Machine& state) {
    page.seconds = std::chrono::duration<double>(platform::VirtualTime(state.services, state.pace)).count();
    page.plotted = state.services.biosCharacters;
    platform::EndProgram(0);
  };
  platform::RunProgram(viewer.machine, WelloProgram);
  return page;
}

struct Run {
  double seconds = 0;
  int pages = 0;
  int64_t bytes = 0;
  int frames = 0;
};

// The whole file at the period pace, with or without its animation.
Run RunFile(const std::string& file, const std::string& gifPath) {
  PeriodRun viewer(file);
  platform::ScriptedHost& host = viewer.host;
  Run run;
  encoders::GifAnimation gif;
  std::string error;
  const bool animated = !gifPath.empty();
  encoders::OutputFile gifFile;
  if (animated &&
      (gifFile.Open(gifPath, error) != encoders::OutputFile::Opened::kYes ||
       !gif.Open(std::make_unique<encoders::FileSink>(std::move(gifFile)), platform::kScreenWidth, platform::kScreenHeight, platform::kScreenHeight,
                 platform::PcPalette(), error))) {
    std::fprintf(stderr, "pace_figures: %s\n", error.c_str());
    std::exit(1);
  }
  encoders::AnimationRecorder recorder(gif, std::chrono::seconds(1));
  host.onKeyRead = [&](const platform::Machine& state) {
    ++run.pages;
    if (animated) recorder.KeyRead(state);
  };
  if (animated) {
    host.onPoll = [&](const platform::Machine& state) { recorder.Watch(state); };
    host.onVideoModeSet = [&](const platform::Machine& state) { recorder.ModeSet(state); };
    host.onProgramEnded = [&](const platform::Machine& state) { recorder.Ended(state); };
  }
  const Clock::time_point start = Clock::now();
  platform::RunProgram(viewer.machine, WelloProgram);
  if (animated && !gif.Close(error)) {
    std::fprintf(stderr, "pace_figures: %s\n", error.c_str());
    std::exit(1);
  }
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.bytes = gif.Bytes();
  run.frames = recorder.Frames();
  return run;
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pace_figures SAMPLE PROSE [RUNS]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  for (const char* file : {argv[1], argv[2]}) {
    const FirstPage page = TimeOfFirstPage(file);
    std::printf("%s, first page at the period pace: %.2f s for %llu characters, %.2f ms each (5-8 ms expected)\n",
                file, page.seconds, static_cast<unsigned long long>(page.plotted),
                page.plotted ? page.seconds * 1000 / page.plotted : 0.0);
  }

  const std::string gifPath = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                              "/pace_figures_" + std::to_string(::getpid()) + ".gif";
  std::vector<double> plain, animated;
  Run last;
  for (int i = 0; i < runs; ++i) {
    plain.push_back(RunFile(argv[2], "").seconds);
    last = RunFile(argv[2], gifPath);
    animated.push_back(last.seconds);
  }
  std::remove(gifPath.c_str());
  const double perPagePlain = Median(plain) * 1e3 / last.pages;
  const double perPageAnimated = Median(animated) * 1e3 / last.pages;
  std::printf("animation of %s: %d pages, %d frames, %.1f KB a page\n", argv[2], last.pages, last.frames,
              last.bytes / 1024.0 / last.pages);
  std::printf("  a page: %.3f ms with the animation, %.3f ms without: %.3f ms of recording and encoding, %.1fx\n",
              perPageAnimated, perPagePlain, perPageAnimated - perPagePlain, perPageAnimated / perPagePlain);
  return 0;
}
