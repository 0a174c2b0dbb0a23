// File names as lines and titles show them.

#include <gtest/gtest.h>

#include <string>

#include "platform/command_line.h"
#include "platform/host/quoted_text.h"

namespace {

TEST(QuotedName, ControlsAndBytesThatAreNoUtf8AreEscapedAndACutCharacterDropped) {
  struct Row {
    const char* name;
    std::string fileName;
    std::string shown;
  };
  const std::string umlauts39 = [] {
    std::string text;
    for (int i = 0; i < 39; ++i) text += "\xC3\xA4";
    return text;
  }();
  const std::string seventyEight(78, 'n');
  const std::string escapes79 = [] {
    std::string text;
    for (std::size_t i = 0; i < platform::kMaxFileNameLength; ++i) text += "\\e";
    return text;
  }();
  const Row rows[] = {
      {"plain", "README.md", "\"README.md\""},
      {"UTF-8 letters stay", "Grüße.txt", "\"Grüße.txt\""},
      {"C1 controls as bare bytes: an xterm's title sequence",
       "\x9D" "0;pwned\x9C.txt", "\"\\x9d0;pwned\\x9c.txt\""},
      {"C1 controls as UTF-8", "\xC2\x9D" "0;x\xC2\x9C", "\"\\u009d0;x\\u009c\""},
      {"C0 controls and DEL", "\x1B]2;x\x07\x7F", "\"\\e]2;x\\x07\\x7f\""},
      {"quotes and backslashes", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"bytes that are no UTF-8 within the name", "a\xFF" "b\xC3", "\"a\\xffb\\xc3\""},
      // The viewer opens 79 bytes; a character cut there is not shown.
      {"79 bytes ending inside a two-byte character", umlauts39 + "\xC3", "\"" + umlauts39 + "\""},
      {"79 bytes ending inside a four-byte character", seventyEight.substr(2) + "\xF0\x9F\x98",
       "\"" + seventyEight.substr(2) + "\""},
      {"79 bytes ending on a whole character", seventyEight + "n", "\"" + seventyEight + "n\""},
      {"79 bytes ending in a byte that starts nothing", seventyEight + "\xFF", "\"" + seventyEight + "\\xff\""},
      {"the longest name whole, not cut after 60 characters as a value",
       std::string(platform::kMaxFileNameLength, '\x1B'), "\"" + escapes79 + "\""},
      {"shorter names end inside a character as they are", "a\xE2\x82", "\"a\\xe2\\x82\""},
  };
  for (const Row& row : rows) EXPECT_EQ(platform::QuotedName(row.fileName), row.shown) << row.name;
}

}  // namespace
