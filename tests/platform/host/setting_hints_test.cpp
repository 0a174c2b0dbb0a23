// The hints of a setting not given: today's text and the columns beyond the
// picture, judged on what the viewer reads and draws anyway.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/end_hints.h"
#include "platform/host/setting_hints.h"
#include "platform/host/settings.h"
#include "platform/host/text_filter.h"
#include "tests/support/viewer_harness.h"

namespace {

using platform::Settings;
using platform::TextMode;
using wello_test::RunViewer;
using wello_test::WriteFixture;

struct HintRun {
  std::string title;
  std::string endLines;
};

HintRun ShowWithHints(const std::string& file, const Settings& settings, const std::string& keys = "") {
  const auto run = RunViewer(file, {.keys = keys, .settings = &settings});
  EXPECT_EQ(run.status, 0) << file;
  testing::internal::CaptureStderr();
  platform::NoteSettingHints(*run.machine, platform::WelloHintWords("wello", *run.machine));
  platform::WriteEndHints();
  return {platform::TitleHint(*run.machine), testing::internal::GetCapturedStderr()};
}

Settings Chosen(TextMode text) {
  Settings settings;
  settings.text = text;
  settings.textChosen = true;
  return settings;
}

TEST(SettingHints, TodaysTextIsHintedOnlyWhereTheSettingIsNotGivenAndAutoWouldTakeIt) {
  const std::string lineFeeds(10 * 1024, '\n');
  struct Row {
    const char* name;
    std::string bytes;
    Settings settings;
    std::string keys;
    bool hinted;
  };
  const Row rows[] = {
      {"UTF-8 with LF", "Gr\xC3\xBC\xC3\x9F" "e\nzweite Zeile\n", {}, "", true},
      {"ASCII with LF", "one\ntwo\n", {}, "", true},
      {"a DOS file", "one\r\ntwo\r\n", {}, "", false},
      {"a DOS file with code page umlauts", "Gr\x81\xE1" "e\r\n", {}, "", false},
      {"NUL bytes around one UTF-8 character", std::string(1000, '\0') + "\xC3\xA4" + std::string(1000, '\0'), {}, "",
       false},
      {"WELLO_TEXT=auto given", "one\ntwo\n", Chosen(TextMode::kAuto), "", false},
      {"WELLO_TEXT=dos given", "one\ntwo\n", Chosen(TextMode::kDos), "", false},
      {"WELLO_TEXT=utf-8 given", "one\ntwo\n", Chosen(TextMode::kUtf8), "", false},
      // auto decides on the first 64 KB: a fault within them makes it a DOS
      // file, one beyond them does not.
      {"a byte that is no UTF-8 at 10 KB, all read", lineFeeds + "\xFF", {}, "", false},
      {"a byte that is no UTF-8 beyond 64 KB, all read", std::string(64 * 1024, '\n') + "\xFF", {}, "", true},
      // Only what the viewer has read counts: the file is not read further
      // for the hint.
      {"a byte that is no UTF-8 at 10 KB, not read", lineFeeds + "\xFF", {}, "Esc", true},
  };
  for (const Row& row : rows) {
    const std::string file = WriteFixture(row.bytes, "today.txt");
    const HintRun run = ShowWithHints(file, row.settings, row.keys);
    if (row.hinted) {
      EXPECT_EQ(run.title, " (UTF-8? WELLO_TEXT=auto)") << row.name;
      // The temporary folder's name needs no quoting for the shell.
      EXPECT_EQ(run.endLines, "wello: \"" + file + "\" looks like UTF-8 text; to show it as such: WELLO_TEXT=auto wello " +
                                  file + "\n")
          << row.name;
    } else {
      EXPECT_EQ(run.title, "") << row.name;
      EXPECT_EQ(run.endLines, "") << row.name;
    }
  }
}

TEST(SettingHints, ColumnsBeyondThePictureAreHintedWhereACharacterLandsThere) {
  Settings overscanOffGiven;
  overscanOffGiven.overscanChosen = true;
  Settings overscanOn = overscanOffGiven;
  overscanOn.overscan = true;
  struct Row {
    const char* name;
    std::string bytes;
    Settings settings;
    bool hinted;
  };
  const Row rows[] = {
      {"78 columns", std::string(78, 'x') + "\r\n", {}, false},
      {"79 columns", std::string(79, 'x') + "\r\n", {}, true},
      {"80 columns ending in blanks", std::string(78, 'x') + "  \r\n", {}, false},
      {"a DOS file's 80-column border", std::string(80, '\xCD') + "\r\n", {}, true},
      {"WELLO_OVERSCAN=0 given", std::string(80, 'x') + "\r\n", overscanOffGiven, false},
      {"WELLO_OVERSCAN=1 given", std::string(80, 'x') + "\r\n", overscanOn, false},
  };
  for (const Row& row : rows) {
    const std::string file = WriteFixture(row.bytes, "wide.txt");
    const HintRun run = ShowWithHints(file, row.settings);
    EXPECT_EQ(run.title, row.hinted ? " (80 cols? WELLO_OVERSCAN=1)" : "") << row.name;
    const std::string line = "wello: \"" + file +
                             "\" has characters in columns 79 and 80, beyond the picture; to show them: "
                             "WELLO_OVERSCAN=1 wello " + file + "\n";
    EXPECT_EQ(run.endLines, row.hinted ? line : "") << row.name;
  }
  const HintRun both = ShowWithHints(WriteFixture(std::string(80, 'x') + "\n", "both.txt"), {});
  EXPECT_EQ(both.title, " (UTF-8? WELLO_TEXT=auto; 80 cols? WELLO_OVERSCAN=1)");
  EXPECT_EQ(std::count(both.endLines.begin(), both.endLines.end(), '\n'), 2) << both.endLines;
}

// The title at each key read: "[end]" once the viewer has found the file's
// end, which the key read next ends, and not before.
TEST(RunTitle, SaysEndWhileTheLastPageWaitsForItsKey) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string keys;
    std::vector<bool> atEnd;  // at each key read
  };
  const Row rows[] = {
      {"two pages", std::string(3000, 'y'), "", {false, true}},
      {"one page", "one\r\ntwo\r\n", "", {true}},
      {"an empty file", "", "", {true}},
      {"a byte 26 ends the file", "ab\x1A" + std::string(3000, 'y'), "", {true}},
      {"a key ends the first page early", std::string(3000, 'y'), "Space@5,Space", {false, false, true}},
  };
  Settings chosen = Chosen(TextMode::kDos);
  chosen.overscanChosen = true;
  for (const Row& row : rows) {
    const std::string file = WriteFixture(row.bytes, "pages.txt");
    std::vector<bool> atEnd;
    const auto run = RunViewer(file, {.keys = row.keys,
                                      .atPageEnd =
                                          [&atEnd, &file](int) {
                                            const std::string title = platform::RunTitle(platform::TheMachine());
                                            EXPECT_EQ(title.rfind("WELLO - \"" + file + "\"", 0), 0u) << title;
                                            atEnd.push_back(title.ends_with(" [end]"));
                                          },
                                      .settings = &chosen});
    EXPECT_EQ(run.status, 0) << row.name;
    EXPECT_EQ(atEnd, row.atEnd) << row.name;
  }
}

// A file that gives a few bytes a read, as a pipe does, and keeps the sizes
// it was asked for.
class ShortReads final : public platform::ByteSource {
 public:
  ShortReads(std::string bytes, std::vector<std::size_t>& asked) : bytes_(std::move(bytes)), asked_(asked) {}
  Result Read(std::span<uint8_t> into) override {
    asked_.push_back(into.size());
    const std::size_t count = std::min({into.size(), std::size_t{7}, bytes_.size() - next_});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(next_), count, into.begin());
    next_ += count;
    return {count, 0};
  }

 private:
  std::string bytes_;
  std::size_t next_ = 0;
  std::vector<std::size_t>& asked_;
};

TEST(SettingHints, TheWatchedFileIsReadAsItWouldBeUnwatched) {
  const std::string bytes = "Gr\xC3\xBC\xC3\x9F" "e\n" + std::string(3000, 'a') + "\n";
  std::vector<wello_test::Picture> pages[2];
  std::vector<std::size_t> asked[2];
  for (const int watched : {0, 1}) {
    Settings settings = watched ? Settings{} : Chosen(TextMode::kDos);
    settings.overscanChosen = true;
    auto& log = asked[watched];
    const auto run = RunViewer("pipe", {.openFile = [&bytes, &log](const std::string&, int&) {
                                          return std::make_unique<ShortReads>(bytes, log);
                                        },
                                        .settings = &settings});
    EXPECT_EQ(platform::TitleHint(*run.machine).empty(), !watched);
    pages[watched] = run.pages;
  }
  EXPECT_EQ(asked[1], asked[0]) << "the same reads of the same sizes";
  EXPECT_EQ(pages[1], pages[0]);
}

}  // namespace
