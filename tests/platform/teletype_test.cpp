// The screen output's rules on their own, as every machine compiles them,
// on a text window of 4 x 3 cells: the commands, the wrap, the scroll, the
// checked write and the "^C" of Ctrl-Break.

#include "platform/teletype.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/dos_errors.h"
#include "platform/emulated/machine.h"
#include "platform/memory/scripted_host.h"

namespace {

// Stands in for a machine's screen: the teletype rules move its cursor and call its methods, and
// the tests read back the cells, the cursor and the recorded calls.
class SmallScreen {
 public:
  static constexpr int kColumns = 4;
  static constexpr int kRows = 3;

  // Returned by reference because the rules move the cursor by assigning through it; nothing in
  // this class moves it.
  int& Column() { return column_; }
  int& Row() { return row_; }
  static int Columns() { return kColumns; }
  static int Rows() { return kRows; }
  // The cursor counts from 1 and the strings from 0. There is no range check, so the rules must
  // wrap or scroll before they put a character outside the window.
  void Put(uint8_t character) { rows_[row_ - 1][column_ - 1] = static_cast<char>(character); }
  // Leaves the cursor where it is. The new row is dots, so an untouched cell differs from a
  // written space.
  void ScrollUp() {
    for (int row = 1; row < kRows; ++row) rows_[row - 1] = rows_[row];
    rows_[kRows - 1] = "....";
  }
  void Bell() { ++bells; }
  void Written(uint8_t character) { written += static_cast<char>(character); }
  void WritesDone() { ++writesDone; }
  int PendingIoError() const { return pendingIoError; }
  // Taking the press clears it, so one Ctrl-Break is acted on once.
  bool TakeBreak() {
    const bool pressed = breakPressed;
    breakPressed = false;
    return pressed;
  }
  void DropTypeAhead() { typeAheadDropped = true; }

  // The rows joined by |, then the cursor: "ab..|....|....@3,1".
  std::string Shown() const {
    return rows_[0] + "|" + rows_[1] + "|" + rows_[2] + "@" + std::to_string(column_) + "," + std::to_string(row_);
  }

  int bells = 0;
  std::string written;
  int writesDone = 0;
  int pendingIoError = 0;
  bool breakPressed = false;
  bool typeAheadDropped = false;

 private:
  std::array<std::string, kRows> rows_{"....", "....", "...."};
  int column_ = 1;
  int row_ = 1;
};

struct Outcome {
  int status;
  std::string errorReport;
};

// Runs body as a program, so that the rules can end it.
template <typename Body>
Outcome RunAsProgram(Body body) {
  platform::Machine machine;
  platform::ScriptedHost host;
  machine.host = &host;
  const int status = platform::RunProgram(machine, body);
  return {status, host.errorReport};
}

TEST(Teletype, CommandsWrapAndScrollPlaceTheCharacters) {
  struct Case {
    const char* name;
    const char* text;
    bool withLineEnd;
    const char* shown;
  };
  // In the backspace case the first two stay at column 1, "a" moves to column 2, the next two go
  // back to column 1 and stop there, and "b" overwrites the "a". Twelve letters fill all 12 cells,
  // and the wrap after "l" scrolls at once, without waiting for another character.
  const Case cases[] = {
      {"text moves the cursor along its row", "ab", false, "ab..|....|....@3,1"},
      {"a full row leaves the cursor at the next row's start", "abcd", false, "abcd|....|....@1,2"},
      {"the character after the last column wraps", "abcde", false, "abcd|e...|....@2,2"},
      {"a line feed keeps the column", "ab\ncd", false, "ab..|..cd|....@1,3"},
      {"a carriage return goes back to column 1", "ab\rc", false, "cb..|....|....@2,1"},
      {"a backspace stops at column 1", "\b\ba\b\bb", false, "b...|....|....@2,1"},
      {"a line feed on the last row scrolls", "a\r\nb\r\nc\r\nd", false, "b...|c...|d...@2,3"},
      {"the wrap after the last cell scrolls", "abcdefghijkl", false, "efgh|ijkl|....@1,3"},
      {"a line end follows the text", "ab", true, "ab..|....|....@1,2"},
      {"the bell moves nothing", "a\ab", false, "ab..|....|....@3,1"},
  };
  for (const Case& c : cases) {
    SmallScreen screen;
    const Outcome outcome = RunAsProgram([&] { platform::TeletypeWrite(screen, c.text, c.withLineEnd); });
    EXPECT_EQ(outcome.status, 0) << c.name;
    EXPECT_EQ(screen.Shown(), c.shown) << c.name;
    // The record holds the control characters too, not just what reaches a cell.
    EXPECT_EQ(screen.written, std::string(c.text) + (c.withLineEnd ? "\r\n" : "")) << c.name;
    // A text here has at most one bell, so finding one is the same as counting them.
    EXPECT_EQ(screen.bells, std::string(c.text).find('\a') != std::string::npos ? 1 : 0) << c.name;
    EXPECT_EQ(screen.writesDone, 1) << c.name;
  }
}

TEST(Teletype, APendingErrorStopsTheWriteBeforeAnyCharacter) {
  SmallScreen screen;
  screen.pendingIoError = platform::kDosInvalidHandle;
  // A line end is asked for as well, so the unmoved cursor shows that it is held back too.
  const Outcome outcome = RunAsProgram([&] { platform::TeletypeWrite(screen, "ab", true); });
  EXPECT_EQ(outcome.status, platform::kDosInvalidHandle);
  EXPECT_EQ(outcome.errorReport, "Runtime error 006 at 0000:0000.\n");
  EXPECT_EQ(screen.Shown(), "....|....|....@1,1");
}

TEST(Teletype, CtrlBreakEchoesAfterTheWriteAndEndsWithStatus255) {
  SmallScreen screen;
  screen.breakPressed = true;
  const Outcome outcome = RunAsProgram([&] { platform::TeletypeWrite(screen, "ab", false); });
  EXPECT_EQ(outcome.status, 255);
  // "^C" fills columns 3 and 4, which wraps the cursor to row 2, and the echo's line end then
  // takes it to row 3.
  EXPECT_EQ(screen.Shown(), "ab^C|....|....@1,3");
  EXPECT_EQ(screen.written, "ab^C\r\n");
  EXPECT_TRUE(screen.typeAheadDropped);
  EXPECT_EQ(screen.writesDone, 2);  // the write's, then the echo's

  // With no Ctrl-Break pressed, acting on it does nothing.
  SmallScreen quiet;
  EXPECT_EQ(RunAsProgram([&] { platform::TeletypeActOnBreak(quiet); }).status, 0);
  EXPECT_EQ(quiet.Shown(), "....|....|....@1,1");
  EXPECT_FALSE(quiet.typeAheadDropped);
}

TEST(Teletype, TheCursorMovesOnlyInsideTheWindow) {
  struct Case {
    int column;
    int row;
    const char* shown;
  };
  // Each case starts from 2,2, so a refused move shows as 2,2. Pulling 5,1 back to the edge would
  // show 4,1 instead.
  const Case cases[] = {
      {4, 3, "....|....|....@4,3"}, {1, 1, "....|....|....@1,1"}, {5, 1, "....|....|....@2,2"},
      {0, 1, "....|....|....@2,2"}, {1, 0, "....|....|....@2,2"}, {1, 4, "....|....|....@2,2"},
  };
  for (const Case& c : cases) {
    SmallScreen screen;
    platform::TeletypeMoveCursor(screen, 2, 2);
    platform::TeletypeMoveCursor(screen, c.column, c.row);
    EXPECT_EQ(screen.Shown(), c.shown) << c.column << "," << c.row;
  }
}

}  // namespace
