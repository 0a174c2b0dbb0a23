// Which terminals are given a title.

#include <gtest/gtest.h>

#include "platform/terminal/terminal_title.h"

namespace {

TEST(TerminalTakesTitle, TheXtermFamilyAndItsKinButNotTheConsoleNorANameThatOnlyStartsAlike) {
  struct Row {
    const char* term;
    bool titled;
  };
  // A bare prefix match would fail these rows: st-256color takes a title but stupid does not, and
  // xterm-256color does but xtermish does not.
  const Row rows[] = {
      {"xterm", true},          {"xterm-256color", true}, {"xterm-kitty", true},
      {"screen.xterm-256color", true}, {"tmux-256color", true}, {"rxvt-unicode-256color", true},
      {"st-256color", true},    {"alacritty", true},      {"foot", true},
      {"linux", false},         {"dumb", false},          {"vt100", false},
      {"", false},              {"stupid", false},        {"xtermish", false},
  };
  // A mismatch does not stop the loop, so one run reports each failing row by its terminal name.
  for (const Row& row : rows) EXPECT_EQ(platform::TerminalTakesTitle(row.term), row.titled) << row.term;
}

}  // namespace
