// The program's settings: a bad value waits for the graphics mode, so the
// usage screen comes whatever the settings are.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/host/settings.h"
#include "platform/machine.h"
#include "tests/support/viewer_harness.h"

namespace {

using wello_test::RunViewer;
using wello_test::WriteFixture;

TEST(Settings, ABadValueEndsTheProgramOnlyAsTheGraphicsModeIsEntered) {
  const std::string file = WriteFixture("text");
  struct Row {
    const char* name;
    std::string commandTail;
    int status;
    const char* stderrText;
  };
  const Row rows[] = {
      {"no file name: the usage screen", "", 1, ""},
      {"a file that cannot be opened: the usage screen", file + ".missing", 1, ""},
      {"a file to show: the setting's message", file, platform::kBadSettingStatus, "wello: WELLO_X is wrong\n"},
  };
  for (const Row& row : rows) {
    testing::internal::CaptureStderr();
    const auto run = RunViewer(row.commandTail, {.badSetting = "WELLO_X is wrong"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), row.stderrText) << row.name;
    EXPECT_EQ(run.status, row.status) << row.name;
    EXPECT_EQ(run.modeChanges, 0) << row.name << ": nothing is drawn";
    EXPECT_EQ(wello_test::TextRow(*run.machine, 2).rfind("WELLO, der etwas andere", 0) == 0, row.status == 1)
        << row.name;
  }
}

std::optional<int> ParseSmallNumber(std::string_view value, std::string& error) {
  if (value.empty()) return 5;
  if (value.size() == 1 && value[0] >= '0' && value[0] <= '9') return value[0] - '0';
  error = "WELLO_NUMBER is \"" + std::string(value) + "\"; it can be a digit";
  return std::nullopt;
}

TEST(Settings, ReadSettingParsesAndHoldsTheFirstBadValue) {
  platform::Machine machine;
  ::unsetenv("WELLO_NUMBER");
  EXPECT_EQ(platform::ReadSetting(machine, "WELLO_NUMBER", ParseSmallNumber, 0), 5) << "unset";
  ::setenv("WELLO_NUMBER", "7", 1);
  EXPECT_EQ(platform::ReadSetting(machine, "WELLO_NUMBER", ParseSmallNumber, 0), 7);
  EXPECT_EQ(machine.badSetting, "");
  ::setenv("WELLO_NUMBER", "seven", 1);
  EXPECT_EQ(platform::ReadSetting(machine, "WELLO_NUMBER", ParseSmallNumber, 0), 0) << "the fallback";
  ::setenv("WELLO_NUMBER", "eight", 1);
  platform::ReadSetting(machine, "WELLO_NUMBER", ParseSmallNumber, 0);
  EXPECT_EQ(machine.badSetting, "WELLO_NUMBER is \"seven\"; it can be a digit");
  ::unsetenv("WELLO_NUMBER");
}

}  // namespace
