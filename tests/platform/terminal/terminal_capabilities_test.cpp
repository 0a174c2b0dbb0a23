// What a terminal can show: the choice of protocol and colours, and the
// terminal's replies (its device attributes, its cell size) among keys.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/terminal/terminal_capabilities.h"

namespace platform {
namespace {

using P = PictureProtocol;
using C = PictureColours;

// Each row pairs what is known about a terminal with the picture mode it must yield, so a change
// to the order of preference shows up under the name of the row it breaks.
TEST(ChooseTerminalPicture, TakesTheBestTheTerminalCanShow) {
  struct Case {
    const char* name;
    TerminalFacts facts;
    TerminalPicture picture;
  };
  // Fills TerminalFacts by position, so the argument order has to follow its fields; swapping the
  // two leading bools would still compile. The last argument has three states: true or false is
  // the terminal's own answer about sixel, and nullopt means it gave none. Passthrough is not a
  // parameter and is set separately below.
  const auto facts = [](bool sixel, bool kitty, C colours, std::string term, std::string program,
                        std::string colorTerm, bool multiplexer, std::optional<bool> answered) {
    return TerminalFacts{sixel, kitty, colours, term, program, colorTerm, multiplexer, answered};
  };
  // The mlterm and foot rows both have sixel in the database: an answer of false turns mlterm to
  // symbols, while foot, with no answer, keeps sixel.
  const Case cases[] = {
      {"kitty", facts(false, true, C::kDirect, "xterm-kitty", "", "", false, false), {P::kKitty, C::kDirect}},
      {"kitty inside tmux draws symbols",
       facts(false, true, C::kDirect, "xterm-kitty", "tmux", "", true, false), {P::kSymbols, C::kDirect}},
      {"ghostty, unknown to the database",
       facts(false, false, C::kIndexed256, "xterm-ghostty", "ghostty", "", false, std::nullopt),
       {P::kKitty, C::kIndexed256}},
      {"xterm started as a VT340 says it draws sixel",
       facts(false, false, C::kIndexed256, "xterm", "", "", false, true), {P::kSixel, C::kIndexed256}},
      {"xterm as a VT100 does not", facts(false, false, C::kIndexed256, "xterm", "", "", false, false),
       {P::kSymbols, C::kIndexed256}},
      {"a terminal's answer outweighs the database",
       facts(true, false, C::kIndexed256, "mlterm", "", "", false, false), {P::kSymbols, C::kIndexed256}},
      {"without an answer the database decides",
       facts(true, false, C::kIndexed256, "foot", "", "", false, std::nullopt), {P::kSixel, C::kIndexed256}},
      {"COLORTERM brings 24-bit colour", facts(false, false, C::kIndexed256, "xterm", "", "truecolor", false, false),
       {P::kSymbols, C::kDirect}},
      {"24bit spelt the other way", facts(false, false, C::kSixteen, "xterm", "", "24bit", false, false),
       {P::kSymbols, C::kDirect}},
      {"the Linux console has 16", facts(false, false, C::kSixteen, "linux", "", "", false, false),
       {P::kSymbols, C::kSixteen}},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseTerminalPicture(c.facts), c.picture) << c.name;

  // Inside tmux that passes pictures on, the facts are the outer terminal's.
  TerminalFacts throughTmux = facts(false, false, C::kIndexed256, "tmux-256color", "tmux", "", true, true);
  // Without this flag a multiplexer rules out kitty, as the second row of the table shows.
  throughTmux.tmuxPassthrough = true;
  EXPECT_EQ(ChooseTerminalPicture(throughTmux), (TerminalPicture{P::kSixel, C::kIndexed256, true}))
      << "sixel through tmux";
  // The sixel answer is still true here, so this also checks that kitty is preferred when both are
  // possible.
  throughTmux.databaseKitty = true;
  EXPECT_EQ(ChooseTerminalPicture(throughTmux), (TerminalPicture{P::kKitty, C::kIndexed256, true}))
      << "kitty through tmux";
  // Starts from new facts to drop the kitty flag set above; with no pixel protocol left, the
  // result's passthrough flag must be false although the fact is true.
  throughTmux = facts(false, false, C::kIndexed256, "tmux-256color", "tmux", "", true, false);
  throughTmux.tmuxPassthrough = true;
  EXPECT_EQ(ChooseTerminalPicture(throughTmux), (TerminalPicture{P::kSymbols, C::kIndexed256, false}))
      << "symbols through tmux are tmux's own";
}

TEST(ChooseTerminalPicture, TakesItermImagesWhereTheTerminalSpeaksThem) {
  TerminalFacts iterm;
  iterm.termProgram = "iTerm.app";
  iterm.databaseIterm2 = true;
  iterm.answeredSixel = true;  // iTerm2 draws sixel too, less well
  EXPECT_EQ(ChooseTerminalPicture(iterm).protocol, P::kIterm2);
  TerminalFacts wezterm;
  // The database's iTerm2 flag stays unset, so the program's name alone has to outrank the sixel
  // entry.
  wezterm.termProgram = "WezTerm";
  wezterm.databaseSixel = true;
  EXPECT_EQ(ChooseTerminalPicture(wezterm).protocol, P::kIterm2);
  // The other facts are kept, so the choice falls back to the sixel answer instead of going
  // straight to symbols.
  iterm.insideMultiplexer = true;
  EXPECT_EQ(ChooseTerminalPicture(iterm).protocol, P::kSixel) << "inside tmux without its passthrough";
}

TEST(FindDeviceAttributesReply, FindsTheReplyAmongKeysAndReadsSixel) {
  struct Case {
    std::string before, reply, after;
    bool sixel;
  };
  // Attribute 4 means sixel, and it must match as a whole number after the class: 64;14 contains
  // the digit but does not count.
  const Case cases[] = {
      {"", "\x1b[?63;1;2;4;6;9;15;16;22;28c", "", true},  // xterm as a VT340
      {"", "\x1b[?1;2c", "", false},                       // xterm as a VT100, tmux
      {"", "\x1b[?62;22c", "", false},
      {"", "\x1b[?4c", "", false},  // the first number is the class, not an attribute
      {"", "\x1b[?64;14c", "", false},
      {"ab", "\x1b[?62;4c", "\r", true},
      {"\x1b[A", "\x1b[?62;4;22c", "x", true},
  };
  for (const Case& c : cases) {
    const std::optional<DeviceAttributesReply> reply = FindDeviceAttributesReply(c.before + c.reply + c.after);
    // Stops the test before an empty optional is dereferenced below. The message leaves out the
    // reply's escape byte, so printing it cannot act on the terminal.
    ASSERT_TRUE(reply) << c.reply.substr(1);
    EXPECT_EQ(reply->begin, c.before.size()) << c.reply.substr(1);
    // The end is one past the final c, so begin and end cut out exactly the reply and leave the
    // keys around it.
    EXPECT_EQ(reply->end, c.before.size() + c.reply.size()) << c.reply.substr(1);
    EXPECT_EQ(reply->sixel, c.sixel) << c.reply.substr(1);
  }
  // In order: no final c, no question mark, another escape sequence breaking in before the c, and
  // no input.
  for (const std::string bytes : {"\x1b[?62;4", "\x1b[62;4c", "\x1b[?62;4;\x1b[Ac", ""}) {
    EXPECT_FALSE(FindDeviceAttributesReply(bytes)) << bytes;
  }
}

TEST(FindCellSizeReply, ReadsTheCellSizeAmongOtherBytes) {
  // The height comes before the width. The reply takes bytes 1 to 9, between a key and a device
  // attributes reply that must not be taken for part of it.
  const std::string bytes = "a\x1b[6;13;6t\x1b[?1;2c";
  const std::optional<CellSizeReply> reply = FindCellSizeReply(bytes);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->begin, 1u);
  EXPECT_EQ(reply->end, 10u);
  EXPECT_EQ(reply->width, 6);
  EXPECT_EQ(reply->height, 13);
  // In order: a missing width, no final t, a report that starts with 4 instead of 6, a height of
  // zero, and no input.
  for (const std::string other : {"\x1b[6;13t", "\x1b[6;13;6", "\x1b[4;546;720t", "\x1b[6;0;6t", ""}) {
    EXPECT_FALSE(FindCellSizeReply(other)) << other.substr(1);
  }
}

}  // namespace
}  // namespace platform
