#include "platform/command_line.h"

#include <gtest/gtest.h>

#include "platform/emulated/machine.h"

namespace {

TEST(CommandLine, FirstWordIsTheFileName) {
  const std::string long100(100, 'n');
  const struct {
    std::string tail;
    std::string word;
  } cases[] = {
      {"", ""},
      {"   \t ", ""},
      {"file.txt", "file.txt"},
      {"  file.txt  more words", "file.txt"},
      {"a\tb", "a"},
      {std::string("\x01" "a\x1f" "b", 4), "a"},
      {"\"quoted name\"", "\"quoted"},
      {"gr\xc3\xbc\xc3\x9f" "e.txt x", "gr\xc3\xbc\xc3\x9f" "e.txt"},
      {long100, long100.substr(0, 79)},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::FirstWord(c.tail), c.word) << c.tail;
}

TEST(CommandLine, HostArgumentsAreJoinedByBlanks) {
  const char* argv[] = {"wello", "my file.txt", "x"};
  EXPECT_EQ(platform::CommandTailFromArguments(3, argv), "my file.txt x");
  EXPECT_EQ(platform::FirstWord(platform::CommandTailFromArguments(3, argv)), "my");
  EXPECT_EQ(platform::CommandTailFromArguments(1, argv), "");
}

}  // namespace
