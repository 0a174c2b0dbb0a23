// The pace of the old machine: the services a page calls are counted, and
// the counts give its time at each pace.

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <string>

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
