// Figures for the wave glyph renderer: one character, and a full page of
// 1,840 non-blank characters, each beside the plain per-pixel plot of the
// same characters.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "plain/plain_wavy_plot.h"
#include "platform/emulated/machine.h"
#include "platform/memory/scripted_host.h"
#include "platform/screen.h"
#include "video/video_bios.h"
#include "viewer/wavy_glyph.h"

namespace {

constexpr int kPageColumns = 80;
constexpr int kPageRows = 23;

// The printable characters in turn: every one has set pixels.
uint8_t PageCharacter(int index) { return static_cast<uint8_t>('!' + index % 94); }

// A machine in the viewer's display mode, made the active one.
class GraphicsMachine {
 public:
  GraphicsMachine() {
    machine_->host = &host_;
    platform::activeMachine = machine_.get();
    SetVideoMode(platform::kGraphicsMode);
    platform::DrawTextThroughVideoBios();
  }
  ~GraphicsMachine() { platform::activeMachine = nullptr; }
  const platform::Machine& machine() const { return *machine_; }

 private:
  platform::ScriptedHost host_;
  std::unique_ptr<platform::Machine> machine_ = std::make_unique<platform::Machine>();
};

void BM_PlotWavyChar_OneCharacter(benchmark::State& state) {
  GraphicsMachine screen;
  const char S[1] = {'W'};
  for (auto _ : state) {
    PlotWavyChar(40, 12, std::string_view(S, 1));
    benchmark::ClobberMemory();
  }
}

void BM_PlotWavyChar_FullPage(benchmark::State& state) {
  GraphicsMachine screen;
  for (auto _ : state) {
    int index = 0;
    for (int16_t Row = 1; Row <= kPageRows; ++Row) {
      for (int16_t Col = 1; Col <= kPageColumns; ++Col) {
        const char S[1] = {static_cast<char>(PageCharacter(index++))};
        PlotWavyChar(Col, Row, std::string_view(S, 1));
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPageColumns * kPageRows);
}

void BM_PlainPerPixel_OneCharacter(benchmark::State& state) {
  auto picture = std::make_unique<plain::Picture>();
  for (auto _ : state) {
    plain::PlotWavyCharPlain(*picture, 40, 12, 'W');
    benchmark::ClobberMemory();
  }
}

void BM_PlainPerPixel_FullPage(benchmark::State& state) {
  auto picture = std::make_unique<plain::Picture>();
  for (auto _ : state) {
    int index = 0;
    for (int16_t Row = 1; Row <= kPageRows; ++Row) {
      for (int16_t Col = 1; Col <= kPageColumns; ++Col) {
        plain::PlotWavyCharPlain(*picture, Col, Row, PageCharacter(index++));
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPageColumns * kPageRows);
}

}  // namespace

BENCHMARK(BM_PlotWavyChar_OneCharacter);
BENCHMARK(BM_PlainPerPixel_OneCharacter);
BENCHMARK(BM_PlotWavyChar_FullPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPerPixel_FullPage)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
