// The animation of a run over the old machine's time: the GIF decoded frame
// by frame against the pages the viewer showed and the run's time.

#include <gif_lib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "encoders/animation_recorder.h"
#include "encoders/gif_animation.h"
#include "platform/machine.h"
#include "platform/memory/key_script.h"
#include "platform/memory/scripted_host.h"
#include "platform/pace.h"
#include "platform/program.h"
#include "tests/support/child_process.h"
#include "tests/support/viewer_harness.h"
#include "viewer/wello.h"

namespace {

using namespace std::chrono_literals;
using wello_test::Picture;

constexpr auto kHold = 1s;
constexpr int kHoldHundredths = 100;

struct Recorded {
  std::vector<Picture> pages;                   // at each key read
  std::vector<std::chrono::nanoseconds> keyReadTimes;  // the machine's time at each key read
  std::chrono::nanoseconds runTime{};           // the machine's time at the end, with the holds
  std::string gifPath;
};

// The viewer on file with the keys, recorded at the pace.
Recorded Record(const std::string& file, const std::string& keys, const platform::Pace& pace) {
  Recorded recorded;
  recorded.gifPath = wello_test::FreshTemporaryFolder() + "/run.gif";
  std::string error;
  encoders::OutputFile gifFile;
  EXPECT_EQ(gifFile.Open(recorded.gifPath, error), encoders::OutputFile::Opened::kYes) << error;
  encoders::GifAnimation gif;
  EXPECT_TRUE(gif.Open(std::move(gifFile), error)) << error;
  encoders::AnimationRecorder recorder(gif, kHold);
  auto script = platform::ParseKeyScript(keys, error);
  EXPECT_TRUE(script) << error;
  platform::ScriptedHost host(std::move(*script));
  platform::Machine machine;
  machine.host = &host;
  machine.commandTail = file;
  machine.pace = pace;
  host.onPoll = [&](const platform::Machine& state) { recorder.Watch(state); };
  host.onKeyRead = [&](const platform::Machine& state) {
    recorded.pages.emplace_back(state.pixels.begin(), state.pixels.end());
    recorded.keyReadTimes.push_back(platform::VirtualTime(state.services, state.pace));
    recorder.KeyRead(state);
  };
  host.onProgramEnded = [&](const platform::Machine& state) {
    recorder.Ended(state);
    recorded.runTime = recorder.Time(state);
  };
  EXPECT_EQ(platform::RunProgram(machine, WelloProgram), 0);
  EXPECT_FALSE(recorder.Failed()) << recorder.Error();
  EXPECT_TRUE(gif.Close(error)) << error;
  return recorded;
}

struct Frame {
  Picture picture;  // the whole screen once the frame is drawn
  int hundredths = 0;
};

// Every frame of the GIF drawn over the ones before, as a browser shows it.
std::vector<Frame> Decode(const std::string& path) {
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  EXPECT_NE(gif, nullptr) << GifErrorString(code);
  std::vector<Frame> frames;
  if (!gif) return frames;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  EXPECT_EQ(gif->SWidth, 640);
  EXPECT_EQ(gif->SHeight, 350);
  EXPECT_EQ(gif->SColorMap->ColorCount, 16) << "the 16 PC colours";
  Picture screen(640 * 350, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& at = image.ImageDesc;
    for (int y = 0; y < at.Height; ++y) {
      for (int x = 0; x < at.Width; ++x) screen[(at.Top + y) * 640 + at.Left + x] = image.RasterBits[y * at.Width + x];
    }
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    frames.push_back({screen, control.DelayTime});
  }
  DGifCloseFile(gif, &code);
  return frames;
}

int64_t TotalHundredths(const std::vector<Frame>& frames) {
  int64_t total = 0;
  for (const Frame& frame : frames) total += frame.hundredths;
  return total;
}

// Two pages of 23 lines, and a third of 4.
std::string ThreePages() {
  std::string text;
  for (int line = 1; line <= 50; ++line) text += "Line " + std::to_string(line) + ": a page builds up, key by key.\r\n";
  return wello_test::WriteFixture(text);
}

TEST(Animation, ThePageBeforeEachKeyIsHeldAndTheDelaysAddUpToTheRunsTime) {
  const Recorded run = Record(ThreePages(), "", platform::kPeriodPace);
  ASSERT_EQ(run.pages.size(), 3u);
  const std::vector<Frame> frames = Decode(run.gifPath);
  ASSERT_GT(frames.size(), 100u) << "the pages build up over many frames";

  std::vector<const Frame*> held;
  for (const Frame& frame : frames) {
    if (frame.hundredths >= kHoldHundredths) {
      held.push_back(&frame);
    } else {
      EXPECT_GE(frame.hundredths, 4) << "at most 25 frames a second";
    }
  }
  ASSERT_EQ(held.size(), run.pages.size());
  for (std::size_t page = 0; page < held.size(); ++page) {
    EXPECT_TRUE(held[page]->picture == run.pages[page]) << "page " << page + 1;
  }
  EXPECT_NE(frames[frames.size() / 6].picture, run.pages[0]) << "part-way, the first page is not yet whole";
  EXPECT_EQ(TotalHundredths(frames), run.runTime / 10ms) << "the remainders carried, none lost";
  EXPECT_GT(run.runTime - run.keyReadTimes.back(), 3 * kHold) << "three holds in the run's time";
}

TEST(Animation, AtTheInstantPaceEachPageIsOneFrame) {
  const Recorded run = Record(ThreePages(), "", platform::kInstantPace);
  const std::vector<Frame> frames = Decode(run.gifPath);
  ASSERT_EQ(frames.size(), run.pages.size());
  for (std::size_t page = 0; page < frames.size(); ++page) {
    EXPECT_TRUE(frames[page].picture == run.pages[page]) << "page " << page + 1;
    EXPECT_EQ(frames[page].hundredths, kHoldHundredths) << "page " << page + 1;
  }
}

// A key at 1 s of the machine's time ends the first page at the key test
// that follows, after one character more at most.
TEST(Animation, AKeyByTheMachinesTimeCutsThePageShort) {
  const Recorded whole = Record(ThreePages(), "", platform::kPeriodPace);
  const Recorded cut = Record(ThreePages(), "x@1000ms", platform::kPeriodPace);
  EXPECT_LT(cut.keyReadTimes[0], whole.keyReadTimes[0] / 2) << "the first page is cut short";
  EXPECT_GE(cut.keyReadTimes[0], 1000ms);
  EXPECT_LT(cut.keyReadTimes[0], 1000ms + 10ms);
  const std::vector<Frame> frames = Decode(cut.gifPath);
  for (const Frame& frame : frames) {
    if (frame.hundredths >= kHoldHundredths) {
      EXPECT_TRUE(frame.picture == cut.pages[0]) << "the cut page is the first one held";
      break;
    }
  }
}

TEST(Animation, WelloRenderAnimatesAndRefusesBadOptions) {
  const std::string folder = wello_test::FreshTemporaryFolder();
  const auto made = wello_test::RunChild({WELLO_RENDER, "--animate", folder + "/a.gif", "--hold", "0.5", WELLO_SAMPLE,
                                          folder + "/pages"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::vector<Frame> frames = Decode(folder + "/a.gif");
  ASSERT_GT(frames.size(), 10u);
  EXPECT_GE(frames.back().hundredths, 50) << "held for --hold";

  struct Row {
    std::vector<std::string> options;
    const char* message;
  };
  const Row rows[] = {
      {{"--pace", "fast"}, "wello-render: --pace fast: it can be \"period\""},
      {{"--pace", "0"}, "wello-render: --pace 0: it can be"},
      {{"--animate", folder + "/b.gif", "--hold", "-1"}, "wello-render: --hold needs a number of seconds"},
      {{"--animate", folder + "/b.gif", "--hold", "soon"}, "wello-render: --hold needs a number of seconds"},
      {{"--hold", "2"}, "wello-render: --hold is for an animation"},
      {{"--animate", ""}, "wello-render: --animate needs the name"},
      {{"--pace", "instant", "--keys", "x@500ms"}, "wello-render: KEY@Tms keys need the machine's time"},
      {{"--keys", "x@5s"}, "wello-render: bad key entry 'x@5s'"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> arguments = {WELLO_RENDER};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    arguments.insert(arguments.end(), {WELLO_SAMPLE, folder + "/never"});
    const auto refused = wello_test::RunChild(arguments);
    EXPECT_EQ(refused.status, 2) << row.message;
    EXPECT_EQ(refused.err.rfind(row.message, 0), 0u) << refused.err;
  }
  EXPECT_FALSE(std::ifstream(folder + "/b.gif")) << "no animation from a refused command line";
}

}  // namespace
