// WELLO_DISPLAY's values.

#include "platform/display_setting.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Pins down which values ParseDisplaySetting accepts and what it reports for the others. Each case
// also checks that error is filled exactly when no setting comes back, so a caller may go by
// either.
TEST(ParseDisplaySetting, KnowsWindowTerminalAndUnset) {
  struct Case {
    const char* value;
    std::optional<DisplaySetting> setting;
  };
  // Matching is exact: a capital letter or a trailing blank is enough for refusal, while null and
  // empty both mean the automatic choice.
  const Case cases[] = {
      {nullptr, DisplaySetting::kAutomatic}, {"", DisplaySetting::kAutomatic},
      {"window", DisplaySetting::kWindow},   {"terminal", DisplaySetting::kTerminal},
      {"Terminal", std::nullopt},            {"tty", std::nullopt},
      {"window ", std::nullopt},             {"sdl", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(ParseDisplaySetting(c.value, error), c.setting) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(error.empty(), c.setting.has_value()) << (c.value ? c.value : "(unset)");
  }
}

TEST(ParseDisplaySetting, NamesTheBadValueAndTheGoodOnes) {
  std::string error;
  ASSERT_FALSE(ParseDisplaySetting("tty", error));
  // Searched for with its quotes, so the value must appear quoted in the message.
  EXPECT_NE(error.find("\"tty\""), std::string::npos) << error;
  EXPECT_NE(error.find("window"), std::string::npos) << error;
  EXPECT_NE(error.find("terminal"), std::string::npos) << error;
}

}  // namespace
}  // namespace platform
