#include "platform/web/page_text.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emulated/machine.h"
#include "platform/host/posix_file.h"
#include "platform/memory/scripted_host.h"
#include "platform/program.h"
#include "tests/support/viewer_harness.h"
#include "viewer/wello.h"

namespace platform {
namespace {

// The in-memory display, keeping each page's text as the web page gives it
// to its readers.
class PageTextHost final : public ScriptedHost {
 public:
  using ScriptedHost::ScriptedHost;
  std::vector<std::string> pages;

  void VideoModeSet(Machine& machine) override { text_.Clear(machine.overscan); }
  void FileCharacterRead(Machine& machine, uint64_t count, uint8_t character) override {
    text_.Take(character);
    ScriptedHost::FileCharacterRead(machine, count, character);
  }
  void KeyReadStarting(Machine& machine) override {
    pages.push_back(text_.Utf8());
    ScriptedHost::KeyReadStarting(machine);
  }

 private:
  PageText text_;
};

// The real viewer on the bytes, with the keys of a wello-render list.
std::vector<std::string> PagesOf(const std::string& bytes, const std::string& keys, bool overscan) {
  std::string error;
  auto script = ParseKeyScript(keys, error);
  EXPECT_TRUE(script) << error;
  PageTextHost host(std::move(*script));
  Machine machine;
  machine.host = &host;
  machine.commandTail = wello_test::WriteFixture(bytes);
  machine.openFile = OpenPosixFile;
  machine.overscan = overscan;
  RunProgram(machine, WelloProgram);
  machine.host = nullptr;
  return host.pages;
}

// The parts one after another (a sum of strings that GCC's overflow
// warnings misread).
std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (const std::string_view part : parts) joined.append(part);
  return joined;
}

// The numbers first to last, each followed by `after`.
std::string Numbers(int first, int last, std::string_view after) {
  std::string numbers;
  for (int i = first; i <= last; ++i) numbers.append(std::to_string(i)).append(after);
  return numbers;
}

struct Case {
  const char* what;
  std::string bytes;
  const char* keys;
  bool overscan;
  std::vector<std::string> pages;
};

TEST(PageText, FollowsTheViewersLayoutOfEachPage) {
  const std::string x78(78, 'x');
  // 23 rows of 80 double lines, each three bytes in UTF-8: the longest text.
  std::string doubleLines;
  for (int row = 0; row < kPageRows; ++row) {
    if (row > 0) doubleLines += '\n';
    for (int column = 0; column < kPageColumns; ++column) doubleLines += "\u2550";
  }
  const Case cases[] = {
      {"a line feed after a carriage return is a blank in the next line's first column", "ab\r\ncd", "", false,
       {"ab\n cd"}},
      {"a line of 81 characters fills a row, its last two columns beyond the picture, and its last starts the next",
       Joined({x78, "YZ!\r\nend"}), "", false, {Joined({x78, "\n!\n end"})}},
      {"with overscan all 80 columns are shown", Joined({x78, "YZ!"}), "", true, {Joined({x78, "YZ\n!"})}},
      {"a carriage return read in the first column after a full row leaves that row empty",
       Joined({std::string(80, 'w'), "\r\nv"}), "", false, {Joined({std::string(78, 'w'), "\n\n v"})}},
      {"the bell and backspace draw nothing; other control codes their pictures, in Unicode",
       "\x01\x07\x08\x03 \xC9\xCD\xBB \x81", "", false, {"\u263A  \u2665 \u2554\u2550\u2557 \u00FC"}},
      {"an empty file shows the end-of-file mark the viewer reads", "", "", false, {"\u2192"}},
      {"blanks at a line's end are dropped, and a line of blanks is empty", "ab  \r\n   \r\ncd", "", false,
       {"ab\n\n cd"}},
      {"a page full of characters of three bytes each, every column shown", std::string(80 * 23, '\xCD'), "", true,
       {doubleLines}},
      {"24 lines: the 24th starts the second page", Numbers(1, 24, "\r"), "", false,
       {Joined({Numbers(1, 22, "\n"), "23"}), "24"}},
      {"a key typed after the 3rd read ends the page there", "abcdef", "Space@3", false, {"abc", "def"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PagesOf(c.bytes, c.keys, c.overscan), c.pages) << c.what;
  }
}

}  // namespace
}  // namespace platform
