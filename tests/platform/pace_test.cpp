// The pace of the old machine: the services a page calls are counted, and
// the counts give its time at each pace.

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <string>

#include "platform/emulated/machine.h"
#include "platform/font.h"
#include "platform/pace.h"
#include "tests/support/viewer_harness.h"

namespace {

using namespace std::chrono_literals;
using platform::Pace;
using platform::ServiceCalls;
using platform::VirtualTime;
using wello_test::RunViewer;
using wello_test::WriteFixture;

int LitPixels(uint8_t character) {
  int lit = 0;
  for (const uint8_t line : platform::kPcFont[character]) lit += std::popcount(line);
  return lit;
}

// "ab" and nothing else, worked out from the page rules: two characters
// plotted, each with 135 reads and 135 erasing writes; one key test (after
// a; after b the end-of-file test stops the row and then the page); the
// file's buffer asked for by the first read and by every end-of-file test
// on the used-up buffer (after b, for the row, after the key); the mode set
// at the start and after the key, and the text mode at the end.
TEST(Pace, TheServicesOfAPageAreCountedAndTimedAtEachPace) {
  const auto run = RunViewer(WriteFixture("ab"), {.pace = platform::kPeriodPace});
  ASSERT_EQ(run.status, 0);
  const ServiceCalls& calls = run.machine->services;
  const uint64_t lit = LitPixels('a') + LitPixels('b');
  EXPECT_EQ(calls.pixelReads, 2u * 135);
  EXPECT_EQ(calls.pixelsErased, 2u * 135);
  EXPECT_EQ(calls.pixelsLit, lit);
  EXPECT_EQ(calls.biosCharacters, 2u);
  EXPECT_EQ(calls.keyTests, 1u);
  EXPECT_EQ(calls.bufferRefills, 4u);
  EXPECT_EQ(calls.graphicsModeSets, 2u);
  EXPECT_EQ(calls.textModeSets, 1u);

  // The time is each count at its own cost in the table: the period
  // machine's, and a table of costs each a power of ten apart, where a count
  // weighed by another's cost would show.
  const auto timeAt = [&](const platform::ServiceCosts& c) {
    const int64_t plotted = 135 * c.pixelRead + 135 * c.pixelErased + c.biosCharacter;
    return std::chrono::nanoseconds(2 * plotted + static_cast<int64_t>(lit) * c.pixelLit + 2 * c.graphicsModeSet +
                                    c.textModeSet + 4 * c.bufferRefill + c.keyTest);
  };
  const std::chrono::nanoseconds period = timeAt(platform::kPeriodCosts);
  EXPECT_EQ(VirtualTime(calls, platform::kPeriodPace), period);
  const platform::ServiceCosts apart{1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000};
  EXPECT_EQ(VirtualTime(calls, Pace{apart, 1}), timeAt(apart));
  EXPECT_EQ(VirtualTime(calls, platform::kInstantPace), 0ns);
  EXPECT_EQ(RunViewer(WriteFixture("ab")).machine->services.pixelReads, 0u) << "nothing is counted at the instant pace";
  struct Row {
    double factor;
    std::chrono::nanoseconds time;
  };
  for (const Row row : {Row{4, period / 4}, Row{0.5, period * 2}, Row{1, period}}) {
    EXPECT_EQ(VirtualTime(calls, Pace{platform::kPeriodCosts, row.factor}), row.time) << "factor " << row.factor;
  }
}

// The period machine draws a page of 1,000 characters in about 5-8 s.
TEST(Pace, APageOfProseTakesThePeriodMachineSecondsToDraw) {
  const std::string line = "The quick brown fox jumps over the lazy dog, 1234567890 times; pack it.";
  std::string text;
  int characters = 0;
  while (characters < 1000) {
    text += line + "\r\n";
    for (const char c : line) characters += c != ' ';
  }
  const auto run = RunViewer(WriteFixture(text), {.pace = platform::kPeriodPace});
  ASSERT_EQ(run.pages.size(), 1u);
  const auto perCharacter = VirtualTime(run.machine->services, platform::kPeriodPace) / characters;
  EXPECT_GE(perCharacter, 5ms);
  EXPECT_LE(perCharacter, 8ms);
}

TEST(Pace, APaceIsPeriodInstantOrAFactorOfThePeriodPace) {
  struct Row {
    const char* text;
    std::optional<Pace> pace;
  };
  const Row rows[] = {
      {"", platform::kPeriodPace},
      {"period", platform::kPeriodPace},
      {"instant", platform::kInstantPace},
      {"4", Pace{platform::kPeriodCosts, 4}},
      {"0.5", Pace{platform::kPeriodCosts, 0.5}},
      {"1e2", Pace{platform::kPeriodCosts, 100}},
      {"1e+2", Pace{platform::kPeriodCosts, 100}},
      {"1E4", Pace{platform::kPeriodCosts, 10000}},
      {"5e-1", Pace{platform::kPeriodCosts, 0.5}},
      {".5", Pace{platform::kPeriodCosts, 0.5}},
      {"2.", Pace{platform::kPeriodCosts, 2}},
      {"+4", std::nullopt},
      {"1e", std::nullopt},
      {"e4", std::nullopt},
      {".", std::nullopt},
      {"1e4.5", std::nullopt},
      {"1-2", std::nullopt},
      {"1e+-2", std::nullopt},
      {"--2", std::nullopt},
      {"0.01", Pace{platform::kPeriodCosts, 0.01}},
      {"10000", Pace{platform::kPeriodCosts, 10000}},
      {"0", std::nullopt},
      {"-2", std::nullopt},
      {"0.005", std::nullopt},
      {"20000", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"4x", std::nullopt},
      {" 4", std::nullopt},
      {"Instant", std::nullopt},
      {"fast", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(platform::ParsePace(row.text), row.pace) << '"' << row.text << '"';
}

}  // namespace

namespace {

using platform::PaceStep;

// The user's pace keys: halving and doubling within the factors a pace can
// have, and the toggle between the period pace and instant.
TEST(Pace, TheUsersKeysStepThePaceWithinItsBounds) {
  const Pace period = platform::kPeriodPace;
  const Pace instant = platform::kInstantPace;
  const auto factor = [](double value) { return Pace{platform::kPeriodCosts, value}; };
  struct Row {
    const char* name;
    Pace from;
    PaceStep step;
    Pace to;
  };
  const Row rows[] = {
      {"period, slower", period, PaceStep::kSlower, factor(0.5)},
      {"period, faster", period, PaceStep::kFaster, factor(2)},
      {"half, faster: the period pace again", factor(0.5), PaceStep::kFaster, period},
      {"0.015, slower: the slowest", factor(0.015), PaceStep::kSlower, factor(platform::kSlowestFactor)},
      {"the slowest, slower: still it", factor(platform::kSlowestFactor), PaceStep::kSlower,
       factor(platform::kSlowestFactor)},
      {"8192, faster: the fastest", factor(8192), PaceStep::kFaster, factor(platform::kFastestFactor)},
      {"the fastest, faster: still it", factor(platform::kFastestFactor), PaceStep::kFaster,
       factor(platform::kFastestFactor)},
      {"instant, faster: still instant", instant, PaceStep::kFaster, instant},
      {"instant, slower: the fastest factor", instant, PaceStep::kSlower, factor(platform::kFastestFactor)},
      {"period, toggled: instant", period, PaceStep::kPeriodOrInstant, instant},
      {"instant, toggled: the period pace", instant, PaceStep::kPeriodOrInstant, period},
      {"a factor, toggled: instant", factor(4), PaceStep::kPeriodOrInstant, instant},
  };
  for (const Row& row : rows) EXPECT_EQ(platform::SteppedPace(row.from, row.step), row.to) << row.name;

  EXPECT_EQ(platform::PaceLabel(period), "");
  EXPECT_EQ(platform::PaceLabel(instant), "instant");
  EXPECT_EQ(platform::PaceLabel(factor(4)), "4x");
  EXPECT_EQ(platform::PaceLabel(factor(0.25)), "0.25x");
}

// At a change of pace the work done so far is due at once: the page goes on
// from where it stands at the new pace, with no burst of drawing to catch
// up and no pause.
TEST(Pace, AStepOfThePaceGoesOnFromWhereTheDrawingStands) {
  using Clock = platform::MachineClock::Clock;
  platform::Machine machine;
  machine.pace = platform::kPeriodPace;
  const Clock::time_point start = Clock::now();
  ServiceCalls& calls = machine.services;
  EXPECT_EQ(machine.clock.Due(calls, machine.pace, start), start);
  calls.pixelsLit = 10000;
  const auto tenThousandLit = VirtualTime(calls, machine.pace);
  ASSERT_GT(tenThousandLit, 10ms) << "a stretch of drawing long enough to tell a pause";
  EXPECT_EQ(machine.clock.Due(calls, machine.pace, start), start + tenThousandLit);

  // The wall clock hardly moves here: without the restart, the work drawn
  // would be due tens of milliseconds ahead (a pause), or long ago at a
  // faster pace once the page had run on.
  for (const PaceStep step : {PaceStep::kFaster, PaceStep::kSlower, PaceStep::kSlower}) {
    const Clock::time_point before = Clock::now();
    platform::StepPace(machine, step);
    const Clock::time_point due = machine.clock.Due(calls, machine.pace, Clock::now());
    EXPECT_GE(due, before) << "no burst: nothing is owed";
    EXPECT_LE(due, Clock::now()) << "no pause: what is drawn is due";
    const ServiceCalls drawn = calls;
    calls.pixelsLit += 10000;
    const auto stretch = machine.clock.Due(calls, machine.pace, due) - due;
    EXPECT_EQ(stretch, VirtualTime(calls, machine.pace) - VirtualTime(drawn, machine.pace));
    EXPECT_NEAR(std::chrono::duration<double>(stretch).count(),
                std::chrono::duration<double>(tenThousandLit).count() / machine.pace.factor, 1e-6)
        << "the next stretch takes its time at the new pace, factor " << machine.pace.factor;
  }
  platform::StepPace(machine, PaceStep::kPeriodOrInstant);
  EXPECT_TRUE(platform::IsInstant(machine.pace));
}

}  // namespace
