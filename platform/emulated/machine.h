#pragma once
// platform: the old machine as the viewer sees it, one header a part of it
// (screen, keyboard, text file, display adapter, ...). The host it runs on,
// the table of displays and the settings are in platform/host/.
//
// The state of the old machine that the viewer runs on: text screen, graphics
// picture, keyboard buffer, break flag, pending I/O error. One machine is
// active while a program runs; the viewer-facing headers act on it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/emulated/machine_clock.h"
#include "platform/font.h"
#include "platform/pace.h"
#include "platform/palette.h"
#include "platform/video_modes.h"

namespace platform {

class ByteSource;
class Host;

inline constexpr uint8_t kNormalAttribute = 0x07;  // light grey on black
// The status for a setting whose value is not one of its good ones.
inline constexpr int kBadSettingStatus = 201;
inline constexpr int kTypeAheadKeys = 15;

// One word of the keyboard buffer: character code and scan code. Keys without
// a character code have code 0; Ctrl-Break leaves the word 0000h.
struct KeyStroke {
  uint8_t code = 0;
  uint8_t scan = 0;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// The type-ahead ring: keys beyond its 15 places are dropped, as on the PC.
class KeyBuffer {
 public:
  bool Push(KeyStroke key);
  KeyStroke Pop();
  bool Empty() const { return count_ == 0; }
  void Clear() { count_ = 0; }

 private:
  std::array<KeyStroke, kTypeAheadKeys> keys_{};
  int head_ = 0;
  int count_ = 0;
};

struct TextCell {
  uint8_t character = ' ';
  uint8_t attribute = kNormalAttribute;
  friend bool operator==(const TextCell&, const TextCell&) = default;
};

// What a run showed less fully than a setting would, found as the viewer
// reads and draws; told in the window's title and at the end (see
// platform/host/setting_hints.h). The viewer never sees it.
struct ShownLess {
  bool watchRightEdge = false;   // WELLO_OVERSCAN was not given
  bool utf8Text = false;         // the file's start read so far is what WELLO_TEXT=auto takes as UTF-8
  bool beyondRightEdge = false;  // a character lit pixels beyond the picture's right edge
  friend bool operator==(const ShownLess&, const ShownLess&) = default;
};

// Opens a file for the viewer; on failure returns null and sets dosError.
using FileOpener = std::function<std::unique_ptr<ByteSource>(const std::string& name, int& dosError)>;

struct Machine {
  Machine();
  ~Machine();

  Host* host = nullptr;
  std::string commandTail;  // the words after the program name, blank-separated
  FileOpener openFile;      // the host's files, given by the program that runs the machine

  // The services called so far, and what they cost: the machine's own time.
  // Held before the screens, so that the compiler can tell a pixel written
  // from a count or the pace (an array's elements lie after its start).
  ServiceCalls services;
  Pace pace = kInstantPace;

  // Text screen and the cursor, 1-based as the text window counts.
  std::array<TextCell, kTextColumns * kTextRows> text{};
  int cursorColumn = 1;
  int cursorRow = 1;
  uint8_t attribute = kNormalAttribute;
  bool textThroughVideoBios = false;  // characters become glyphs in graphics modes
  uint8_t videoMode = kColourTextMode;

  // Graphics picture: colour indices, row after row.
  std::array<uint8_t, kScreenWidth * kScreenHeight> pixels{};
  // With overscan, the pixels the grid draws beyond the picture are kept
  // too, here, 656 x 351 (see OverscanPicture); without it they are lost,
  // as the adapter lost them.
  bool overscan = false;
  std::array<uint8_t, kOverscanWidth * kOverscanHeight> beyondPicture{};
  // The colours the indices show, as the DAC holds them; every display and
  // encoder shows the picture in these.
  Palette dac = PcPalette();

  KeyBuffer keys;
  int pendingScanCode = -1;  // second code of a key without a character code
  bool breakPressed = false;

  int pendingIoError = 0;
  std::string badSetting;  // the message of the first bad WELLO_* setting, acted on in the graphics mode
  uint64_t fileCharactersRead = 0;
  // The viewer's last end-of-file test found the end: the page shown is
  // the file's last, and the key read next ends the viewing.
  bool fileEndFound = false;
  ShownLess shownLess;

  // Someone watches the machine as it runs (a window, a terminal, a web
  // page): its clock is held to the wall clock at its pace. Pictures made
  // in the machine's own time (wello-render) are not held.
  bool shownInRealTime = false;
  MachineClock clock;

  TextCell& CellAt(int column, int row) { return text[(row - 1) * kTextColumns + (column - 1)]; }
};

// The command tail of a host program: its arguments joined by blanks.
std::string CommandTailFromArguments(int argc, const char* const* argv);

// Runs a program's body on a machine and returns its exit status.
int RunProgram(Machine& machine, const std::function<void()>& body);

// The machine the running program acts on; set by RunProgram. Each thread
// has its own, so that programs run on many machines at once.
extern constinit thread_local Machine* activeMachine;
inline Machine& TheMachine() { return *activeMachine; }

// A key can be read without waiting: a scan code still to come, or a key in
// the buffer.
inline bool KeyInBuffer(const Machine& machine) { return machine.pendingScanCode >= 0 || !machine.keys.Empty(); }

// Drops the keys typed ahead, and the scan code of a key half read.
inline void DropTypeAhead(Machine& machine) {
  machine.keys.Clear();
  machine.pendingScanCode = -1;
}

// Ctrl-Break: sets the flag and, as the keyboard BIOS does, leaves a key of
// code 0 waiting. The flag is acted on by the next key read or screen write.
void RaiseBreak(Machine& machine);

}  // namespace platform
