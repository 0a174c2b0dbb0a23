// Fuzzes the whole viewer on the in-memory machine: each input is a file, the
// way it is read (short reads, a read that fails) and a list of keys (typed
// at page ends, during drawing, two-code keys, Ctrl-Break). Beyond the
// sanitizers, every run must keep these promises:
//   - the exit status is what the page rules give, and one that what happened
//     allows: 0, 255 after a Ctrl-Break, the failed read's error number; never
//     1, since a file is always given;
//   - each page ends after the reads, and the buffer refills, that the page
//     rules give: the order of the stop tests decides when a refill is made;
//   - the scratch cell is blank before every character is read, and nothing
//     lies outside the page area whenever the viewer reads a key;
//   - a normal end leaves text mode and a clear screen; a run-time error the
//     report and no stray pixel; Ctrl-Break only its "^C" near the top left.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/emulated/machine.h"
#include "platform/memory/scripted_host.h"
#include "platform/program.h"
#include "platform/text_file.h"
#include "tests/fuzz/fuzz_scenario.h"
#include "tests/fuzz/page_model.h"
#include "viewer/wello.h"

namespace {

using platform::kScreenHeight;
using platform::kScreenWidth;
using platform::Machine;

constexpr const char* kFileName = "FUZZ.TXT";
constexpr uint8_t kLightGreen = 10;
// The page grid starts at (16, 28); a glyph line can move one line up.
constexpr int kPageLeft = 16;
constexpr int kPageTop = 27;
// The capture area: the top-left cell and one pixel beyond it each way.
constexpr int kScratchWidth = 9;
constexpr int kScratchHeight = 15;
// Ctrl-Break writes "^C" at the cursor, which PlotWavyChar leaves in the
// first text row after at most one character (in the second after a line
// feed): within three cells across and two down.
constexpr int kBreakMarkWidth = 3 * 8;
constexpr int kBreakMarkHeight = 2 * 14;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "viewer_fuzzer: %s\n", what.c_str());
  std::abort();
}

// The message is only made when the promise is broken: checks run for
// every pixel.
#define REQUIRE(holds, what) \
  do {                           \
    if (!(holds)) Fail(what);    \
  } while (false)

std::string At(int x, int y) { return " at (" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

bool InPage(int x, int y) { return x >= kPageLeft && y >= kPageTop; }
bool InBreakMark(int x, int y) { return x < kBreakMarkWidth && y < kBreakMarkHeight; }

bool AllowedPixel(const Machine& machine, int x, int y, bool breakMarkAllowed) {
  const uint8_t colour = machine.pixels[y * kScreenWidth + x];
  return colour == 0 || (InPage(x, y) && colour == kLightGreen) ||
         (breakMarkAllowed && InBreakMark(x, y) && colour == machine.attribute);
}

// True when no pixel but light green ones on the page is set, the break
// mark's box aside when allowed. The quick look at every pixel, made at
// every key read: in bounds by construction, so left to run unchecked.
__attribute__((no_sanitize("address", "undefined"))) bool NoStrayPixel(const Machine& machine,
                                                                       bool skipBreakMark) {
  bool stray = false;
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* line = &machine.pixels[y * kScreenWidth];
    const int from = skipBreakMark && y < kBreakMarkHeight ? kBreakMarkWidth : 0;
    const int pageFrom = std::max(from, y < kPageTop ? kScreenWidth : kPageLeft);
    for (int x = from; x < pageFrom; ++x) stray |= line[x] != 0;
    for (int x = pageFrom; x < kScreenWidth; ++x) stray |= line[x] != 0 && line[x] != kLightGreen;
  }
  return !stray;
}

// Glyphs in light green on the page, nothing anywhere else; with a break
// mark allowed, the "^C" in the text attribute near the top left.
void ExpectCleanPicture(const Machine& machine, bool breakMarkAllowed, const char* when) {
  const bool quick = NoStrayPixel(machine, breakMarkAllowed);
  for (int y = 0; y < (quick ? kBreakMarkHeight : kScreenHeight); ++y) {
    for (int x = 0; x < (quick ? kBreakMarkWidth : kScreenWidth); ++x) {
      REQUIRE(AllowedPixel(machine, x, y, breakMarkAllowed),
              std::string(when) + ": pixel of colour " + std::to_string(machine.pixels[y * kScreenWidth + x]) +
                  At(x, y));
    }
  }
}

// A file given from memory, in reads of at most largestRead bytes; the read
// that starts at the fail offset fails.
class ScenarioFile final : public platform::ByteSource {
 public:
  ScenarioFile(const fuzz::Scenario& scenario, uint64_t& refills) : s_(scenario), refills_(refills) {}

  Result Read(std::span<uint8_t> into) override {
    ++refills_;
    if (s_.readFails && position_ >= s_.failOffset) return {0, s_.dosError};
    const std::size_t end = s_.readFails ? std::min(s_.failOffset, s_.file.size()) : s_.file.size();
    const std::size_t count = std::min({into.size(), s_.largestRead, end - position_});
    std::copy_n(s_.file.begin() + static_cast<std::ptrdiff_t>(position_), count, into.begin());
    position_ += count;
    return {count, 0};
  }

 private:
  fuzz::Scenario s_;  // a copy: the viewer keeps its file past the run
  uint64_t& refills_;  // counted in the host; read only while the run lasts
  std::size_t position_ = 0;
};

// The in-memory display, watching the picture at every file read and every
// key read, and stopping a run that reads more than any file allows.
class WatchingHost final : public platform::ScriptedHost {
 public:
  WatchingHost(const fuzz::Scenario& scenario)
      : ScriptedHost(scenario.keys), readLimit_(2 * scenario.file.size() + 16) {}

  std::vector<uint64_t> readsAtKeyReads;
  std::vector<uint64_t> refillsAtKeyReads;
  uint64_t refills = 0;

  void FileCharacterRead(Machine& machine, uint64_t count, uint8_t character) override {
    if (count > readLimit_) Fail("runaway: more reads than the file can give");
    for (int y = 0; y < kScratchHeight; ++y) {
      for (int x = 0; x < kScratchWidth; ++x) {
        REQUIRE(machine.pixels[y * kScreenWidth + x] == 0, "scratch cell not blank before read " +
                                                             std::to_string(count) + At(x, y));
      }
    }
    ScriptedHost::FileCharacterRead(machine, count, character);
  }

  void KeyReadStarting(Machine& machine) override {
    REQUIRE(machine.videoMode == platform::kGraphicsMode, "key read outside the display mode");
    ExpectCleanPicture(machine, false, "key read");
    readsAtKeyReads.push_back(machine.fileCharactersRead);
    refillsAtKeyReads.push_back(refills);
    ScriptedHost::KeyReadStarting(machine);
  }

 private:
  uint64_t readLimit_;
};

std::string List(const std::vector<uint64_t>& values) {
  std::string text;
  for (const uint64_t value : values) text += std::to_string(value) + " ";
  return text;
}

void ExpectEndState(const fuzz::Scenario& scenario, const Machine& machine, const WatchingHost& host,
                    int status) {
  REQUIRE(status != 1, "usage status although the file opened");
  REQUIRE(status == 0 || (status == 255 && scenario.TypesBreak()) ||
             (scenario.readFails && status == scenario.dosError),
         "status " + std::to_string(status) + " that nothing in the run explains");
  if (status == 0) {
    REQUIRE(machine.videoMode == platform::kColourTextMode, "normal end outside text mode");
    for (const uint8_t colour : machine.pixels) REQUIRE(colour == 0, "picture not cleared at the end");
    for (const platform::TextCell& cell : machine.text) REQUIRE(cell == platform::TextCell{}, "text screen not clear");
    REQUIRE(host.errorReport.empty(), "error report on a normal end");
  } else if (status == 255) {
    REQUIRE(machine.videoMode == platform::kGraphicsMode, "Ctrl-Break left the display mode");
    ExpectCleanPicture(machine, true, "after Ctrl-Break");
    bool marked = false;
    for (int y = 0; y < kBreakMarkHeight; ++y) {
      for (int x = 0; x < kBreakMarkWidth; ++x) marked |= machine.pixels[y * kScreenWidth + x] != 0;
    }
    REQUIRE(marked || machine.attribute == 0, "Ctrl-Break drew no ^C");
    REQUIRE(host.errorReport.empty(), "error report after Ctrl-Break");
  } else {
    REQUIRE(machine.videoMode == platform::kGraphicsMode, "run-time error left the display mode");
    ExpectCleanPicture(machine, false, "after the run-time error");
    char report[64];
    std::snprintf(report, sizeof report, "Runtime error %03d at 0000:0000.\n", status);
    REQUIRE(host.errorReport == report, "error report '" + host.errorReport + "'");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzz::Scenario scenario = fuzz::DecodeScenario(std::span<const uint8_t>(data, size));
  WatchingHost host(scenario);
  auto machine = std::make_unique<Machine>();
  machine->host = &host;
  machine->commandTail = kFileName;
  machine->attribute = scenario.attribute;
  machine->openFile = [&scenario, &host](const std::string& name, int&) -> std::unique_ptr<platform::ByteSource> {
    REQUIRE(name == kFileName, "opened '" + name + "'");
    return std::make_unique<ScenarioFile>(scenario, host.refills);
  };

  const int status = platform::RunProgram(*machine, WelloProgram);
  ExpectEndState(scenario, *machine, host, status);

  const fuzz::Prediction predicted = fuzz::PredictRun(scenario);
  REQUIRE(status == predicted.status,
         "status " + std::to_string(status) + ", the page rules give " + std::to_string(predicted.status));
  REQUIRE(host.readsAtKeyReads == predicted.readsAtKeyReads,
         "pages ended after reads " + List(host.readsAtKeyReads) + "; the page rules give " +
             List(predicted.readsAtKeyReads));
  REQUIRE(host.refillsAtKeyReads == predicted.refillsAtKeyReads,
         "buffer refills by each key read " + List(host.refillsAtKeyReads) + "; the page rules give " +
             List(predicted.refillsAtKeyReads));
  REQUIRE(machine->fileCharactersRead == predicted.reads,
         std::to_string(machine->fileCharactersRead) + " reads; the page rules give " +
             std::to_string(predicted.reads));
  return 0;
}
