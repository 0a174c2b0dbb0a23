// The choice of display from a table of rows: the automatic order, a
// display asked for by WELLO_DISPLAY, and the messages built from the rows.

#include "platform/host/display_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wello_test {
namespace {

using platform::DisplayChoice;
using platform::DisplayRow;

bool Usable() { return true; }
bool Unusable() { return false; }
std::unique_ptr<platform::Host> MakeNothing(const platform::Settings&) { return nullptr; }

constexpr DisplayRow Row(std::string_view name, bool usable) {
  return {name, usable ? Usable : Unusable, MakeNothing, "WHY-NOT", "MISSING"};
}

TEST(ChooseDisplay, FollowsTheTableAndTheSetting) {
  struct Case {
    std::vector<DisplayRow> table;
    std::string_view setting;
    std::string chosen;   // the row's name, or empty for none
    bool badSetting;
    std::string problem;
  };
  const DisplayRow first{"first", Unusable, MakeNothing, "it has no first", "no first"};
  const DisplayRow second{"second", Unusable, MakeNothing, "it has no second", "no second"};
  const DisplayRow third{"third", Unusable, MakeNothing, "it has no third", "no third"};
  const Case cases[] = {
      // Unset (empty): the first usable row in the table's order.
      {{Row("a", true), Row("b", true)}, "", "a", false, ""},
      {{Row("a", false), Row("b", true)}, "", "b", false, ""},
      {{Row("a", true), Row("b", false)}, "", "a", false, ""},
      // None usable: what each row misses, in the table's order.
      {{first}, "", "", false, "no display to show the pages in: no first"},
      {{first, second}, "", "", false, "no display to show the pages in: no first and no second"},
      {{first, second, third}, "", "", false, "no display to show the pages in: no first, no second and no third"},
      // Asked for by name: that row, even where an earlier one is usable.
      {{Row("a", true), Row("b", true)}, "b", "b", false, ""},
      {{Row("a", true), second}, "second", "", false, "WELLO_DISPLAY=second, but it has no second"},
      // A name that is no row's, exactly as written: the good names.
      {{Row("a", true), Row("b", true)}, "c", "", true,
       "WELLO_DISPLAY is \"c\"; it can be \"a\" or \"b\", or left unset to choose by itself"},
      {{Row("a", true), Row("b", true), Row("c", true)}, "A", "", true,
       "WELLO_DISPLAY is \"A\"; it can be \"a\", \"b\" or \"c\", or left unset to choose by itself"},
      {{Row("a", true)}, "a ", "", true, "WELLO_DISPLAY is \"a \"; it can be \"a\", or left unset to choose by itself"},
      // Shown as every setting's value is, its control characters escaped.
      {{Row("a", true)}, "\x1B[2Ja", "", true,
       "WELLO_DISPLAY is \"\\e[2Ja\"; it can be \"a\", or left unset to choose by itself"},
  };
  for (const Case& c : cases) {
    const DisplayChoice choice = platform::ChooseDisplay(c.table, c.setting);
    const std::string what = "setting \"" + std::string(c.setting) + "\"";
    EXPECT_EQ(choice.row ? std::string(choice.row->name) : "", c.chosen) << what;
    EXPECT_EQ(choice.badSetting, c.badSetting) << what;
    EXPECT_EQ(choice.problem, c.problem) << what;
  }
}

}  // namespace
}  // namespace wello_test
