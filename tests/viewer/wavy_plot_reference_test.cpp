// PlotWavyChar against the plain per-pixel plot of the same formula: the
// renderer may be as fast as it likes, but its pictures must be the plain
// plot's pictures, pixel for pixel.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "plain/plain_wavy_plot.h"
#include "platform/emulated/machine.h"
#include "platform/memory/scripted_host.h"
#include "platform/screen.h"
#include "video/video_bios.h"
#include "viewer/wavy_glyph.h"

namespace {

static_assert(plain::kWidth == platform::kScreenWidth && plain::kHeight == platform::kScreenHeight);

// A machine in the display mode with text drawn as glyphs, made the active
// one for the renderer, and the plain plot's picture beside it.
class WavyPlotReference : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_->host = &host_;
    platform::activeMachine = machine_.get();
    SetVideoMode(platform::kGraphicsMode);
    platform::DrawTextThroughVideoBios();
  }
  void TearDown() override { platform::activeMachine = nullptr; }

  void Plot(int16_t Col, int16_t Row, uint8_t ch) {
    const char S[1] = {static_cast<char>(ch)};
    PlotWavyChar(Col, Row, std::string_view(S, 1));
    plain::PlotWavyCharPlain(*reference_, Col, Row, ch, machine_->attribute);
  }

  // The first pixel where the two pictures differ, as text, or "".
  std::string FirstDifference() const {
    for (int i = 0; i < plain::kWidth * plain::kHeight; ++i) {
      if (machine_->pixels[i] != (*reference_)[i]) {
        return "at x " + std::to_string(i % plain::kWidth) + ", y " + std::to_string(i / plain::kWidth) +
               ": " + std::to_string(machine_->pixels[i]) + " where the plain plot has " +
               std::to_string((*reference_)[i]);
      }
    }
    return "";
  }

  void ClearBoth() {
    SetVideoMode(platform::kGraphicsMode);
    reference_->fill(0);
  }

  platform::ScriptedHost host_;
  std::unique_ptr<platform::Machine> machine_ = std::make_unique<platform::Machine>();
  std::unique_ptr<plain::Picture> reference_ = std::make_unique<plain::Picture>();
};

// Every character, at the page's corners and beyond the picture's right and
// lower edges (columns 79 and 80, row 23), one at a time on a clear screen.
TEST_F(WavyPlotReference, EveryCharacterAtEveryKindOfPlaceMatchesThePlainPlot) {
  struct Place {
    int16_t Col, Row;
  };
  constexpr Place kPlaces[] = {{1, 1}, {2, 1}, {40, 12}, {78, 22}, {79, 1}, {80, 23}, {1, 23}};
  for (const Place place : kPlaces) {
    for (int ch = 0; ch < 256; ++ch) {
      ClearBoth();
      Plot(place.Col, place.Row, static_cast<uint8_t>(ch));
      ASSERT_EQ(FirstDifference(), "") << "character " << ch << " at (" << place.Col << ", " << place.Row << ")";
    }
  }
}

// A whole page drawn without clearing, every character code in turn, in the
// usual attribute, in one whose colour is not 7, and in colour 0 (which
// plots nothing): neighbours must not disturb each other.
TEST_F(WavyPlotReference, FullPagesInSeveralAttributesMatchThePlainPlot) {
  for (const uint8_t attribute : {uint8_t{0x07}, uint8_t{0x1A}, uint8_t{0x70}, uint8_t{0x00}}) {
    ClearBoth();
    machine_->attribute = attribute;
    int index = 0;
    for (int16_t Row = 1; Row <= 23; ++Row) {
      for (int16_t Col = 1; Col <= 80; ++Col) Plot(Col, Row, static_cast<uint8_t>(index++ * 7));
    }
    ASSERT_EQ(FirstDifference(), "") << "attribute " << int{attribute};
  }
}

}  // namespace
