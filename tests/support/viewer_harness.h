#pragma once
// Runs the real viewer on the in-memory machine and keeps what it showed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emulated/host.h"
#include "platform/emulated/machine.h"
#include "platform/host/settings.h"

namespace wello_test {

using Picture = std::vector<uint8_t>;  // 640 x 350 colour indices

struct ViewerRun {
  int status = -1;
  std::vector<Picture> pages;  // the picture at each key read
  std::vector<uint64_t> readsAtPageEnds;  // file reads made when each key read began
  std::unique_ptr<platform::Machine> machine = std::make_unique<platform::Machine>();  // as the program left it
  std::string errorReport;
  int bells = 0;
  int modeChanges = 0;
};

struct RunOptions {
  std::string keys = {};               // a key list as wello-render takes it
  platform::FileOpener openFile = {};  // POSIX files unless set
  int startCursorRow = 1;
  std::function<void(int page)> atPageEnd = {};  // called at each key read, counted from 1
  std::string badSetting = {};                   // held as a bad WELLO_* setting is
  platform::Pace pace = platform::kInstantPace;  // the machine's pace; its services are counted unless instant
  const platform::Settings* settings = nullptr;  // applied as wello applies them, after openFile and pace
};

// Runs body on a machine switched to the graphics mode with its text drawn
// through the video BIOS, as the viewer sets it up; returns the exit status.
int RunInGraphicsMode(platform::Machine& machine, platform::Host& host, const std::function<void()>& body);

ViewerRun RunViewer(const std::string& commandTail, const RunOptions& options = {});

// A file of these bytes, read in reads of up to 128 bytes, whose read that
// starts at offset failAt fails with a read fault.
platform::FileOpener FailingAt(std::string bytes, std::size_t failAt);

// A file in a fresh temporary folder holding exactly these bytes.
std::string WriteFixture(std::string_view bytes, const std::string& name = "fixture.txt");
// A fresh folder of its own; all of a test program's are removed as it ends.
// Its path is relative, and short: from the first call on, the test program
// works in the one folder that holds them all.
std::string FreshTemporaryFolder();
// The source tree's sample text, copied into a temporary folder once (a
// short name for it wherever the tree is), readable by all.
const std::string& Sample();

// One character as the page shows it.
struct PlacedChar {
  int col;
  int row;
  uint8_t ch;
};

// The page that the drawing rule gives for these characters, worked out
// pixel by pixel from the glyphs: column x of a glyph at (col, row) lands at
// x' = (col + 1) * 8 + x, its line y at y' = (row + 1) * 14 + round(sin(x) + y).
Picture ExpectedPage(const std::vector<PlacedChar>& chars);

// The characters of text placed from (col, row) on, one column each.
std::vector<PlacedChar> Placed(std::string_view text, int col, int row);

// The text of a row of the text screen, trailing blanks trimmed.
std::string TextRow(const platform::Machine& machine, int row);

}  // namespace wello_test
