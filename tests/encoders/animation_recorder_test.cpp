// The animation of a run over the old machine's time: the GIF decoded frame
// by frame against the pages the viewer showed and the run's time.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "encoders/animation_recorder.h"
#include "encoders/animation_writer.h"
#include "encoders/file_sink.h"
#include "encoders/gif_animation.h"
#include "platform/emulated/machine.h"
#include "platform/host/posix_file.h"
#include "platform/memory/key_script.h"
#include "platform/memory/scripted_host.h"
#include "platform/pace.h"
#include "platform/picture/shown_picture.h"
#include "platform/program.h"
#include "tests/support/gif_frames.h"
#include "tests/support/viewer_harness.h"
#include "viewer/wello.h"

namespace {

using namespace std::chrono_literals;
using wello_test::Decode;
using wello_test::Decoded;
using wello_test::DecodeWhole;
using wello_test::Frame;
using wello_test::Picture;

constexpr auto kHold = 1s;
constexpr int kHoldHundredths = 100;

struct Recorded {
  std::vector<Picture> pages;                   // at each key read, the grid the GIF shows
  std::vector<std::chrono::nanoseconds> keyReadTimes;  // the machine's time at each key read
  std::vector<std::chrono::nanoseconds> finishedTimes;  // and when that page was last changed
  std::chrono::nanoseconds runTime{};           // the machine's time at the end, with the holds
  std::chrono::nanoseconds machineTime{};       // without them
  std::string gifPath;
};

struct Shape {
  bool overscan = false;  // the whole grid of 656 x 351
  int shownHeight = 0;    // the GIF's lines; 0: the grid's
};

// The viewer on file with the keys, recorded at the pace, into a GIF unless
// another writer is given.
Recorded Record(const std::string& file, const std::string& keys, const platform::Pace& pace, Shape shape = {},
                std::chrono::nanoseconds hold = kHold, encoders::AnimationWriter* otherWriter = nullptr) {
  Recorded recorded;
  recorded.gifPath = wello_test::FreshTemporaryFolder() + "/run.gif";
  std::string error;
  encoders::OutputFile gifFile;
  EXPECT_EQ(gifFile.Open(recorded.gifPath, error), encoders::OutputFile::Opened::kYes) << error;
  encoders::GifAnimation gif;
  const int width = shape.overscan ? platform::kOverscanWidth : platform::kScreenWidth;
  const int height = shape.overscan ? platform::kOverscanHeight : platform::kScreenHeight;
  const int shownHeight = shape.shownHeight ? shape.shownHeight : height;
  EXPECT_TRUE(gif.Open(std::make_unique<encoders::FileSink>(std::move(gifFile)), width, height, shownHeight, platform::PcPalette(), error)) << error;
  encoders::AnimationRecorder recorder(otherWriter ? *otherWriter : gif, hold, shape.overscan);
  auto script = platform::ParseKeyScript(keys, error);
  EXPECT_TRUE(script) << error;
  platform::ScriptedHost host(std::move(*script));
  platform::Machine machine;
  machine.host = &host;
  machine.commandTail = file;
  machine.openFile = platform::OpenPosixFile;
  machine.pace = pace;
  machine.overscan = shape.overscan;
  std::vector<uint8_t> grid;
  Picture lastPolled;
  std::chrono::nanoseconds lastChange{};
  const auto gridOf = [&](const platform::Machine& state) {
    const platform::IndexPicture picture = platform::MachineGrid(state, shape.overscan, grid);
    return Picture(picture.indices, picture.indices + std::size_t(picture.width) * picture.height);
  };
  host.onPoll = [&](const platform::Machine& state) {
    Picture now = gridOf(state);
    if (now != lastPolled) lastChange = platform::VirtualTime(state.services, state.pace);
    lastPolled = std::move(now);
    recorder.Watch(state);
  };
  host.onVideoModeSet = [&](const platform::Machine& state) { recorder.ModeSet(state); };
  host.onKeyRead = [&](const platform::Machine& state) {
    recorded.pages.push_back(gridOf(state));
    recorded.keyReadTimes.push_back(platform::VirtualTime(state.services, state.pace));
    recorded.finishedTimes.push_back(lastChange);
    recorder.KeyRead(state);
  };
  host.onProgramEnded = [&](const platform::Machine& state) {
    recorder.Ended(state);
    recorded.runTime = recorder.Time(state);
    recorded.machineTime = platform::VirtualTime(state.services, state.pace);
  };
  EXPECT_EQ(platform::RunProgram(machine, WelloProgram), 0);
  EXPECT_FALSE(recorder.Failed()) << recorder.Error();
  EXPECT_TRUE(gif.Close(error)) << error;
  return recorded;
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
    // Shown from when the page was finished (its last change, counted on
    // the animation's clock, which holds the pages before), not sooner, and
    // by its key read at the latest.
    const auto holdsBefore = int64_t(page) * kHold;
    EXPECT_GE(held[page]->start, (run.finishedTimes[page] + holdsBefore) / 10ms) << "page " << page + 1;
    EXPECT_LE(held[page]->start, (run.keyReadTimes[page] + holdsBefore) / 10ms) << "page " << page + 1;
    EXPECT_NE((held[page] - 1)->picture, run.pages[page]) << "page " << page + 1 << ": the frame before is not whole";
    // Between pages the screen is cleared for the mode set's 90 ms and more,
    // and the GIF shows it; after the last page, the page lasts to the end.
    if (page + 1 < held.size()) {
      const Frame& clear = *(held[page] + 1);
      EXPECT_TRUE(std::all_of(clear.picture.begin(), clear.picture.end(), [](uint8_t pixel) { return pixel == 0; }))
          << "after page " << page + 1;
      EXPECT_GE(clear.hundredths, 9) << "after page " << page + 1;
    }
  }
  EXPECT_EQ(held.back(), &frames.back()) << "the last page is the last frame";
  EXPECT_NE(frames[frames.size() / 6].picture, run.pages[0]) << "part-way, the first page is not yet whole";
  EXPECT_EQ(TotalHundredths(frames), run.runTime / 10ms) << "the remainders carried, none lost";
  EXPECT_GT(run.runTime - run.keyReadTimes.back(), 3 * kHold) << "three holds in the run's time";
}

// A writer of its own ticks, a millisecond each, that keeps every frame it
// is handed.
class MillisecondWriter : public encoders::AnimationWriter {
 public:
  struct Handed {
    Picture picture;
    std::chrono::nanoseconds start, end;
  };
  bool AddFrame(std::span<const uint8_t> picture, std::chrono::nanoseconds start, std::chrono::nanoseconds end,
                std::string&) override {
    handed.push_back({Picture(picture.begin(), picture.end()), start, end});
    return true;
  }
  std::chrono::nanoseconds Tick() const override { return 1ms; }
  int Frames() const override { return int(handed.size()); }
  bool Close(std::string&) override { return true; }
  std::vector<Handed> handed;
};

// The recorder hands any writer the frames in the run's time, one after
// another without a gap from 0 to the run's end, and holds a page to that
// writer's own next tick where the hold is shorter, not to the GIF's.
TEST(Animation, AWriterIsHandedTheFramesInTheRunsTimeAndItsOwnTicks) {
  MillisecondWriter writer;
  const Recorded run = Record(ThreePages(), "", platform::kPeriodPace, {}, 0ns, &writer);
  ASSERT_EQ(run.pages.size(), 3u);
  ASSERT_GT(writer.handed.size(), 100u);
  EXPECT_EQ(writer.handed.front().start, 0ns);
  EXPECT_EQ(writer.handed.back().end, run.runTime);
  for (std::size_t i = 1; i < writer.handed.size(); ++i) {
    ASSERT_EQ(writer.handed[i].start, writer.handed[i - 1].end) << "frame " << i;
  }
  std::size_t page = 0;
  for (const MillisecondWriter::Handed& frame : writer.handed) {
    if (page < run.pages.size() && frame.picture == run.pages[page]) {
      EXPECT_GE(frame.end / 1ms - frame.start / 1ms, 1) << "page " << page + 1 << " lasts a tick";
      ++page;
    }
  }
  EXPECT_EQ(page, run.pages.size());
  EXPECT_LT(run.runTime - run.machineTime, 3 * 1ms) << "each page held to its next millisecond at most";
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

// However short the hold, each page the viewer waits on is a frame, the
// page whole, and the delays still add up to the run's time.
TEST(Animation, EveryPageIsAFrameWhateverTheHold) {
  for (const std::chrono::nanoseconds hold : std::vector<std::chrono::nanoseconds>{0ns, 1ns, 4ms, 9999999ns}) {
    const Recorded run = Record(ThreePages(), "", platform::kPeriodPace, {}, hold);
    ASSERT_EQ(run.pages.size(), 3u);
    const std::vector<Frame> frames = Decode(run.gifPath);
    std::size_t page = 0;
    for (const Frame& frame : frames) {
      if (page < run.pages.size() && frame.picture == run.pages[page]) ++page;
    }
    EXPECT_EQ(page, run.pages.size()) << "hold " << hold.count() << " ns: page " << page + 1 << " is no frame";
    EXPECT_EQ(TotalHundredths(frames), run.runTime / 10ms) << "hold " << hold.count() << " ns";
  }
}

// A key at 1 s of the machine's time ends the first page at the key test
// that follows, after one character more at most.
TEST(Animation, AKeyByTheMachinesTimeCutsThePageShort) {
  const Recorded whole = Record(ThreePages(), "", platform::kPeriodPace);
  const Recorded cut = Record(ThreePages(), "x@1000ms", platform::kPeriodPace);
  ASSERT_TRUE(!whole.keyReadTimes.empty() && !cut.pages.empty()) << "a run read no key";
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

// With the pixels beyond the picture, and in the window's 4:3 shape (each of
// the GIF's lines the picture's line under its middle), the held frames are
// the pages as the whole grid shows them.
TEST(Animation, TheFramesTakeThePagesShape) {
  struct Case {
    const char* name;
    Shape shape;
    int width;
    int height;
  };
  for (const Case& c : {Case{"the picture", {}, 640, 350}, Case{"overscan", {true, 0}, 656, 351},
                        Case{"4:3", {false, 480}, 640, 480}, Case{"4:3 and overscan", {true, 481}, 656, 481}}) {
    const Recorded run = Record(ThreePages(), "", platform::kPeriodPace, c.shape);
    const Decoded gif = DecodeWhole(run.gifPath);
    ASSERT_EQ(gif.width, c.width) << c.name;
    ASSERT_EQ(gif.height, c.height) << c.name;
    const int gridHeight = c.shape.overscan ? 351 : 350;
    std::size_t page = 0;
    for (const Frame& frame : gif.frames) {
      if (frame.hundredths < kHoldHundredths || page >= run.pages.size()) continue;
      Picture expected;
      for (int line = 0; line < c.height; ++line) {
        const int shows = (2 * line + 1) * gridHeight / (2 * c.height);
        const auto from = run.pages[page].begin() + std::ptrdiff_t(shows) * c.width;
        expected.insert(expected.end(), from, from + c.width);
      }
      EXPECT_TRUE(frame.picture == expected) << c.name << ", page " << page + 1;
      ++page;
    }
    EXPECT_EQ(page, run.pages.size()) << c.name;
  }
}

}  // namespace
