// The program's settings: a bad value waits for the graphics mode, so the
// usage screen comes whatever the settings are.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/emulated/machine.h"
#include "platform/host/quoted_text.h"
#include "platform/host/settings.h"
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

// Every setting read from the environment at once, as the program starts.
class ReadSettingsTest : public testing::Test {
 protected:
  static constexpr const char* kNames[] = {"WELLO_DISPLAY", "WELLO_PACE", "WELLO_OVERSCAN", "WELLO_SCALE",
                                           "WELLO_TEXT", "WELLO_INK"};
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    for (const char* name : kNames) ::unsetenv(name);
  }
};

TEST_F(ReadSettingsTest, UnsetOrEmptyGivesTheDefaults) {
  for (const bool empty : {false, true}) {
    if (empty) {
      for (const char* name : kNames) ::setenv(name, "", 1);
    }
    const platform::Settings settings = platform::ReadSettings();
    EXPECT_EQ(settings.display, "");
    EXPECT_EQ(settings.pace, platform::kPeriodPace);
    EXPECT_FALSE(settings.overscan);
    EXPECT_EQ(settings.scale, platform::ScaleFilter::kSharp);
    EXPECT_EQ(settings.text, platform::TextMode::kDos);
    EXPECT_EQ(settings.ink, platform::Ink::kGreen);
    EXPECT_FALSE(settings.textChosen || settings.overscanChosen) << (empty ? "empty" : "unset") << " is not a choice";
    EXPECT_EQ(settings.badSetting, "") << (empty ? "empty" : "unset");
  }
}

TEST_F(ReadSettingsTest, EachGoodValueReachesItsField) {
  ::setenv("WELLO_DISPLAY", "terminal", 1);
  ::setenv("WELLO_PACE", "instant", 1);
  ::setenv("WELLO_OVERSCAN", "1", 1);
  ::setenv("WELLO_SCALE", "nearest", 1);
  ::setenv("WELLO_TEXT", "utf-8", 1);
  ::setenv("WELLO_INK", "amber", 1);
  platform::Settings settings = platform::ReadSettings();
  EXPECT_EQ(settings.ink, platform::Ink::kAmber);
  EXPECT_EQ(settings.display, "terminal");
  EXPECT_TRUE(platform::IsInstant(settings.pace));
  EXPECT_TRUE(settings.overscan);
  EXPECT_EQ(settings.scale, platform::ScaleFilter::kNearest);
  EXPECT_EQ(settings.text, platform::TextMode::kUtf8);
  EXPECT_EQ(settings.badSetting, "");

  ::setenv("WELLO_PACE", "4", 1);
  ::setenv("WELLO_OVERSCAN", "0", 1);
  ::setenv("WELLO_SCALE", "sharp", 1);
  ::setenv("WELLO_TEXT", "dos", 1);
  ::setenv("WELLO_INK", "white", 1);
  settings = platform::ReadSettings();
  EXPECT_EQ(settings.ink, platform::Ink::kWhite);
  ::setenv("WELLO_INK", "green", 1);
  EXPECT_EQ(platform::ReadSettings().ink, platform::Ink::kGreen);
  EXPECT_EQ(settings.pace, *platform::ParsePace("4"));
  EXPECT_FALSE(settings.overscan);
  EXPECT_TRUE(settings.overscanChosen) << "the default, given: the user has chosen it";
  EXPECT_EQ(settings.text, platform::TextMode::kDos);
  EXPECT_TRUE(settings.textChosen);
  EXPECT_EQ(settings.scale, platform::ScaleFilter::kSharp);
}

TEST_F(ReadSettingsTest, ABadValueKeepsItsDefaultAndTheFirstOneIsReported) {
  struct Row {
    const char* name;
    const char* value;
    std::string message;
  };
  const Row rows[] = {
      {"WELLO_PACE", "fast",
       "WELLO_PACE is \"fast\"; " + platform::PaceChoices() + ", or left unset for the period pace"},
      {"WELLO_OVERSCAN", "yes",
       "WELLO_OVERSCAN is \"yes\"; it can be \"1\" (show the pixels beyond the picture) or \"0\", or left unset"},
      {"WELLO_SCALE", "Nearest",
       "WELLO_SCALE is \"Nearest\"; it can be \"sharp\" or \"nearest\", or left unset for sharp"},
      {"WELLO_TEXT", "utf8",
       "WELLO_TEXT is \"utf8\"; it can be \"dos\", \"utf-8\" or \"auto\", or left unset for the file's bytes as "
       "they are"},
      {"WELLO_INK", "pink",
       "WELLO_INK is \"pink\"; it can be \"green\", \"amber\" or \"white\", or left unset for green"},
      {"WELLO_INK", "Amber",
       "WELLO_INK is \"Amber\"; it can be \"green\", \"amber\" or \"white\", or left unset for green"},
  };
  for (const Row& row : rows) {
    Clear();
    ::setenv(row.name, row.value, 1);
    const platform::Settings settings = platform::ReadSettings();
    EXPECT_EQ(settings.badSetting, row.message) << row.name;
    EXPECT_EQ(settings.pace, platform::kPeriodPace) << row.name;
    EXPECT_FALSE(settings.overscan) << row.name;
    EXPECT_EQ(settings.scale, platform::ScaleFilter::kSharp) << row.name;
    EXPECT_EQ(settings.text, platform::TextMode::kDos) << row.name;
    EXPECT_EQ(settings.ink, platform::Ink::kGreen) << row.name;
  }
  Clear();
  ::setenv("WELLO_SCALE", "blurred", 1);
  ::setenv("WELLO_PACE", "0", 1);
  EXPECT_EQ(platform::ReadSettings().badSetting.rfind("WELLO_PACE is \"0\"", 0), 0u) << "the first in the table";
}

TEST(QuotedValue, ControlCharactersAreEscapedAndALongValueCut) {
  struct Row {
    const char* name;
    std::string value;
    std::string shown;
  };
  const std::string sixty(60, 'a');
  const Row rows[] = {
      {"plain", "utf8", "\"utf8\""},
      {"UTF-8 letters stay", "Grüße ╔═╗", "\"Grüße ╔═╗\""},
      {"a terminal's title sequence", "\x1B]0;owned\x07", "\"\\e]0;owned\\x07\""},
      {"a colour sequence and the line ends", "\x1B[31mred\r\n\tx\x7F", "\"\\e[31mred\\r\\n\\tx\\x7f\""},
      {"C1 controls, as UTF-8 and as bare bytes", "\xC2\x9B" "31m \x9B" "31m", "\"\\u009b31m \\x9b31m\""},
      {"no UTF-8", "a\xFF\xC3", "\"a\\xff\\xc3\""},
      {"quotes and backslashes", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"60 characters whole", sixty, "\"" + sixty + "\""},
      {"longer: cut after 60, its length said", std::string(100000, 'a'), "\"" + sixty + "...\" (100000 bytes)"},
      {"cut by characters, not bytes", std::string(70, '\x1B'),
       "\"" + [] { std::string e; for (int i = 0; i < 60; ++i) e += "\\e"; return e; }() + "...\" (70 bytes)"},
  };
  for (const Row& row : rows) EXPECT_EQ(platform::QuotedValue(row.value), row.shown) << row.name;
}

TEST_F(ReadSettingsTest, ABadValueIsShownEscapedAndCut) {
  for (const char* name : kNames) {
    if (std::string_view(name) == "WELLO_DISPLAY") continue;  // checked against the table of displays
    Clear();
    ::setenv(name, ("\x1B[2J" + std::string(100000, 'x')).c_str(), 1);
    const std::string message = platform::ReadSettings().badSetting;
    EXPECT_EQ(message.rfind(std::string(name) + " is \"\\e[2J" + std::string(56, 'x') + "...\" (100004 bytes); ", 0), 0u)
        << message;
    EXPECT_LT(message.size(), 400u) << name;
  }
}

TEST_F(ReadSettingsTest, TheMachineIsMadeFromTheRecord) {
  platform::Settings settings;
  settings.pace = *platform::ParsePace("instant");
  settings.overscan = true;
  settings.text = platform::TextMode::kUtf8;
  settings.ink = platform::Ink::kAmber;
  settings.badSetting = "WELLO_X is wrong";
  platform::Machine machine;
  EXPECT_EQ(machine.dac, platform::PcPalette()) << "the DAC as the BIOS loads it, before the settings";
  int opened = 0;
  machine.openFile = [&opened](const std::string&, int& dosError) -> std::unique_ptr<platform::ByteSource> {
    ++opened;
    dosError = 2;
    return nullptr;
  };
  platform::ApplySettings(settings, machine);
  EXPECT_TRUE(platform::IsInstant(machine.pace));
  EXPECT_TRUE(machine.overscan);
  EXPECT_EQ(machine.dac, platform::PaletteWithInk(platform::Ink::kAmber));
  EXPECT_EQ(machine.badSetting, "WELLO_X is wrong");
  int dosError = 0;
  EXPECT_EQ(machine.openFile("A.TXT", dosError), nullptr);
  EXPECT_EQ(opened, 1) << "the files still come from the machine's opener, through the filter";
  EXPECT_EQ(dosError, 2);
}

}  // namespace
