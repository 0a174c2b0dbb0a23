// File names as lines and titles show them.

#include <gtest/gtest.h>

#include <cstdio>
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

// The word the shell reads back from ShellWord's form is the word itself,
// and that form holds no control character: the line that offers it is
// plain text.
TEST(ShellWord, TheShellTakesTheWordBackUnchanged) {
  struct Row {
    const char* name;
    std::string word;
    std::string quoted;
  };
  const Row rows[] = {
      {"plain", "README.md", "README.md"},
      {"a path with the plain signs", "/tmp/a_b-c+d@e%f=g:h,i.txt", "/tmp/a_b-c+d@e%f=g:h,i.txt"},
      {"a blank", "my file.txt", "'my file.txt'"},
      {"an apostrophe", "it's", "'it'\\''s'"},
      {"shell signs", "$(rm -rf x);`y`*?~!&|<>#\"", "'$(rm -rf x);`y`*?~!&|<>#\"'"},
      {"UTF-8 letters", "Grüße.txt", "'Grüße.txt'"},
      {"the empty word", "", "''"},
      {"C1 controls as bare bytes", "\x9D" "0;pwned\x9C.txt", "$'\\x9d0;pwned\\x9c.txt'"},
      {"a C1 control as UTF-8, beside letters kept", "ä\xC2\x9B" "1m", "$'ä\\xc2\\x9b1m'"},
      {"Esc, a line feed, DEL, an apostrophe and a backslash", "\x1B\n\x7F'\\", "$'\\x1b\\x0a\\x7f\\'\\\\'"},
      {"bytes that are no UTF-8, a character broken off", "a\xFF\xC3", "$'a\\xff\\xc3'"},
  };
  for (const Row& row : rows) {
    const std::string quoted = platform::ShellWord(row.word);
    EXPECT_EQ(quoted, row.quoted) << row.name;
    const std::string command = "printf %s " + quoted;
    FILE* shell = ::popen(("/bin/bash -c " + platform::ShellWord(command)).c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string back;
    char buffer[256];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) back.append(buffer, count);
    EXPECT_EQ(::pclose(shell), 0) << row.name;
    EXPECT_EQ(back, row.word) << row.name << ": bash read back " << platform::QuotedValue(back);
  }
}

}  // namespace
