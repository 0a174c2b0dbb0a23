// wello-render's scan plots through a sketch that draws nothing, whose
// machine must still be left as the wave plot leaves it: the services that
// the pace's clock and the keys by its time count, the cursor, the bells,
// the top-left cell blank again; and where the write stops the program, the
// same picture, report and status.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/dos_errors.h"
#include "platform/emulated/machine.h"
#include "platform/memory/scripted_host.h"
#include "platform/pace.h"
#include "programs/page_scan.h"
#include "tests/support/viewer_harness.h"
#include "viewer/wavy_glyph.h"

void SketchWavyChar(int16_t Col, int16_t Row, std::string_view S);

namespace {

auto Counts(const platform::ServiceCalls& calls) {
  return std::tie(calls.pixelReads, calls.pixelsErased, calls.pixelsLit, calls.biosCharacters,
                  calls.graphicsModeSets, calls.textModeSets, calls.bufferRefills, calls.keyTests);
}

struct Plotted {
  int status = -1;
  std::unique_ptr<platform::Machine> machine = std::make_unique<platform::Machine>();
  platform::ScriptedHost host;
};

using Plot = void (*)(int16_t, int16_t, std::string_view);

struct Case {
  const char* what;
  int16_t column;
  int16_t row;
  bool overscan;
  void (*before)(platform::Machine&);  // what stands pending as the plot is called
};

void Plots(Plotted& run, const Case& test, Plot plot, std::string_view text) {
  run.machine->pace = platform::kPeriodPace;
  run.machine->overscan = test.overscan;
  run.status = wello_test::RunInGraphicsMode(*run.machine, run.host, [&] {
    test.before(*run.machine);
    plot(test.column, test.row, text);
  });
}

bool Blank(const platform::Machine& machine) {
  return std::all_of(machine.pixels.begin(), machine.pixels.end(), [](uint8_t pixel) { return pixel == 0; }) &&
         std::all_of(machine.beyondPicture.begin(), machine.beyondPicture.end(), [](uint8_t pixel) { return pixel == 0; });
}

TEST(PageScanSketch, LeavesTheMachineAsTheWavePlotDoesForEveryByte) {
  const Case cases[] = {
      {"the top-left cell", 1, 1, false, [](platform::Machine&) {}},
      // Beyond the right edge the plot notes the hint, which the pages'
      // drawing gives for the scan.
      {"the right edge, lit beyond the picture", 79, 23, false, [](platform::Machine&) {}},
      {"the right edge with overscan", 80, 23, true, [](platform::Machine&) {}},
      {"a break pending", 40, 12, false, [](platform::Machine& machine) { machine.breakPressed = true; }},
      {"an I/O error pending", 40, 12, false,
       [](platform::Machine& machine) { machine.pendingIoError = platform::kDosReadFault; }},
  };
  for (const Case& test : cases) {
    for (int byte = 0; byte < 256; ++byte) {
      SCOPED_TRACE(std::string(test.what) + ", byte " + std::to_string(byte));
      const char text[1] = {static_cast<char>(byte)};
      Plotted drawn;
      Plots(drawn, test, PlotWavyChar, {text, 1});
      wello_render::PlottedCharacters kept;
      wello_render::KeepPlotsIn(&kept);
      Plotted sketched;
      Plots(sketched, test, SketchWavyChar, {text, 1});
      wello_render::KeepPlotsIn(nullptr);

      EXPECT_EQ(sketched.status, drawn.status);
      EXPECT_EQ(Counts(sketched.machine->services), Counts(drawn.machine->services));
      EXPECT_EQ(sketched.machine->cursorColumn, drawn.machine->cursorColumn);
      EXPECT_EQ(sketched.machine->cursorRow, drawn.machine->cursorRow);
      EXPECT_EQ(sketched.host.bells, drawn.host.bells);
      EXPECT_EQ(sketched.host.errorReport, drawn.host.errorReport);
      if (drawn.status != 0) {
        // Stopped in the write, before the plot: what the write left.
        EXPECT_EQ(sketched.machine->pixels, drawn.machine->pixels);
        EXPECT_TRUE(kept.empty());
      } else {
        EXPECT_TRUE(Blank(*sketched.machine));
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(std::make_tuple(kept[0].column, kept[0].row, kept[0].character),
                  std::make_tuple(test.column, test.row, static_cast<uint8_t>(byte)));
      }
    }
  }
}

}  // namespace
